# The recorder client facade end to end: the real client against simulated
# recorders on loopback, and its event service against the RPC test server.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_facade
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientFacadeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientFacadeSupport.h
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 300)
endif()
if(TARGET client AND TARGET recorder_sim AND TARGET rpc_test_peer)
  quorel_add_test(NAME test_client_event_service
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientEventServiceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientFacadeSupport.h
    LIBS client rsnet recorder_sim rsplay rpc_test_peer Qt5::Gui
    TIMEOUT 120)
  target_include_directories(test_client_event_service PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/rpc ${CMAKE_CURRENT_LIST_DIR})
endif()
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_services
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientServicesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientFacadeSupport.h
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 600)
endif()
# A recorder user limited to some channels, with simulators in this process and the
# simulator program with accounts given as options.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim AND TARGET rsplay)
  quorel_add_test(NAME test_client_recorder_rights
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecorderRightsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientFacadeSupport.h
    LIBS client rsnet recorder_sim rsplay Qt5::Gui
    TIMEOUT 300)
  add_dependencies(test_client_recorder_rights quorel-recorder-sim)
  target_compile_definitions(test_client_recorder_rights PRIVATE QUOREL_SIMULATOR="$<TARGET_FILE:quorel-recorder-sim>")
endif()
