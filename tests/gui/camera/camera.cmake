# The camera tile against the real recorder client and simulated recorders,
# offscreen under the program's skin.
if(TARGET gui_camera AND TARGET recorder_sim)
  quorel_add_test(NAME test_camera_tile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraTileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera recorder_sim Qt5::Test
    TIMEOUT 300)
  add_dependencies(test_camera_tile quorel-skin)
endif()
if(TARGET gui_camera AND TARGET recorder_sim)
  quorel_add_test(NAME test_camera_overlay
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraOverlayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera recorder_sim Qt5::Test
    TIMEOUT 300)
  add_dependencies(test_camera_overlay quorel-skin)
endif()
