# The RPC client's own tests; the log capture is the client tests' one.
quorel_add_test(NAME test_rpc_parser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RpcParserTest.cpp
  LIBS rpc_test_peer Qt5::Core
  TIMEOUT 60)
target_include_directories(test_rpc_parser PRIVATE ${PROJECT_SOURCE_DIR}/tests/client)

quorel_add_test(NAME test_rpc_session
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RpcClientSessionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RpcHostilePeerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RpcClientNotificatorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ZmtpConnectionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RpcTestSupport.h
  LIBS rpc_test_peer Qt5::Core
  # About 75 s on two quiet cores; the largest reply alone took 115 s at a load of 28.
  TIMEOUT 420)
target_include_directories(test_rpc_session PRIVATE ${PROJECT_SOURCE_DIR}/tests/client)
target_compile_definitions(test_rpc_session PRIVATE
  RPC_PEER_PROGRAM="$<TARGET_FILE:rpc_test_peer_program>")
add_dependencies(test_rpc_session rpc_test_peer_program)

# Random peers against the wire connection; QUOREL_FUZZ_SECONDS=600 for a long run by hand.
quorel_add_test(NAME test_rpc_wire_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZmtpFuzzTest.cpp
  LIBS rpc_client
  ENV "QUOREL_FUZZ_SECONDS=5" "QUOREL_FUZZ_SEED=1"
  TIMEOUT 120)
