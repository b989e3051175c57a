# The program quorel-client: start-up, single instance, log, signals, and the
# controller between the windows, the local database and the recorder client.
add_library(appcontrol STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Application.h
  ${CMAKE_CURRENT_LIST_DIR}/Client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Client.h
  ${CMAKE_CURRENT_LIST_DIR}/ClientMetaTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientMetaTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/LogSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogSetup.h
  ${CMAKE_CURRENT_LIST_DIR}/QuorelApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorelApplication.h
  ${CMAKE_CURRENT_LIST_DIR}/StatusServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusServer.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminationSignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminationSignals.h
  ${CMAKE_CURRENT_LIST_DIR}/UiController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainView.h
  ${CMAKE_CURRENT_LIST_DIR}/QtMessageCheck.h
  ${CMAKE_CURRENT_LIST_DIR}/UiController.h)
set_target_properties(appcontrol PROPERTIES AUTOMOC ON)
target_include_directories(appcontrol PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The recorder client and the skin's library are defined after this file; names resolve at generation.
target_link_libraries(appcontrol PUBLIC app appskin client Qt5::Widgets Qt5::Network)

# The parts of the program that show the shell's dialogs.
add_library(appgui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseErrorReporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseErrorReporter.h)
target_include_directories(appgui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(appgui PUBLIC appcontrol gui_shell)

add_executable(quorel-client ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(quorel-client PRIVATE appgui)
