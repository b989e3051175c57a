# The timeline's view with its cursor, selection and scroll bar, the panel that
# wires the timeline to the rest of the window, and the calendar. They meet the
# camera tile (quick playback) and the shell's dialogs and frames.
if(TARGET gui_camera AND TARGET gui_shell AND TARGET views)
  add_library(timeline_view STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CalendarPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CalendarPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/CalendarWidgetEx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CalendarWidgetEx.h
    ${CMAKE_CURRENT_LIST_DIR}/FieldTyping.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FieldTyping.h
    ${CMAKE_CURRENT_LIST_DIR}/TimeLinePanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimeLinePanel.h
    ${CMAKE_CURRENT_LIST_DIR}/TimelineFormParts.h
    ${CMAKE_CURRENT_LIST_DIR}/TimelinePlaybackCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelinePlaybackCommands.h
    ${CMAKE_CURRENT_LIST_DIR}/TimelineScrollbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelineScrollbar.h
    ${CMAKE_CURRENT_LIST_DIR}/TimelineView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelineView.h
    ${CMAKE_CURRENT_LIST_DIR}/TimelineViewPlayback.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelineViewSelection.cpp)
  set_target_properties(timeline_view PROPERTIES AUTOMOC ON)
  target_include_directories(timeline_view PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(timeline_view PUBLIC timeline gui_camera gui_shell views client Qt5::Widgets)
endif()
