# The application core's database, settings file, user session and drag data.
add_library(app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConfigFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigFile.h
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseManager.h
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseRecords.h
  ${CMAKE_CURRENT_LIST_DIR}/DragSourceRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragSourceRegistry.h
  ${CMAKE_CURRENT_LIST_DIR}/MimeHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MimeHelper.h
  ${CMAKE_CURRENT_LIST_DIR}/PasswordHash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordHash.h
  ${CMAKE_CURRENT_LIST_DIR}/PrivateFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateFile.h
  ${CMAKE_CURRENT_LIST_DIR}/SecretCipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecretCipher.h
  ${CMAKE_CURRENT_LIST_DIR}/UserSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserSession.h)
set_target_properties(app PROPERTIES AUTOMOC ON)
target_include_directories(app PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(app PUBLIC Qt5::Core Qt5::Sql OpenSSL::Crypto)
foreach(dep common protocol appconv)
  if(TARGET ${dep})
    target_link_libraries(app PUBLIC ${dep})
  endif()
endforeach()

# The layout model and the view records (gui/views) and the client's records
# come after this folder; they are linked once every area has been added.
function(quorel_app_link_late)
  foreach(dep views client)
    if(TARGET ${dep})
      target_link_libraries(app PUBLIC ${dep})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quorel_app_link_late)

# Set-up helper of the local database (scripts/db.sh setup).
add_executable(quorel-dbtool ${CMAKE_CURRENT_LIST_DIR}/DbToolMain.cpp)
target_link_libraries(quorel-dbtool PRIVATE app)
