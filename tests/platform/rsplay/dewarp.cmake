# Fisheye dewarping on the simulated recorder's fisheye picture.
if(TARGET recorder_sim)
  quorel_add_test(NAME test_rsplay_dewarp
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_dewarp.cpp
    LIBS rsplay rsframe recorder_sim Qt5::Gui)
endif()
