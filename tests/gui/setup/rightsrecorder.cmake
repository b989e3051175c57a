# The device rights tree of the user setup dialog beside a connected (simulated)
# recorder, with the real client and the test database.
if(TARGET recorder_sim)
  quorel_add_test(NAME test_setup_device_rights_recorder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsRecorderTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/gui/explorer/DeviceTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/explorer/DeviceTestMain.cpp
    LIBS gui_setup recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_setup_device_rights_recorder PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/explorer ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/gui/shell)
  set_target_properties(test_setup_device_rights_recorder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  add_dependencies(test_setup_device_rights_recorder quorel-skin)
endif()
