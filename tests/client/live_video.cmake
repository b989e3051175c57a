# Live video: stream sources, stream service and video output, against the
# stand-in player and a simulated recorder.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_live_stream_source
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveStreamSourceTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 180)
  target_include_directories(test_live_stream_source PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_stream_service
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StreamServiceTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 180)
  target_include_directories(test_stream_service PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
if(TARGET client AND TARGET rsplay)
  quorel_add_test(NAME test_video_output
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoOutputTest.cpp
    LIBS client rsplay rsframe Qt5::Gui
    TIMEOUT 120)
  target_include_directories(test_video_output PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsplay)
endif()
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_live_video_end_to_end
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveVideoEndToEndTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 180)
  target_include_directories(test_live_video_end_to_end PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
