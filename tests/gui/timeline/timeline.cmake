# The timeline's scene, ruler and control bar with real widgets, offscreen. The scene
# meets a stand-in of the timeline service; the end-to-end case the real client and
# simulated recorders. Pinned to UTC and the C locale; the scene runs once more in
# New York's zone. The tests lie beside the skin in the programs' folder.
if(TARGET timeline)
  foreach(_t scene scene_newyork widgets)
    if(_t STREQUAL "widgets")
      set(_src TimelineWidgetsTest.cpp)
    else()
      set(_src TimelineSceneTest.cpp)
    endif()
    if(_t STREQUAL "scene_newyork")
      set(_tz "TZ=America/New_York")
    else()
      set(_tz "TZ=UTC")
    endif()
    list(TRANSFORM _src PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
    quorel_add_test(NAME test_timeline_${_t}
      SOURCES ${_src} ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h
              ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
      LIBS timeline Qt5::Test
      TIMEOUT 120
      ENV ${_tz} LC_ALL=C.UTF-8)
    set_target_properties(test_timeline_${_t} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
    target_include_directories(test_timeline_${_t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}
      ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
  endforeach()
endif()
if(TARGET timeline AND TARGET recorder_sim AND TARGET rsnet)
  quorel_add_test(NAME test_timeline_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelineEndToEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h
            ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline client rsnet recorder_sim rsplay Qt5::Test
    TIMEOUT 120
    ENV TZ=UTC LC_ALL=C.UTF-8)
  set_target_properties(test_timeline_e2e PROPERTIES AUTOMOC ON)
  target_include_directories(test_timeline_e2e PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
endif()
