# User administration: the device rights tree on its own, and the user setup and user
# edit dialogs against the test database, in the programs' folder (skin).
quorel_add_test(NAME test_setup_device_rights_tree
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceRightsTreeTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
  LIBS gui_setup Qt5::Test
  TIMEOUT 120)
quorel_add_test(NAME test_setup_user_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserDialogsTest.cpp ${PROJECT_SOURCE_DIR}/tests/gui/app/WidgetTestMain.cpp
  LIBS gui_setup Qt5::Test
  TIMEOUT 300)
set_target_properties(test_setup_user_dialogs PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
foreach(_t test_setup_device_rights_tree test_setup_user_dialogs)
  target_include_directories(${_t} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/gui/app
                             ${PROJECT_SOURCE_DIR}/tests/gui/shell)
endforeach()

# The real program under Xvfb (label "acceptance"): user management from the menu, a
# user added and given rights, and that user's login. It needs the main window to run
# this dialog, so it is registered once the shell's stand-in for it is gone.
if(TARGET quorel-client AND NOT EXISTS ${PROJECT_SOURCE_DIR}/gui/shell/standins/UserSetupDialog.h)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_user_management
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/users_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
         $<TARGET_FILE:quorel-region-check>
    TIMEOUT 300)
  set_tests_properties(acceptance_user_management PROPERTIES RESOURCE_LOCK quorel_client_copies)
endif()
