quorel_add_test(NAME test_rsplay_scaled
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_scaled.cpp
  LIBS rsplay rsframe Qt5::Gui)
