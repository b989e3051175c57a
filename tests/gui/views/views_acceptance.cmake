# The real program under Xvfb (label "acceptance"): camera views, the central panel
# with a monitor window on a second screen, and the layout pop-up and dialog, over two
# simulated recorders.
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_views
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/views_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim>
    TIMEOUT 900)
endif()
