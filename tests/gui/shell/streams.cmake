# What the client streams against what the operator sees: stored tabs after a login,
# tab switches, monitor windows and recorders that come back, through the main window
# with a simulated recorder and the test database; offscreen on an 800 x 600 screen.
quorel_add_test(NAME test_shell_streams
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StreamsWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 900)
target_include_directories(test_shell_streams PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_streams PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
