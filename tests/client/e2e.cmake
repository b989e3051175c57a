# A live picture from the simulated recorder to a window, through the network
# library, the client's player stream and the player library.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_live_end_to_end
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LivePictureEndToEndTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 180)
  target_include_directories(test_live_end_to_end PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
