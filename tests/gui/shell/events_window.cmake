# The event panel inside the main window, with a simulated recorder's alarms; offscreen.
if(TARGET explorer_events)
  quorel_add_test(NAME test_shell_window_events
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventPanelWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestMain.cpp
    LIBS gui_window recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_shell_window_events PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app)
  set_target_properties(test_shell_window_events PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endif()

# The real program under Xvfb (label "acceptance"): the alarm tab and the event panel
# fed by a simulated recorder's alarm.
if(TARGET explorer_events AND TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_events
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/events_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
    TIMEOUT 300)
endif()

# The real program under Xvfb (label "acceptance"): recorders added through the
# connections dialog by hand and by the search, listed online, one deleted. It may
# first wait (10 minutes at most) for another clone's run of it on the machine.
if(TARGET explorer_devices AND TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_devices
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/devices_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
    TIMEOUT 1000)
endif()
