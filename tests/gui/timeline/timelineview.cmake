# The timeline view with a real control bar, offscreen, its scene fed by a stand-in of
# the timeline service and its commands recorded; and the view over the real client's
# services with a simulated recorder. Pinned to UTC and the C locale, beside the skin.
if(TARGET timeline_view)
  quorel_add_test(NAME test_timeline_view
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_view Qt5::Test
    TIMEOUT 180
    ENV TZ=UTC LC_ALL=C.UTF-8)
  add_dependencies(test_timeline_view quorel-skin)
  set_target_properties(test_timeline_view PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  target_include_directories(test_timeline_view PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
if(TARGET timeline_view)
  quorel_add_test(NAME test_timeline_panel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelinePanelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_view Qt5::Test
    TIMEOUT 180
    ENV TZ=UTC LC_ALL=C.UTF-8)
  add_dependencies(test_timeline_panel quorel-skin)
  set_target_properties(test_timeline_panel PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  target_include_directories(test_timeline_panel PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
if(TARGET timeline_view AND TARGET recorder_sim AND TARGET rsnet)
  quorel_add_test(NAME test_timeline_panel_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelinePanelEndToEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_view client rsnet recorder_sim rsplay Qt5::Test
    TIMEOUT 180
    ENV TZ=UTC LC_ALL=C.UTF-8)
  add_dependencies(test_timeline_panel_e2e quorel-skin)
  set_target_properties(test_timeline_panel_e2e PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
  target_include_directories(test_timeline_panel_e2e PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
