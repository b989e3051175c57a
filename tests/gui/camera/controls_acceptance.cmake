# The real program under Xvfb (label "acceptance"): a tile's context menu and "Set
# Camera", PTZ through the X server to a simulated recorder, and the fisheye panel
# dewarping a simulated fisheye camera.
if(TARGET gui_camera AND TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_camera_controls
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/controls_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
    TIMEOUT 400)
endif()
