# The export tab offscreen against a stand-in of the export service, beside the
# program's skin.
if(TARGET timeline_export)
  quorel_add_test(NAME test_timeline_export_view
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ExportTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_export Qt5::Test
    TIMEOUT 180
    ENV TZ=UTC LC_ALL=C.UTF-8)
  add_dependencies(test_timeline_export_view quorel-skin)
  set_target_properties(test_timeline_export_view PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  target_include_directories(test_timeline_export_view PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
# The tab over the real client and simulated recorders on loopback; the files are
# read by ffprobe (Debian's ffmpeg) where it is installed.
if(TARGET timeline_export AND TARGET recorder_sim AND TARGET rsnet)
  quorel_add_test(NAME test_timeline_export_end_to_end
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportEndToEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ExportTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/ExportFileChecks.h
            ${CMAKE_CURRENT_LIST_DIR}/TimelineClientTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_export rsnet recorder_sim rsplay Qt5::Test
    TIMEOUT 600
    ENV TZ=UTC LC_ALL=C.UTF-8)
  add_dependencies(test_timeline_export_end_to_end quorel-skin quorel-translations)
  set_target_properties(test_timeline_export_end_to_end PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  target_include_directories(test_timeline_export_end_to_end PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
# The export tab in the central panel with the test database and a real timeline.
if(TARGET timeline_export AND TARGET recorder_sim)
  quorel_add_test(NAME test_timeline_export_central_panel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportCentralPanelTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_export camera_views recorder_sim Qt5::Test
    TIMEOUT 600)
  add_dependencies(test_timeline_export_central_panel quorel-skin)
  target_include_directories(test_timeline_export_central_panel PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/camera
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
