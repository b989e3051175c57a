# The simulated fisheye camera's picture.
quorel_add_test(NAME test_recorder_sim_fisheye
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FisheyePictureTest.cpp
  LIBS recorder_sim Qt5::Gui)
