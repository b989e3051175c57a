# The simulated recorder against hostile peers over loopback TCP.
quorel_add_test(NAME test_recorder_sim_hostile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecorderSimHostilePeerTest.cpp
  LIBS recorder_sim
  TIMEOUT 180)
