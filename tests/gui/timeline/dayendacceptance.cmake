# The real program under Xvfb (label "acceptance"): yesterday played at x16 across its
# last second ends there, quietly, with the controls showing paused.
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_day_end
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/day_end_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim> $<TARGET_FILE:quorel-region-check>
    TIMEOUT 400)
endif()
