# The AVI writer of downloads on its own.
quorel_add_test(NAME test_rsnet_avi_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RsNetAviWriterTest.cpp
  LIBS rsnet)
