quorel_add_test(NAME test_rsplay_jpeg_decoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_jpeg_decoder.cpp
  LIBS rsplay Qt5::Gui)
