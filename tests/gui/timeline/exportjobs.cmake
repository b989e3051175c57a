# The server-side export path: the task controller and the manager against a test
# double of the job service, and end to end against a scripted management server
# (ZeroMQ on loopback) with the files on a scripted HTTP server.
if(NOT TARGET timeline_exportjobs OR NOT TARGET rpc_test_peer)
  return()
endif()

quorel_add_test(NAME test_timeline_export_jobs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportTaskControllerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ClientExportManagerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ExportJobsTestSupport.h
  LIBS timeline_exportjobs appcontrol Qt5::Network Qt5::Test
  TIMEOUT 300)
target_include_directories(test_timeline_export_jobs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/gui/setup
  ${PROJECT_SOURCE_DIR}/tests/gui/app)

quorel_add_test(NAME test_timeline_export_jobs_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportJobsEndToEndTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ExportJobsTestSupport.h
  LIBS timeline_exportjobs rpc_test_peer appcontrol Qt5::Network Qt5::Test
  TIMEOUT 300)
target_include_directories(test_timeline_export_jobs_end_to_end PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/gui/setup
  ${PROJECT_SOURCE_DIR}/tests/gui/app)
