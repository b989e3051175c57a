quorel_add_test(NAME test_stream_bases
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stream_bases.cpp
  LIBS client)
quorel_add_test(NAME test_rs_play_pool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rs_play_pool.cpp
  LIBS client rsplay common Qt5::Core)
quorel_add_test(NAME test_rs_net_stream
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rs_net_stream.cpp
  LIBS client rsplay common rsframe Qt5::Gui)
target_include_directories(test_rs_net_stream PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsplay)
