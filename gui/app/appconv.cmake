# Date-time and file-name conversions: the part of the application core that the
# recorder client and the database layer share. QtCore and Boost headers only.
add_library(appconv STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Conversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conversions.h
  ${CMAKE_CURRENT_LIST_DIR}/QuorelDateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorelDateTime.h
  ${CMAKE_CURRENT_LIST_DIR}/SdkDateTime.h)
target_include_directories(appconv PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(appconv PUBLIC Qt5::Core Boost::date_time)
