# The main window and its panels against the test database, the program's skin and
# simulated recorders; offscreen on an 800 x 600 screen.
quorel_add_test(NAME test_shell_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 300)
target_include_directories(test_shell_window PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
