# The resumable downloader against HTTP servers on 127.0.0.1 (a scripted one and
# Python's http.server) and a throw-away TLS certificate made by the openssl program.
quorel_add_test(NAME test_setup_http_downloader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpDownloaderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScriptedHttpServer.h
  LIBS gui_setup Qt5::Network Qt5::Test
  TIMEOUT 300)
target_include_directories(test_setup_http_downloader PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}
  # the captured log of the tests
  ${PROJECT_SOURCE_DIR}/tests/gui/app)
