# Protocol messages: the schema as declared and its wire form; the masked log text.
quorel_add_test(NAME test_protocol_messages
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SchemaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WireFormatTest.cpp
  LIBS protocol)
quorel_add_test(NAME test_protocol_log_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageLogTextTest.cpp
  LIBS protocol)
