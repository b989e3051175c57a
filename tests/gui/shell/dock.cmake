# The dock's PTZ and fisheye panels, the tab icons and the event panel inside the main
# window, against a simulated recorder and the test database; offscreen.
quorel_add_test(NAME test_shell_dock
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DockPanelsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 600)
target_include_directories(test_shell_dock PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_dock PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
