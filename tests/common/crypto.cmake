# Tests of the crypto helpers of the common library.
quorel_add_test(NAME test_common_crypto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CryptoTest.cpp
  LIBS common)
