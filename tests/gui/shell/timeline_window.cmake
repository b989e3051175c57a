# The playback timeline across the window's modes: lines after layout changes and new
# tabs, a long run of day choices, and a late "no data" of an old record play;
# simulated recorders and the test database, offscreen on an 800 x 600 screen. About
# 16 minutes in all beside other work, so ctest runs it as six entries by the cases'
# names (quick replays, days and the calendar, the cursor and what is asked of it,
# record plays asked again after unanswered starts, tiles without a record at the cursor
# beside two recorders' clocks apart, the rest), each two to three minutes there; every
# wait has a bound of its own, and the
# entries' timeouts are only the last.
quorel_add_test(NAME test_shell_timeline
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelineWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 900
  PARTS "replay=TimelineWindowTest.*Replay*"
        "days=TimelineWindowTest.*Calendar*:TimelineWindowTest.*Day*"
        "cursor=TimelineWindowTest.*Cursor*:TimelineWindowTest.*Moment*:TimelineWindowTest.*Pause*"
        "again=TimelineWindowTest.*AskedAgain*"
        "pull=TimelineWindowTest.*NeverPullsItBack*")
target_include_directories(test_shell_timeline PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_timeline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
