# The installation's own steps. Before the game's files, cmake --install runs
# install-folders.cmake.in: it chooses the program's folder where
# HIDDENVERSE_INSTALL_BINDIR leaves that to the prefix, and notes the folders
# the installation creates. The uninstall target (uninstall.cmake.in) removes
# what the last installation from this build folder wrote, those folders
# included:
#
#   cmake --build build --target uninstall
configure_file(${CMAKE_CURRENT_LIST_DIR}/install-folders.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/install-folders.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/packaging/install-folders.cmake)

configure_file(${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake.in ${PROJECT_BINARY_DIR}/packaging/uninstall.cmake @ONLY)
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/packaging/uninstall.cmake
  COMMENT "Removing what the last installation from this build folder wrote"
  VERBATIM)
