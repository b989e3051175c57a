# Tests of the settings file, the stored secrets, the local database (against the
# project's PostgreSQL, in a database of their own), the user session and drag data.
set(_appdb_db_password "$ENV{QUOREL_DB_PASSWORD}")
if(NOT _appdb_db_password)
  set(_appdb_db_password "5e2a7b91d04f6c38a9e1b7d25f0c4e86")
endif()

quorel_add_test(NAME test_app_config_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigFileTest.cpp
  LIBS app)

quorel_add_test(NAME test_app_secrets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretsTest.cpp
  LIBS app)

quorel_add_test(NAME test_app_database
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatabaseTest.cpp
  LIBS app
  ENV QUOREL_TEST_DB_PASSWORD=${_appdb_db_password})

quorel_add_test(NAME test_app_user_session
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserSessionTest.cpp
  LIBS app
  ENV QUOREL_TEST_DB_PASSWORD=${_appdb_db_password})

quorel_add_test(NAME test_app_drag_data
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MimeHelperTest.cpp
  LIBS app)
