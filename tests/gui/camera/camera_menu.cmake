# The tile's context menu with a logged-in operator, the real recorder client and
# simulated recorders on loopback, answered through the shell's modal seam.
if(TARGET gui_camera AND TARGET recorder_sim)
  quorel_add_test(NAME test_camera_menu
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraMenuTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraMenuTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/ControlsTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_camera_menu PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/app)
  set_target_properties(test_camera_menu PROPERTIES AUTOMOC ON)
  add_dependencies(test_camera_menu quorel-skin)
endif()
# The same menu on the tiles of a real view.
if(TARGET camera_views AND TARGET recorder_sim)
  quorel_add_test(NAME test_camera_menu_view
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraMenuViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraMenuTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/ControlsTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS camera_views recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_camera_menu_view PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/app)
  add_dependencies(test_camera_menu_view quorel-skin)
endif()
