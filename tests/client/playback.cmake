# Recordings: the playback manager and sources, the timeline, playback and export
# services, against the simulated recorder.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_playback_manager
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackManagerTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 240)
  target_include_directories(test_client_playback_manager PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_timeline_service
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelineServiceTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 240)
  target_include_directories(test_client_timeline_service PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_playback_service
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackServiceTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 120)
  target_include_directories(test_client_playback_service PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_export_service
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportServiceTest.cpp
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 240)
  target_include_directories(test_client_export_service PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
