quorel_add_test(NAME test_rsplay_contract
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_contract.cpp
  LIBS rsplay rsframe Qt5::Gui)
