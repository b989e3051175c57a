# The main window's tabs, timeline and layout dialog as the operator meets them, with
# simulated recorders and the test database; offscreen on an 800 x 600 screen. Two
# entries, the export tab's cases and the rest: whole, it ran past ten minutes on a
# machine busy with other work.
quorel_add_test(NAME test_shell_tabs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TabsWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 600
  PARTS "export=TabsWindowTest.*Export*")
target_include_directories(test_shell_tabs PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_tabs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})

# What a tab stores against what it shows back in live, and what removed views and
# deleted recorders leave behind; the same window, recorders and database.
quorel_add_test(NAME test_shell_tab_record
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TabRecordWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 600)
target_include_directories(test_shell_tab_record PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_tab_record PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
