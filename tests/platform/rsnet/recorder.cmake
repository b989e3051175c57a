# Contract tests of the recorder network library against a simulated recorder.
quorel_add_test(NAME test_rsnet_connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RsNetConnectionTest.cpp
  LIBS rsnet recorder_sim)
quorel_add_test(NAME test_rsnet_media
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RsNetMediaTest.cpp
  LIBS rsnet recorder_sim Qt5::Gui)
