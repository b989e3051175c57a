# Tests of the Linux service layer.
quorel_add_test(NAME test_platform_os
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OsServicesTest.cpp
  LIBS platform_os)
