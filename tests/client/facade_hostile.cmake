# The whole recorder client against recorders written in the test to misbehave.
if(TARGET client AND TARGET rsnet)
  quorel_add_test(NAME test_client_facade_hostile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FacadeHostileRecorderTest.cpp
    LIBS client rsnet Qt5::Core
    TIMEOUT 300)
  target_include_directories(test_client_facade_hostile PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/rsnet
    ${CMAKE_CURRENT_LIST_DIR})
endif()
