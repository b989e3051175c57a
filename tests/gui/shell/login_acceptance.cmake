# The login dialog with the real controller and a throw-away database: under Xvfb,
# grabbed to PNG in the build tree (label "acceptance"); and a language switch with
# the dialog and a wait panel open.
include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
add_executable(quorel-login-gallery ${CMAKE_CURRENT_LIST_DIR}/LoginGalleryMain.cpp)
target_link_libraries(quorel-login-gallery PRIVATE gui_shell)
target_include_directories(quorel-login-gallery PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(quorel-login-gallery PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
quorel_add_acceptance_test(NAME acceptance_shell_login
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/login_acceptance.sh
  ARGS $<TARGET_FILE:quorel-login-gallery>
  TIMEOUT 180
  ENV QUOREL_SOURCE_DIR=${PROJECT_SOURCE_DIR})

quorel_add_test(NAME test_shell_login_language
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginLanguageTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
  LIBS gui_shell Qt5::Test
  TIMEOUT 120)
target_include_directories(test_shell_login_language PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app)
set_target_properties(test_shell_login_language PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
