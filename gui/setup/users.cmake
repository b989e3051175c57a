# User administration: the user setup and user edit dialogs and the device rights tree.
target_sources(gui_setup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeItem.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeModel.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeView.h
  ${CMAKE_CURRENT_LIST_DIR}/UserAdministration.h
  ${CMAKE_CURRENT_LIST_DIR}/UserDialogForms.h
  ${CMAKE_CURRENT_LIST_DIR}/UserEditDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserEditDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/UserSetupDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserSetupDialog.h)
target_link_libraries(gui_setup PUBLIC gui_shell appcontrol Qt5::Widgets)

# The main window runs this dialog once the shell's stand-in for it is gone.
if(TARGET gui_window AND NOT EXISTS ${PROJECT_SOURCE_DIR}/gui/shell/standins/UserSetupDialog.h)
  target_link_libraries(gui_window PUBLIC gui_setup)
endif()
