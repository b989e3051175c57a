# The program quorel-client: its log set-up, and the controller against the test
# database and simulated recorders.
quorel_add_test(NAME test_client_log_setup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogSetupTest.cpp
  LIBS appcontrol)

# The controller runs in the programs' folder, where the translations lie.
quorel_add_test(NAME test_client_controller
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiControllerTest.cpp
  LIBS appcontrol recorder_sim
  TIMEOUT 900)
set_target_properties(test_client_controller PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
