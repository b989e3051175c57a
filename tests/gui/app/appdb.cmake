# Tests of the settings file, the stored secrets, the local database (against the
# project's PostgreSQL, in a database of their own made with the tests' role, see
# TestDbRole.h), the user session and drag data.

quorel_add_test(NAME test_app_config_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigFileTest.cpp
  LIBS app)

quorel_add_test(NAME test_app_secrets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretsTest.cpp
  LIBS app)

quorel_add_test(NAME test_app_database
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatabaseTest.cpp
  LIBS app)

quorel_add_test(NAME test_app_user_session
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserSessionTest.cpp
  LIBS app)

quorel_add_test(NAME test_app_drag_data
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MimeHelperTest.cpp
  LIBS app)
