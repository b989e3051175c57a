# The main window and its panels: a library of their own, since they reach the
# views, the explorer, the timeline and the tiles, which the dialogs do not need.
# Neighbours not built yet stand in from standins/ (one file per class) until their
# own classes land.
set(WINDOW_SOURCES)
foreach(unit AppMenu AppMenuButton ControlPanel LeftPanel MainWindow MenuPanel TabPanel TrayBox WindowLock WindowMode)
  list(APPEND WINDOW_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${unit}.cpp ${CMAKE_CURRENT_LIST_DIR}/${unit}.h)
endforeach()
list(APPEND WINDOW_SOURCES ${CMAKE_CURRENT_LIST_DIR}/BorderFrame.h ${CMAKE_CURRENT_LIST_DIR}/BorderFrame.cpp)
file(GLOB WINDOW_STANDINS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/standins/*.cpp ${CMAKE_CURRENT_LIST_DIR}/standins/*.h)

add_library(gui_window STATIC ${WINDOW_SOURCES} ${WINDOW_STANDINS})
set_target_properties(gui_window PROPERTIES AUTOMOC ON)
# The stand-ins come before the neighbours' folders.
target_include_directories(gui_window PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/standins
  ${PROJECT_SOURCE_DIR}/gui/camera)
target_link_libraries(gui_window PUBLIC gui_shell appcontrol app client views layout_widgets explorer_devices explorer_events explorer_tree camera_views timeline_view Qt5::Widgets)

# The program shows this window.
if(TARGET quorel-client)
  target_link_libraries(quorel-client PRIVATE gui_window)
endif()
