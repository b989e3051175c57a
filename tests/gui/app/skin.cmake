# The skin, translations and splash of the client's programs. These tests lie in the
# programs' folder so that they find the skin and translations as the programs do.
foreach(_t skin translations splash)
  if(_t STREQUAL "skin")
    set(_src SkinTest.cpp)
  elseif(_t STREQUAL "translations")
    set(_src TranslationsTest.cpp)
  else()
    set(_src ProgressSplashScreenTest.cpp)
  endif()
  quorel_add_test(NAME test_app_${_t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_src} ${CMAKE_CURRENT_LIST_DIR}/WidgetTestMain.cpp
    LIBS appskin Qt5::Test
    TIMEOUT 120)
  set_target_properties(test_app_${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUOREL_PROGRAM_DIR})
endforeach()
