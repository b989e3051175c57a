# The main window and its panels against the test database, the program's skin and
# simulated recorders; offscreen on an 800 x 600 screen.
quorel_add_test(NAME test_shell_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TextFitTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TileHostTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window appgui recorder_sim Qt5::Test
  TIMEOUT 1800)
target_include_directories(test_shell_window PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})

# The real program under Xvfb (label "acceptance"); it starts copies of quorel-client,
# so it never runs beside the process tests.
include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
quorel_add_acceptance_test(NAME acceptance_main_window
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/window_acceptance.sh
  ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
       $<TARGET_FILE:quorel-region-check>
  TIMEOUT 600)
set_tests_properties(acceptance_main_window PROPERTIES RESOURCE_LOCK quorel_client_copies)

# Live pictures in the real main window and what is painted with them.
quorel_add_test(NAME test_shell_tile_paint
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TilePaintWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
  LIBS gui_window recorder_sim Qt5::Test
  TIMEOUT 300)
target_include_directories(test_shell_tile_paint PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_tile_paint PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
