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
# Five minutes of four channels at x16 ask the recorder for a record's worth of data a
# second; with every core busy beside it, one run saw the pictures stand short of the end.
# The run has the machine to itself.
if(TEST acceptance_day_end)
  set_tests_properties(acceptance_day_end PROPERTIES RUN_SERIAL TRUE)
endif()
