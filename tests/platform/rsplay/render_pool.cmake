quorel_add_test(NAME test_rsplay_render_pool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rsplay_render_pool.cpp
  LIBS rsplay Threads::Threads)
