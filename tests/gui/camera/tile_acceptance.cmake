# The real program under Xvfb (label "acceptance"): the stored tab's camera tiles
# playing the simulated recorder, their overlay, buttons and mouse actions.
if(TARGET quorel-client AND TARGET quorel-recorder-sim)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_camera_tiles
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/tile_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim> $<TARGET_FILE:quorel-region-check>
    TIMEOUT 800)
  set_tests_properties(acceptance_camera_tiles PROPERTIES RESOURCE_LOCK quorel_client_copies)
endif()
