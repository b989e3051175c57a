# The shell's dialogs and small controls with real widgets, the skin and the
# translations loaded as the program loads them (the tests lie in the programs' folder).
foreach(_t dialogs waitpanel controls)
  if(_t STREQUAL "dialogs")
    set(_src DialogsTest.cpp)
  elseif(_t STREQUAL "waitpanel")
    set(_src WaitPanelTest.cpp)
  else()
    set(_src ControlsTest.cpp)
  endif()
  quorel_add_test(NAME test_shell_${_t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_src} ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_shell Qt5::Test
    TIMEOUT 120)
  target_include_directories(test_shell_${_t} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
  set_target_properties(test_shell_${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endforeach()
