# Date-time and file-name conversions: the part of the application core that the
# recorder client and the database layer share. QtCore, Boost and the common
# logger (failed checks and warnings go into the program's log like everyone else's).
add_library(appconv STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Conversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conversions.h
  ${CMAKE_CURRENT_LIST_DIR}/QuorelDateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorelDateTime.h
  ${CMAKE_CURRENT_LIST_DIR}/SdkDateTime.h)
target_include_directories(appconv PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(appconv PUBLIC common Qt5::Core Boost::date_time)
