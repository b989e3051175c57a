# The recorder dialogs and their models with real widgets offscreen, the program's
# skin, the real recorder client against simulated recorders on loopback and the
# test database. They run in the programs' folder, beside the skin and translations.
if(TARGET explorer_devices AND TARGET recorder_sim)
  quorel_add_test(NAME test_explorer_devices
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceDialogsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DeviceTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/DeviceModelsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DeviceTestMain.cpp
    LIBS explorer_devices recorder_sim Qt5::Test Qt5::Network
    TIMEOUT 300)
  target_include_directories(test_explorer_devices PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/gui/shell ${PROJECT_SOURCE_DIR}/tests/common)
  set_target_properties(test_explorer_devices PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endif()
