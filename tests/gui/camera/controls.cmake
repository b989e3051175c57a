# The tile's controls (PTZ, context menu, fisheye, quick replay, display
# adjustment) with a logged-in operator of the test database, the real recorder
# client and simulated recorders on loopback, offscreen under the program's skin.
if(TARGET gui_camera AND TARGET recorder_sim)
  quorel_add_test(NAME test_camera_controls
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PtzPanelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/QuickReplayPanelTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CameraDisplayConfigDialogTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ControlsTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_camera_controls PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/app)
  add_dependencies(test_camera_controls quorel-skin)
endif()
