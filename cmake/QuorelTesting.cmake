# quorel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABELS <l...>] [ENV <VAR=value...>])
# One test executable is one ctest entry. Every test runs with a timeout and
# a pinned, display-free environment so that no run can hang or depend on the host.
function(quorel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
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
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${_env}"
    LABELS "${T_LABELS}")
endfunction()
