# Each shell dialog under Xvfb, grabbed to PNG in the build tree (label "acceptance").
include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
add_executable(quorel-shell-gallery ${CMAKE_CURRENT_LIST_DIR}/ShellGalleryMain.cpp)
target_link_libraries(quorel-shell-gallery PRIVATE gui_shell)
set_target_properties(quorel-shell-gallery PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
quorel_add_acceptance_test(NAME acceptance_shell_dialogs
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gallery_acceptance.sh
  ARGS $<TARGET_FILE:quorel-shell-gallery>
  TIMEOUT 240)
