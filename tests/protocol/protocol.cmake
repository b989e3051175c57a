# Protocol messages: the schema as declared and its wire form; the masked log text.
quorel_add_test(NAME test_protocol_messages
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SchemaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WireFormatTest.cpp
  LIBS protocol)
quorel_add_test(NAME test_protocol_log_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageLogTextTest.cpp
  LIBS protocol)
# Built with the protocol library's own compile options, so that a release-type build
# shows whether the library's checks survive it.
quorel_add_test(NAME test_protocol_checks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolChecksTest.cpp
  LIBS protocol)
target_compile_options(test_protocol_checks PRIVATE $<TARGET_PROPERTY:protocol,COMPILE_OPTIONS>)
target_compile_definitions(test_protocol_checks PRIVATE
  "PROTOCOL_COMPILE_OPTIONS=\"$<JOIN:$<TARGET_PROPERTY:protocol,COMPILE_OPTIONS>, >\"")
# Built as the program's own units are for release (NDEBUG, none of the library's
# options): the generated setters compiled here must keep their checks all the same.
quorel_add_test(NAME test_protocol_caller_checks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolCallerChecksTest.cpp
  LIBS protocol)
target_compile_definitions(test_protocol_caller_checks PRIVATE NDEBUG)
