# The export tab: the channel set and its link to the recorder client's export
# service, the preview tile, the free-space probe and the tab itself. The central
# panel makes the tab and its views make the preview tile, so the views' library
# links this one back (static libraries may depend on each other in a ring).
if(TARGET timeline_view AND TARGET camera_views)
  add_library(timeline_export STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ExportCameraPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportCameraPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportManager.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportRecords.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportView.h
    ${CMAKE_CURRENT_LIST_DIR}/FreeSpaceProbe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FreeSpaceProbe.h)
  set_target_properties(timeline_export PROPERTIES AUTOMOC ON)
  target_include_directories(timeline_export PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(timeline_export PUBLIC timeline_view camera_views gui_camera app client Qt5::Widgets)
  target_link_libraries(camera_views PUBLIC timeline_export)
endif()
