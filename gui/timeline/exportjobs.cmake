# The server-side export path: export jobs on a management server, followed by a
# task controller per channel and run in turn by a manager. Nothing in the program
# starts it yet.
add_library(timeline_exportjobs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ExportJobService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportJobService.h
  ${CMAKE_CURRENT_LIST_DIR}/RpcExportJobService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RpcExportJobService.h
  ${CMAKE_CURRENT_LIST_DIR}/ExportTaskController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportTaskController.h
  ${CMAKE_CURRENT_LIST_DIR}/ClientExportManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientExportManager.h)
set_target_properties(timeline_exportjobs PROPERTIES AUTOMOC ON)
target_include_directories(timeline_exportjobs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The downloader, the recorder client and the conversions are defined in other folders;
# names resolve at generation.
target_link_libraries(timeline_exportjobs PUBLIC
  Qt5::Core Qt5::Network gui_setup rpc_client client appconv protocol common Boost::date_time)
