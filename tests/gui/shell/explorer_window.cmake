# The explorer of the main window as an operator who is not the administrator meets
# it, with simulated recorders and the test database; offscreen on an 800 x 600 screen.
quorel_add_test(NAME test_shell_explorer_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExplorerWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TileLabelChecks.h
          ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 900)
target_include_directories(test_shell_explorer_window PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_explorer_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
