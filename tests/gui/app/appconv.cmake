quorel_add_test(NAME test_appconv
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConversionsTest.cpp
  LIBS appconv)
