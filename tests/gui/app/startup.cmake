# The start-up's rarer paths: the queued-signal names, the guard around event
# delivery, the single-instance channel's silent and closing peers. One case starts
# the built program (under a name of its own), so it never runs beside the process tests.
quorel_add_test(NAME test_client_startup_paths
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupPathsTest.cpp
  LIBS appcontrol
  TIMEOUT 600)
set_target_properties(test_client_startup_paths PROPERTIES AUTOMOC ON)
add_dependencies(test_client_startup_paths quorel-client)
target_compile_definitions(test_client_startup_paths PRIVATE QUOREL_CLIENT_PROGRAM="$<TARGET_FILE:quorel-client>")
set_tests_properties(test_client_startup_paths PROPERTIES RESOURCE_LOCK quorel_client_copies)
