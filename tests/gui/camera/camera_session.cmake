# The tile with a logged-in user of the test database (the project's PostgreSQL):
# the overlay's settings and rights, snapshot files, monitor tiles and fisheye moves.
if(TARGET gui_camera AND TARGET recorder_sim)
  quorel_add_test(NAME test_camera_session
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraSessionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_camera_session PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/app)
  add_dependencies(test_camera_session quorel-skin)
endif()
