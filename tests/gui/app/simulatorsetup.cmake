# What ./run.sh sets up before the client: the simulated recorder stored for "admin".
quorel_add_test(NAME test_run_simulator_setup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatorSetupTest.cpp
  LIBS app Qt5::Network
  TIMEOUT 300)
add_dependencies(test_run_simulator_setup quorel-dbtool quorel-recorder-sim)
target_compile_definitions(test_run_simulator_setup PRIVATE
  QUOREL_DBTOOL="$<TARGET_FILE:quorel-dbtool>" QUOREL_SIMULATOR="$<TARGET_FILE:quorel-recorder-sim>")
