# Seeded random walks of an operator through the main window, with the rules checked
# after each step, against simulated recorders and the test database; offscreen on an
# 800 x 600 screen. The random walks run for a bounded time (QUOREL_WALK_SECONDS);
# scripts/operator-walks runs long ones.
quorel_add_test(NAME test_shell_operator_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OperatorWalkTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  LABELS walk
  TIMEOUT 900)
target_include_directories(test_shell_operator_walk PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app
  ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
set_target_properties(test_shell_operator_walk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
# The second workstation of the walks runs the built client program.
add_dependencies(test_shell_operator_walk quorel-client)
target_compile_definitions(test_shell_operator_walk PRIVATE QUOREL_CLIENT_PROGRAM="$<TARGET_FILE:quorel-client>")

# One program, several entries by gtest filter, so that none runs for long on a busy
# machine: the fixed walks in their four groups, the checkers' breaches, and under the
# program's own name whatever else it holds (the random walks, a walk given in the
# environment). Each process makes its own database (named by its pid), settings
# folder, recorders on ports of their own and second workstation's folders, so the
# entries run side by side. Each TIMEOUT is at least three times the entry's time alone
# on a quiet machine (the fixed walks' groups 131-174 s, the breaches 156 s, the random
# walks 159 s; a failing random walk shrinks for up to 300 s more).
get_test_property(test_shell_operator_walk ENVIRONMENT _walk_env)
set(_walk_entries
  "fixed_1|FixedWalks1/*|900"
  "fixed_2|FixedWalks2/*|900"
  "fixed_3|FixedWalks3/*|900"
  "fixed_4|FixedWalks4/*|900"
  "breaches|*.EachCheckerSeesABreachMadeOnPurpose|900")
set(_walk_taken "")
foreach(_entry IN LISTS _walk_entries)
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _suffix)
  list(GET _parts 1 _filter)
  list(GET _parts 2 _timeout)
  add_test(NAME test_shell_operator_walk_${_suffix}
    COMMAND test_shell_operator_walk --gtest_color=no --gtest_filter=${_filter})
  set_tests_properties(test_shell_operator_walk_${_suffix} PROPERTIES
    TIMEOUT ${_timeout} ENVIRONMENT "${_walk_env}" LABELS walk)
  string(APPEND _walk_taken ":${_filter}")
endforeach()
# The rest, as the negative of the filters above: every case runs in exactly one entry.
# Given in the environment, so that scripts/operator-walks, which runs this entry's
# command and environment, picks its own cases with GTEST_FILTER after it.
string(SUBSTRING "${_walk_taken}" 1 -1 _walk_taken)
set_tests_properties(test_shell_operator_walk PROPERTIES ENVIRONMENT "${_walk_env};GTEST_FILTER=-${_walk_taken}")
