# The explorer tree: its model, order and painting, the explorer panel of the dock,
# the compact picker and the server log dialog.
add_library(explorer_tree STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerItem.h
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerItemDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerItemDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerModel.h
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerSortingProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerSortingProxy.h
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerViewQueries.h
  ${CMAKE_CURRENT_LIST_DIR}/LogDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/LogFilterModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogFilterModel.h
  ${CMAKE_CURRENT_LIST_DIR}/SimpleExplorerPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimpleExplorerPanel.h)
set_target_properties(explorer_tree PROPERTIES AUTOMOC ON)
target_include_directories(explorer_tree PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# views: the role type and the rights question of the tabs (headers only here)
target_link_libraries(explorer_tree PUBLIC gui_shell appcontrol app views client common Qt5::Widgets)
