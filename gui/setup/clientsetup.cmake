# The client's own settings: the client setup dialog, the menu's view settings panel,
# the explorer filter of the camera picker and the setup tile.
if(TARGET explorer_tree AND TARGET gui_camera)
  target_sources(gui_setup PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ClientSetupDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientSetupDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/SetupFilterModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupFilterModel.h
    ${CMAKE_CURRENT_LIST_DIR}/VideoViewPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VideoViewPanel.h)
  # The version label: "v" and the four numbers of the project's version.
  set(_tweak ${PROJECT_VERSION_TWEAK})
  if("${_tweak}" STREQUAL "")
    set(_tweak 0)
  endif()
  set(_patch ${PROJECT_VERSION_PATCH})
  if("${_patch}" STREQUAL "")
    set(_patch 0)
  endif()
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ClientSetupDialog.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    QUOREL_CLIENT_VERSION4="v${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_patch}.${_tweak}")
  # the explorer's order and roles, the client's sessions, and the main window's scale
  # (an inline answer of its header)
  target_link_libraries(gui_setup PUBLIC explorer_tree appskin client)

  # The tile that camera views of the setup kind place in their cells.
  add_library(setup_tiles STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SetupCameraPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupCameraPanel.h)
  set_target_properties(setup_tiles PROPERTIES AUTOMOC ON)
  target_include_directories(setup_tiles PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(setup_tiles PUBLIC gui_camera)
  if(TARGET camera_views)
    target_link_libraries(camera_views PUBLIC setup_tiles)
  endif()
endif()
