quorel_add_test(NAME test_rsplay_hostile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_hostile.cpp
  LIBS rsplay rsframe common Qt5::Gui)
