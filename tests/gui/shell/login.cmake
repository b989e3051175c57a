# The login dialog with the real controller against the test database, in the
# programs' folder (skin and translations).
quorel_add_test(NAME test_shell_login
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginDialogTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
  LIBS gui_shell Qt5::Test
  TIMEOUT 600)
target_include_directories(test_shell_login PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_login PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
