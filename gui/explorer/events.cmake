# The event list and the event panel, fed by the alarms the recorder client reports.
if(TARGET gui_camera)
  add_library(explorer_events STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AlarmEventSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlarmEventSource.h
    ${CMAKE_CURRENT_LIST_DIR}/CameraListItemDelegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraListItemDelegate.h
    ${CMAKE_CURRENT_LIST_DIR}/Event.h
    ${CMAKE_CURRENT_LIST_DIR}/EventCameraPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventCameraPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/EventModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventModel.h
    ${CMAKE_CURRENT_LIST_DIR}/EventPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/EventTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTable.h
    ${CMAKE_CURRENT_LIST_DIR}/EventTableHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTableHeader.h
    ${CMAKE_CURRENT_LIST_DIR}/EventTableModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTableModel.h)
  set_target_properties(explorer_events PROPERTIES AUTOMOC ON)
  target_include_directories(explorer_events PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(explorer_events PUBLIC gui_camera gui_shell app client common Qt5::Widgets)
endif()
