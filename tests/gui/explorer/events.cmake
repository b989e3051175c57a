# The event list and panel with real widgets offscreen under the program's skin;
# the feed from the real recorder client and simulated recorders on loopback.
if(TARGET explorer_events AND TARGET recorder_sim)
  quorel_add_test(NAME test_explorer_events
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EventPanelTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/EventTestSupport.h ${PROJECT_SOURCE_DIR}/tests/gui/camera/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS explorer_events recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_explorer_events PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/shell ${PROJECT_SOURCE_DIR}/tests/gui/camera)
  add_dependencies(test_explorer_events quorel-skin quorel-translations)
  # Beside the program's translations.
  set_target_properties(test_explorer_events PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endif()
