# The real program under Xvfb (label "acceptance"): the language switched live through
# Client Setup to German, Russian and Ukrainian, with the main window, Client Setup,
# user management, the timeline and an export tab grabbed in each. About two minutes
# alone; beside two full runs it took more than seven, still moving from grab to grab.
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_languages
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/languages_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
         $<TARGET_FILE:quorel-region-check>
    TIMEOUT 900)
endif()
