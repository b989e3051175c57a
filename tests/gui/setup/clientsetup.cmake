# The client setup dialog, the view settings panel and the explorer filter with the
# real controller against the test database and the application's recorder client
# with simulated recorders on loopback, in the programs' folder (skin, translations).
if(TARGET gui_setup AND TARGET recorder_sim AND TARGET setup_tiles)
  quorel_add_test(NAME test_setup_client_settings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientSettingsTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/explorer/DeviceTestMain.cpp
    LIBS gui_setup recorder_sim Qt5::Test
    TIMEOUT 300)
  set_target_properties(test_setup_client_settings PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  target_include_directories(test_setup_client_settings PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/explorer
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/gui/shell)
endif()

# Camera views of the setup kind with their tiles, against the real client and a
# simulated recorder, under the program's skin.
if(TARGET camera_views AND TARGET setup_tiles AND TARGET recorder_sim)
  quorel_add_test(NAME test_setup_camera_tiles
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SetupTileTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS camera_views setup_tiles recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_setup_camera_tiles PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/camera
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
  add_dependencies(test_setup_camera_tiles quorel-skin)
endif()

# The real program under Xvfb (label "acceptance"): Client Setup from the menu switches
# the window to German and the export folder of a new export tab; the View submenu
# for the admin and for a user with only the Multi Monitor right.
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_client_setup
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/client_setup_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
    TIMEOUT 420)
endif()
