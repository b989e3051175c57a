# The video widgets' hand-off of new pictures to the GUI thread.
if(TARGET gui_camera)
  quorel_add_test(NAME test_frame_pacer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FramePacerTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
    LIBS gui_camera Qt5::Test
    TIMEOUT 120)
endif()
