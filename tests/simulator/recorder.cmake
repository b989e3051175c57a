# The simulated recorder's parts, and its program's help text.
quorel_add_test(NAME test_recorder_sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecorderSimTest.cpp
  LIBS recorder_sim Qt5::Gui)

add_test(NAME test_recorder_sim_help COMMAND quorel-recorder-sim --help)
set_tests_properties(test_recorder_sim_help PROPERTIES
  TIMEOUT 30
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
  PASS_REGULAR_EXPRESSION "--port.*--channels.*--account.*--mac.*--p2p-id.*--clock-offset.*--record-days.*--max-connections.*--login-timeout.*--alarm-interval")
