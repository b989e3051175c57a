# Names from recorders, database rows and users across the whole window and its
# dialogs, against the test database and a simulated recorder; offscreen.
if(TARGET explorer_events AND TARGET explorer_devices AND TARGET gui_setup)
  quorel_add_test(NAME test_shell_outside_text
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutsideTextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
    LIBS gui_window recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_shell_outside_text PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app)
  set_target_properties(test_shell_outside_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endif()
