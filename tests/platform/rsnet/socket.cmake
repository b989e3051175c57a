# The message socket on its own, against a peer that writes raw bytes.
quorel_add_test(NAME test_rsnet_socket
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RsNetSocketTest.cpp
  LIBS rsnet_socket)
