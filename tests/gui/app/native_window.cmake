# The native window a widget is drawn in, offscreen.
quorel_add_test(NAME test_app_native_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NativeWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WidgetTestMain.cpp
  LIBS appskin
  TIMEOUT 120)
