# quorel-client under Xvfb (label "acceptance").
include(${PROJECT_SOURCE_DIR}/tests/acceptance/QuorelAcceptance.cmake)
quorel_add_acceptance_test(NAME acceptance_client_database_down
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/database_down_acceptance.sh
  ARGS $<TARGET_FILE:quorel-client>
  TIMEOUT 480)
set_tests_properties(acceptance_client_database_down PROPERTIES RESOURCE_LOCK quorel_client_copies)
# Two programs, two users, one database.
quorel_add_acceptance_test(NAME acceptance_two_clients_one_database
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/two_clients_acceptance.sh
  ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
  TIMEOUT 1200)
# The X server going away under a client whose tiles play.
quorel_add_acceptance_test(NAME acceptance_client_x_server_gone
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/x_server_gone_acceptance.sh
  ARGS ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quorel-client> $<TARGET_FILE:quorel-dbtool> $<TARGET_FILE:quorel-recorder-sim>
  TIMEOUT 600)
set_tests_properties(acceptance_client_x_server_gone PROPERTIES RESOURCE_LOCK quorel_client_copies)
# A settings file the client refuses: the reason in a box, then the end.
quorel_add_acceptance_test(NAME acceptance_client_settings_refused
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/settings_refused_acceptance.sh
  ARGS $<TARGET_FILE:quorel-client>
  TIMEOUT 900)
