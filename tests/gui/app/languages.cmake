# Every text the sources translate has a finished German, Russian and Ukrainian entry in
# its own context, and the translation files hold no entry the sources no longer use.
# lupdate extracts the texts into temporary copies; the files in the tree stay as they are.
find_program(QUOREL_LUPDATE NAMES lupdate lupdate-qt5 REQUIRED)
find_program(QUOREL_PYTHON3 NAMES python3 REQUIRED)
add_test(NAME test_translations_complete
  COMMAND ${QUOREL_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/check-translations
          --lupdate ${QUOREL_LUPDATE}
          --translations ${PROJECT_SOURCE_DIR}/resources/translations
          ${PROJECT_SOURCE_DIR}/gui ${PROJECT_SOURCE_DIR}/client ${PROJECT_SOURCE_DIR}/common
          ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/protocol)
set_tests_properties(test_translations_complete PROPERTIES TIMEOUT 300)
