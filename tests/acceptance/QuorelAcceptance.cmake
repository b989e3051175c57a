# The GUI acceptance harness: a private Xvfb per test, screen grabs to PNG in the
# build tree, keys and clicks through xdotool (tests/acceptance/harness.sh).
#   quorel_add_acceptance_test(NAME <name> SCRIPT <file.sh> [ARGS <arguments...>] [TIMEOUT <s>] [ENV <VAR=value...>])
# The script sources harness.sh ($ACC_HARNESS); its grabs go to $ACC_OUT.
include_guard(GLOBAL)

add_executable(quorel-grab ${CMAKE_CURRENT_LIST_DIR}/GrabMain.cpp)
target_link_libraries(quorel-grab PRIVATE Qt5::Gui)
# Checks parts of a grabbed picture: tiles showing a picture, changing, black, colours,
# markers ($QUOREL_REGION).
add_executable(quorel-region-check ${PROJECT_SOURCE_DIR}/tests/gui/shell/RegionCheckMain.cpp)
target_link_libraries(quorel-region-check PRIVATE Qt5::Gui)

function(quorel_add_acceptance_test)
  cmake_parse_arguments(A "" "NAME;SCRIPT;TIMEOUT" "ARGS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 180)
  endif()
  # The guard above skips this file in every folder but the first to include it, so the
  # harness is found through the function's own file, not a folder-scoped variable.
  set(harness ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/harness.sh)
  add_test(NAME ${A_NAME} COMMAND bash ${A_SCRIPT} ${A_ARGS})
  set_tests_properties(${A_NAME} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    LABELS acceptance
    SKIP_RETURN_CODE 77
    # The program refuses a third copy for the same user, and the process tests count
    # copies: no two of these run at once.
    RESOURCE_LOCK quorel_client_copies
    ENVIRONMENT "ACC_HARNESS=${harness};ACC_OUT=${PROJECT_BINARY_DIR}/acceptance/${A_NAME};QUOREL_GRAB=$<TARGET_FILE:quorel-grab>;QUOREL_REGION=$<TARGET_FILE:quorel-region-check>;QT_STYLE_OVERRIDE=Fusion;TZ=Europe/Berlin;LC_ALL=C.UTF-8;LANG=C.UTF-8;ASAN_OPTIONS=detect_leaks=0;${A_ENV}")
endfunction()
