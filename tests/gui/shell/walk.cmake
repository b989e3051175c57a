# Seeded random walks of an operator through the main window, with the rules checked
# after each step, against simulated recorders and the test database; offscreen on an
# 800 x 600 screen. The random walks run for a bounded time (QUOREL_WALK_SECONDS);
# scripts/operator-walks runs long ones.
quorel_add_test(NAME test_shell_operator_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OperatorWalkTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  LABELS walk
  TIMEOUT 1800)
target_include_directories(test_shell_operator_walk PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app
  ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
set_target_properties(test_shell_operator_walk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
# The second workstation of the walks runs the built client program.
add_dependencies(test_shell_operator_walk quorel-client)
target_compile_definitions(test_shell_operator_walk PRIVATE QUOREL_CLIENT_PROGRAM="$<TARGET_FILE:quorel-client>")
