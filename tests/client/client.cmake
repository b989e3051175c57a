# Recorder client core: data types, contexts, sessions and server proxies.
if(TARGET client)
  quorel_add_test(NAME test_client_types
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TypesTest.cpp
    LIBS client Qt5::Core)
  quorel_add_test(NAME test_client_session
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionTest.cpp
    LIBS client Qt5::Core)
  quorel_add_test(NAME test_client_proxy
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProxyTest.cpp
    LIBS client Qt5::Core)
endif()
if(TARGET client AND TARGET recorder_sim)
  quorel_add_test(NAME test_client_session_live
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionLiveTest.cpp
    LIBS client recorder_sim Qt5::Core
    TIMEOUT 120)
  target_include_directories(test_client_session_live PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
