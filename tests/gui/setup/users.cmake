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
