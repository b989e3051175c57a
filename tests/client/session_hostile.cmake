# Sessions against recorders written in the test to misbehave.
if(TARGET client AND TARGET rsnet AND TARGET recorder_sim)
  quorel_add_test(NAME test_client_session_hostile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionHostileRecorderTest.cpp
    LIBS client rsnet recorder_sim Qt5::Core
    TIMEOUT 120)
  target_include_directories(test_client_session_hostile PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet)
endif()
