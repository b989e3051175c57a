# Recorder management: the table of configured recorders, its dialog, the form
# that adds or edits one, and the search of the local network with its table.
add_library(explorer_devices STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AuthItemDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AuthItemDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionTypeItemDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionTypeItemDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceConnectionsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceConnectionsDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceConnectionsEditDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceConnectionsEditDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceConnectionsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceConnectionsModel.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceDialogForms.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSearchDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSearchDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSearchModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSearchModel.h)
set_target_properties(explorer_devices PROPERTIES AUTOMOC ON)
target_include_directories(explorer_devices PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(explorer_devices PUBLIC gui_shell appcontrol client common Qt5::Widgets)
