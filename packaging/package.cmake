# The Debian package: cpack -G DEB in the build folder packages what
# cmake --install installs, under /usr. packaging/check-package builds it and
# checks it with lintian and by playing the unpacked game.

set(HIDDENVERSE_CONTACT "Hidden Verse developers <developers@hiddenverse.example>")

set(CPACK_PACKAGE_NAME hiddenverse)
set(CPACK_PACKAGE_VENDOR "Hidden Verse developers")
set(CPACK_PACKAGE_CONTACT ${HIDDENVERSE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HIDDENVERSE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The program is stripped as dh_strip strips a Debian package's programs,
# and lintian's overrides go where dh_lintian puts them
# (packaging/debhelper-steps.cmake.in, which cpack runs once the files are
# in the package's folder); cpack's own strip would keep .comment.
set(CPACK_STRIP_FILES OFF)

# Depends and Recommends are computed, not written by hand: dpkg-shlibdeps
# runs over the program for Depends and over a probe linked against libasound
# for Recommends (packaging/depends.cmake.in, which cpack runs once the files
# are in the package's folder). The program loads libasound only when it
# first plays a tone, so dpkg-shlibdeps cannot see libasound in it, and the
# game plays, silent, without it: libasound2 is recommended, not depended
# on. The probe uses the very ALSA functions that the sound back end names,
# so libasound2 appears with the version those functions need. CPack's own
# run of dpkg-shlibdeps sees only the packaged files, so it is off.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
file(GLOB HIDDENVERSE_ALSA_BACK_END CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/terminal/sound/*alsa*)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debhelper-steps.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/debhelper-steps.cmake @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/depends.cmake.in ${PROJECT_BINARY_DIR}/packaging/depends.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS
  ${PROJECT_BINARY_DIR}/packaging/debhelper-steps.cmake ${PROJECT_BINARY_DIR}/packaging/depends.cmake)

include(CPack)
