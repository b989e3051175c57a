# The export tab's preview tile against the real recorder client and simulated
# recorders, offscreen under the program's skin.
if(TARGET timeline_export AND TARGET recorder_sim)
  quorel_add_test(NAME test_timeline_export_preview
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportPreviewTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS timeline_export recorder_sim Qt5::Test
    TIMEOUT 300)
  add_dependencies(test_timeline_export_preview quorel-skin)
  target_include_directories(test_timeline_export_preview PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/camera
    ${PROJECT_SOURCE_DIR}/tests/gui/app)
endif()
