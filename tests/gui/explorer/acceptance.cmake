# The real program under Xvfb (label "acceptance"): the explorer over two simulated
# recorders, one of which refuses the stored password; drag, menus and bookmarks.
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_explorer
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/explorer_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim> $<TARGET_FILE:quorel-region-check>
    TIMEOUT 400)
endif()
