# The real program under Xvfb (label "acceptance"): tabs through playback and live, a
# rename that must outlive the way back to live, the timeline of a tab whose first
# line has no records over a tab switch, the only tab closed in playback.
if(TARGET quorel-client AND TARGET quorel-recorder-sim)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_tabs_playback
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tabs_playback_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim> $<TARGET_FILE:quorel-region-check>
    TIMEOUT 600)
  set_tests_properties(acceptance_tabs_playback PROPERTIES RESOURCE_LOCK quorel_client_copies)
endif()
