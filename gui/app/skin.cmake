# The program's look and languages, beside the programs of this folder: the skin
# (pictures rendered from our SVG sources at build time, and the style sheets) in
# skins/default/, and the compiled translations. Also the version text and the
# start-up units that load them.
find_package(Qt5 5.15 REQUIRED COMPONENTS Svg)
find_program(QUOREL_LRELEASE NAMES lrelease lrelease-qt5 REQUIRED)

# The folder of the client's executables; skin and translations lie in it.
set(QUOREL_PROGRAM_DIR ${CMAKE_CURRENT_BINARY_DIR} CACHE INTERNAL "Folder of the client's programs")
set(_skin_src ${PROJECT_SOURCE_DIR}/resources/skin)
set(_skin_out ${QUOREL_PROGRAM_DIR}/skins/default)

add_executable(quorel-skin-render ${CMAKE_CURRENT_LIST_DIR}/SkinRenderMain.cpp)
target_link_libraries(quorel-skin-render PRIVATE Qt5::Gui Qt5::Svg)

file(GLOB _skin_inputs CONFIGURE_DEPENDS ${_skin_src}/svg/*.svg ${_skin_src}/styles/*.css)
add_custom_command(OUTPUT ${_skin_out}/skin.stamp
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:quorel-skin-render> ${_skin_src} ${_skin_out}
  DEPENDS quorel-skin-render ${_skin_src}/skin.txt ${_skin_inputs}
  COMMENT "Rendering the skin"
  VERBATIM)
add_custom_target(quorel-skin ALL DEPENDS ${_skin_out}/skin.stamp)

set(_qm_files)
foreach(lang de ru ua)
  set(_ts ${PROJECT_SOURCE_DIR}/resources/translations/quorelsecurity.client.gui_${lang}.ts)
  set(_qm ${QUOREL_PROGRAM_DIR}/quorelsecurity.client.gui_${lang}.qm)
  add_custom_command(OUTPUT ${_qm}
    COMMAND ${QUOREL_LRELEASE} -silent ${_ts} -qm ${_qm}
    DEPENDS ${_ts}
    COMMENT "Compiling translation ${lang}"
    VERBATIM)
  list(APPEND _qm_files ${_qm})
endforeach()
add_custom_target(quorel-translations ALL DEPENDS ${_qm_files})

configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/QuorelVersion.h @ONLY)

# Start-up resources of the windowed programs: skin paths, style sheets, tile
# pictures, queued-signal types, translation files, the splash, and the helpers
# that show outside text as it stands.
add_library(appskin STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConversionsWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlainText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlainText.h
  ${CMAKE_CURRENT_LIST_DIR}/SkinPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinPaths.h
  ${CMAKE_CURRENT_LIST_DIR}/Translations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Translations.h
  ${CMAKE_CURRENT_LIST_DIR}/ProgressSplashScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressSplashScreen.h)
set_target_properties(appskin PROPERTIES AUTOMOC ON)
target_include_directories(appskin PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(appskin PUBLIC common Qt5::Widgets)
add_dependencies(appskin quorel-skin quorel-translations)
