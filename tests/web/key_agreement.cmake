# The key agreement of the two platforms, registered in the native build
# (included by tests/CMakeLists.txt): the key probe, which links the
# terminal's decoder and the game's key table, and the page's key table
# beside it under Node.js. Without Node.js the check is left out.
find_program(NODE_EXECUTABLE node)
if(NODE_EXECUTABLE)
  add_executable(hiddenverse_key_probe ${CMAKE_CURRENT_LIST_DIR}/key_probe.cpp)
  target_link_libraries(hiddenverse_key_probe PRIVATE hiddenverse_terminal hiddenverse_core project_warnings)
  add_test(NAME KeyAgreement COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_LIST_DIR}/key_agreement.test.mjs)
  set_tests_properties(KeyAgreement PROPERTIES LABELS web TIMEOUT 60
    ENVIRONMENT "HIDDENVERSE_KEY_PROBE=$<TARGET_FILE:hiddenverse_key_probe>")
endif()
