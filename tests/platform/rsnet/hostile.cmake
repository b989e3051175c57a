# The library against recorders written in the test to misbehave.
quorel_add_test(NAME test_rsnet_hostile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RsNetHostileRecorderTest.cpp
  LIBS rsnet recorder_sim
  TIMEOUT 180)
