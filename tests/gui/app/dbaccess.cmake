# The set-up helper quorel-dbtool run as a program, and the database access rules
# that scripts/db.sh sets up (a shell test: it drives the script itself, so it needs
# root like the script, and reports itself skipped otherwise).
quorel_add_test(NAME test_app_dbtool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DbToolTest.cpp
  LIBS Qt5::Core)
add_dependencies(test_app_dbtool quorel-dbtool)
target_compile_definitions(test_app_dbtool PRIVATE QUOREL_DBTOOL="$<TARGET_FILE:quorel-dbtool>")

add_test(NAME test_db_access
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/DbAccessTest.sh $<TARGET_FILE:quorel-dbtool>)
set_tests_properties(test_db_access PROPERTIES
  TIMEOUT 1500
  SKIP_RETURN_CODE 77
  ENVIRONMENT "LC_ALL=C.UTF-8;QUOREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# The acceptance harness's set-up leaves the installation's role and settings alone.
add_test(NAME test_db_installed_login
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/InstalledLoginTest.sh ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>)
set_tests_properties(test_db_installed_login PROPERTIES
  TIMEOUT 600
  SKIP_RETURN_CODE 77
  ENVIRONMENT "LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0;ACC_HARNESS=${PROJECT_SOURCE_DIR}/tests/acceptance/harness.sh;ACC_OUT=${PROJECT_BINARY_DIR}/acceptance/test_db_installed_login")
