# Crash reports and function redirection: a small library whose import slots the hooks
# rewrite, a second one loaded later by name, and a program that crashes on request.
add_library(crash_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/CrashProbe.cpp)
target_link_libraries(crash_probe PRIVATE ${CMAKE_DL_LIBS})
add_library(crash_probe_late SHARED ${CMAKE_CURRENT_LIST_DIR}/CrashProbeLate.cpp)

add_executable(crash_child ${CMAKE_CURRENT_LIST_DIR}/CrashChild.cpp)
target_link_libraries(crash_child PRIVATE common crash_probe ${CMAKE_DL_LIBS})

# The crash handler takes SIGSEGV over from the sanitizer; SIGABRT stays with the program.
set(_crash_env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:handle_abort=0:allow_user_segv_handler=1")

quorel_add_test(NAME test_common_crash
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrashTest.cpp
  LIBS common Boost::filesystem
  TIMEOUT 300
  ENV ${_crash_env})
target_compile_definitions(test_common_crash PRIVATE
  CRASH_CHILD="$<TARGET_FILE:crash_child>" CRASH_PROBE_LATE="$<TARGET_FILE:crash_probe_late>")
add_dependencies(test_common_crash crash_child crash_probe_late)

quorel_add_test(NAME test_common_hooks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HookTest.cpp
  LIBS common crash_probe Boost::filesystem ${CMAKE_DL_LIBS}
  ENV ${_crash_env})
target_compile_definitions(test_common_hooks PRIVATE
  CRASH_PROBE="$<TARGET_FILE:crash_probe>" CRASH_PROBE_LATE="$<TARGET_FILE:crash_probe_late>")
add_dependencies(test_common_hooks crash_probe_late)

quorel_add_test(NAME test_common_drives
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriveTest.cpp
  LIBS common Boost::filesystem)
