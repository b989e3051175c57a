# A session restored from damaged view and layout rows of the test database: the
# real loading code, the central panel and the client, with simulated recorders on
# loopback, offscreen under the program's skin.
if(TARGET camera_views AND TARGET recorder_sim)
  quorel_add_test(NAME test_views_stored_rows
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoredRowsRestoreTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS camera_views recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_views_stored_rows PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/camera
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/client)
  add_dependencies(test_views_stored_rows quorel-skin)
endif()
