# The recorder passwords in the local database when their key file is lost or unfit.
quorel_add_test(NAME test_app_stored_secrets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoredSecretsTest.cpp
  LIBS app)
