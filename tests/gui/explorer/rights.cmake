# The tree of a recorder user limited to some channels, with the central panel
# answering its rights questions, the real client and a simulated recorder.
if(TARGET explorer_tree AND TARGET camera_views AND TARGET recorder_sim)
  quorel_add_test(NAME test_explorer_recorder_rights
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecorderRightsExplorerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ExplorerTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/DeviceTestMain.cpp
    LIBS explorer_tree camera_views recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_explorer_recorder_rights PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/gui/shell)
  set_target_properties(test_explorer_recorder_rights PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  add_dependencies(test_explorer_recorder_rights quorel-skin)
endif()
