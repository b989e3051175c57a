# The fisheye panel on a real fisheye tile: the real recorder client against a
# simulated recorder on loopback, offscreen under the program's skin.
if(TARGET gui_camera AND TARGET recorder_sim)
  quorel_add_test(NAME test_fisheye_panel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FisheyePanelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera recorder_sim Qt5::Test
    TIMEOUT 300)
  add_dependencies(test_fisheye_panel quorel-skin)
endif()
