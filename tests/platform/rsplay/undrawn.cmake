quorel_add_test(NAME test_rsplay_undrawn
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_undrawn.cpp
  LIBS rsplay rsframe Qt5::Gui)
