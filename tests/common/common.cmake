# Tests of the common library.
quorel_add_test(NAME test_common_logging
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoggingTest.cpp
  LIBS common Boost::filesystem)

quorel_add_test(NAME test_common_message_queue
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageQueueTest.cpp
  LIBS common Boost::filesystem)

quorel_add_test(NAME test_common_system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemTest.cpp
  LIBS common Boost::filesystem)

quorel_add_test(NAME test_common_uri_files
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UriTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FileSystemTest.cpp
  LIBS common Boost::filesystem)

# The internal check compiled as the shipped build compiles (RelWithDebInfo: -O2 and NDEBUG).
quorel_add_test(NAME test_common_assert_release
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssertReleaseTest.cpp
  LIBS common)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/AssertReleaseTest.cpp PROPERTIES
  COMPILE_OPTIONS "-O2;-DNDEBUG")
