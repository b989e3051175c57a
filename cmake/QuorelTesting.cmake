# quorel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABELS <l...>] [ENV <VAR=value...>]
#                 [PARTS <part>=<filter>[:<filter>...]...] [PART_TIMEOUTS <part>=<s>...])
# One test executable is one ctest entry. Every test runs with a timeout and
# a pinned, display-free environment so that no run can hang or depend on the host.
#
# A program that runs long is split into several entries, so that ctest spreads its
# cases over the cores: each PARTS item makes the entry <name>_<part>, which runs the
# cases its gtest filter names, and the entry <name>_rest runs every case that no part
# names (cases added later land there). The parts' filters must not name a case twice.
# Every entry keeps the program's environment and labels; PART_TIMEOUTS gives a part
# (or "rest") a timeout of its own, TIMEOUT is that of the others. The entries' names
# are in the variable <name>_TESTS afterwards, for properties that all of them need;
# among them <name>_parts, which checks that the filters name every case once.
function(quorel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV;PARTS;PART_TIMEOUTS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set(_env
    "QT_QPA_PLATFORM=offscreen"
    "QT_STYLE_OVERRIDE=Fusion"
    "TZ=Europe/Berlin"
    "LC_ALL=C.UTF-8"
    "LANG=C.UTF-8"
    "QUOREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "QUOREL_BINARY_DIR=${PROJECT_BINARY_DIR}"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    ${T_ENV})

  if(NOT T_PARTS)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${_env}"
      LABELS "${T_LABELS}")
    set(${T_NAME}_TESTS ${T_NAME} PARENT_SCOPE)
    return()
  endif()

  set(_timeouts)
  foreach(item IN LISTS T_PART_TIMEOUTS)
    if(NOT item MATCHES "^([A-Za-z0-9_]+)=([0-9]+)$")
      message(FATAL_ERROR "quorel_add_test(${T_NAME}): PART_TIMEOUTS item '${item}' is not <part>=<seconds>")
    endif()
    set(_timeout_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  set(_tests)
  set(_filters)
  set(_named)
  set(_parts ${T_PARTS} "rest=")
  foreach(item IN LISTS _parts)
    if(NOT item MATCHES "^([A-Za-z0-9_]+)=(.*)$")
      message(FATAL_ERROR "quorel_add_test(${T_NAME}): PARTS item '${item}' is not <part>=<filter>")
    endif()
    set(_part ${CMAKE_MATCH_1})
    set(_filter "${CMAKE_MATCH_2}")
    if(_part STREQUAL "rest")
      if(_filter)
        message(FATAL_ERROR "quorel_add_test(${T_NAME}): \"rest\" is the entry of the cases no part names")
      endif()
      set(_filter "-${_named}")
    else()
      if(NOT _filter OR _filter MATCHES "-")
        message(FATAL_ERROR "quorel_add_test(${T_NAME}): part '${_part}' needs positive gtest patterns")
      endif()
      if(_named)
        set(_named "${_named}:${_filter}")
      else()
        set(_named "${_filter}")
      endif()
    endif()
    set(_entry ${T_NAME}_${_part})
    set(_timeout ${T_TIMEOUT})
    if(DEFINED _timeout_${_part})
      set(_timeout ${_timeout_${_part}})
    endif()
    add_test(NAME ${_entry} COMMAND ${T_NAME} --gtest_color=no "--gtest_filter=${_filter}")
    set_tests_properties(${_entry} PROPERTIES
      TIMEOUT ${_timeout}
      ENVIRONMENT "${_env}"
      LABELS "${T_LABELS}")
    list(APPEND _tests ${_entry})
    list(APPEND _filters "${_filter}")
  endforeach()
  # The entries' filters checked against the program's own list of cases.
  string(REPLACE ";" "|" _filters "${_filters}")
  add_test(NAME ${T_NAME}_parts
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${T_NAME}> "-DFILTERS=${_filters}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QuorelTestParts.cmake)
  set_tests_properties(${T_NAME}_parts PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "${_env}"
    LABELS "${T_LABELS}")
  list(APPEND _tests ${T_NAME}_parts)
  set(${T_NAME}_TESTS ${_tests} PARENT_SCOPE)
endfunction()
