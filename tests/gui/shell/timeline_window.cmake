# The playback timeline across the window's modes: lines after layout changes and new
# tabs, a long run of day choices, and a late "no data" of an old record play;
# simulated recorders and the test database, offscreen on an 800 x 600 screen. About
# 12 minutes on a loaded machine and more beside two full runs: every wait has a bound
# of its own, and this one is only the last.
quorel_add_test(NAME test_shell_timeline
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelineWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 1800)
target_include_directories(test_shell_timeline PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_timeline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
