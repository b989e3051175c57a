# The real program under Xvfb (label "acceptance"): the timeline of a playback tab
# against a simulated recorder's records, the calendar and the export tab's markers.
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_timeline
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/timeline_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim> $<TARGET_FILE:quorel-region-check>
    TIMEOUT 400)
endif()
