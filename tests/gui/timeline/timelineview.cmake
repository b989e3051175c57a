# The timeline view and panel with a real control bar, offscreen, their scene fed by a
# stand-in of the timeline service and their commands recorded; and the panel over
# the real client's services with a simulated recorder. Pinned to UTC and the C
# locale, beside the program's skin.
if(TARGET timeline_view)
  set(_cases view TimelineViewTest panel TimelinePanelTest)
  if(TARGET recorder_sim AND TARGET rsnet)
    list(APPEND _cases panel_e2e TimelinePanelEndToEndTest)
  endif()
  while(_cases)
    list(POP_FRONT _cases _name _source)
    quorel_add_test(NAME test_timeline_${_name}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_source}.cpp ${CMAKE_CURRENT_LIST_DIR}/TimelineViewTestSupport.h
              ${CMAKE_CURRENT_LIST_DIR}/TimelineClientTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/TimelineTestSupport.h
              ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
      LIBS timeline_view client Qt5::Test
      TIMEOUT 180
      ENV TZ=UTC LC_ALL=C.UTF-8)
    if(_name STREQUAL "panel_e2e")
      target_link_libraries(test_timeline_${_name} PRIVATE rsnet recorder_sim rsplay)
    endif()
    add_dependencies(test_timeline_${_name} quorel-skin)
    set_target_properties(test_timeline_${_name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
    target_include_directories(test_timeline_${_name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}
      ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
  endwhile()
endif()
