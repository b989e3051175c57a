# Recordings: the playback manager and sources, the timeline, playback and export
# services, against the simulated recorder.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  foreach(part playback_manager:PlaybackManagerTest timeline_service:TimelineServiceTest
               playback_service:PlaybackServiceTest export_service:ExportServiceTest)
    string(REPLACE ":" ";" part ${part})
    list(GET part 0 name)
    list(GET part 1 source)
    quorel_add_test(NAME test_client_${name}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp
      LIBS client rsnet recorder_sim rsplay Qt5::Gui
      TIMEOUT 420)
    target_include_directories(test_client_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet
                                                          ${PROJECT_SOURCE_DIR}/tests/gui/app)
  endforeach()
endif()
