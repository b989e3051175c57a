# Recordings from end to end: a simulated day listed, played at x1 and x4,
# paused, stepped and exported into AVI files.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_playback_end_to_end
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackEndToEndTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 300)
  target_include_directories(test_playback_end_to_end PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
