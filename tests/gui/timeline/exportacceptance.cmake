# The real program under Xvfb (label "acceptance"): from a playback tab an export tab,
# two channels ticked in the explorer, an interval chosen with the timeline's markers,
# the export run to its end and its files checked; grabs of the tab before, during
# and after. quorel-export-check reads the files and the grabs.
add_executable(quorel-export-check ${CMAKE_CURRENT_LIST_DIR}/ExportCheckMain.cpp ${CMAKE_CURRENT_LIST_DIR}/ExportFileChecks.h)
target_link_libraries(quorel-export-check PRIVATE Qt5::Gui)
if(TARGET quorel-client)
  include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
  quorel_add_acceptance_test(NAME acceptance_export
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/export_acceptance.sh
    ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool>
         $<TARGET_FILE:quorel-recorder-sim> $<TARGET_FILE:quorel-export-check>
    TIMEOUT 900)
endif()
