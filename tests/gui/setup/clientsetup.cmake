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
