# The central panel against the real client, simulated recorders on loopback and
# the test database, offscreen under the program's skin.
if(TARGET camera_views AND TARGET recorder_sim)
  quorel_add_test(NAME test_views_central_panel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CentralPanelTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS camera_views recorder_sim Qt5::Test
    TIMEOUT 600)
  target_include_directories(test_views_central_panel PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/camera
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
  add_dependencies(test_views_central_panel quorel-skin)
endif()
