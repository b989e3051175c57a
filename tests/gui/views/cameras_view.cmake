# The views of tiles against the real client, simulated recorders on loopback and
# the test database, offscreen under the program's skin.
if(TARGET camera_views AND TARGET recorder_sim)
  quorel_add_test(NAME test_views_cameras_view
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CamerasViewTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS camera_views recorder_sim Qt5::Test
    TIMEOUT 600)
  target_include_directories(test_views_cameras_view PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/camera
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
  add_dependencies(test_views_cameras_view quorel-skin)
  # The playback position needs the first client of its process: once a client has
  # ended, the process ignores record-play status reports. It runs alone, too.
  add_test(NAME test_views_cameras_view_playback_position
    COMMAND test_views_cameras_view --gtest_color=no --gtest_filter=*PlaybackPosition*)
  get_test_property(test_views_cameras_view ENVIRONMENT _views_env)
  set_tests_properties(test_views_cameras_view_playback_position PROPERTIES TIMEOUT 300 ENVIRONMENT "${_views_env}")
endif()
