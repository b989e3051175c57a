# The explorer tree, its order, its panel, the compact picker and the log dialog,
# offscreen with the program's skin, the real recorder client against simulated
# recorders on loopback and the test database. The recorder dialogs' suite and main
# are shared.
if(TARGET explorer_tree AND TARGET recorder_sim)
  quorel_add_test(NAME test_explorer_tree
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExplorerModelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ExplorerPanelTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SimpleExplorerPanelTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ExplorerTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/DeviceTestMain.cpp
    LIBS explorer_tree recorder_sim Qt5::Test
    TIMEOUT 300)
  target_include_directories(test_explorer_tree PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/gui/app ${PROJECT_SOURCE_DIR}/tests/gui/shell)
  set_target_properties(test_explorer_tree PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endif()
