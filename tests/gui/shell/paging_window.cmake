# A playback tab paged under the playback limit: each page's tiles play from the
# cursor's time; simulated recorders and the test database, offscreen on an 800 x 600
# screen.
quorel_add_test(NAME test_shell_playback_paging
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackPagingWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 1500)
target_include_directories(test_shell_playback_paging PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_playback_paging PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
