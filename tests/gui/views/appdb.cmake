# Tests of the layout model and the view records.
quorel_add_test(NAME test_views_camera_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraLayoutTest.cpp
  LIBS views)
