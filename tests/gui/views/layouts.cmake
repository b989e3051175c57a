# The layout editor, dialog and panel with real widgets, the program's skin and (for
# the dialog and the panel) the user's layouts in the project's PostgreSQL. The tests
# lie in the programs' folder, beside the skin.
foreach(_t editor dialogs)
  if(_t STREQUAL "editor")
    set(_src CameraLayoutEditorTest.cpp)
  else()
    set(_src CameraLayoutDialogTest.cpp CameraLayoutPanelTest.cpp)
  endif()
  list(TRANSFORM _src PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
  quorel_add_test(NAME test_views_layout_${_t}
    SOURCES ${_src} ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS layout_widgets Qt5::Test
    TIMEOUT 180)
  target_include_directories(test_views_layout_${_t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/gui/shell)
  set_target_properties(test_views_layout_${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endforeach()
