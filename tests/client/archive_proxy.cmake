# The archive proxy against the RPC test server; built from its own unit so that the
# test does not wait for the whole recorder client library.
if(TARGET rpc_test_peer)
  quorel_add_test(NAME test_client_archive_proxy
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArchiveProxyTest.cpp ${PROJECT_SOURCE_DIR}/client/ArchiveProxy.cpp
    LIBS rpc_test_peer Qt5::Core Boost::boost
    TIMEOUT 60)
  target_include_directories(test_client_archive_proxy PRIVATE ${PROJECT_SOURCE_DIR}/client
                             ${PROJECT_SOURCE_DIR}/tests/common/rpc ${CMAKE_CURRENT_LIST_DIR})
endif()
