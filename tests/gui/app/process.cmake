# Process tests of the built program quorel-client: its log, the single-instance
# channel, signals. The copies of the program count each other, so these tests
# never run beside another test that starts it.
quorel_add_test(NAME test_client_process
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramProcessTest.cpp
  LIBS appcontrol
  TIMEOUT 600)
add_dependencies(test_client_process quorel-client)
target_compile_definitions(test_client_process PRIVATE QUOREL_CLIENT_PROGRAM="$<TARGET_FILE:quorel-client>")
set_tests_properties(test_client_process PROPERTIES RESOURCE_LOCK quorel_client_copies)

