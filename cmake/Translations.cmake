# The translation template: every user-facing text of the application, extracted from the sources by
# lupdate into <build>/translations/duvazuda.ts whenever a source changes. Translators copy it to
# translations/duvazuda_<language>.ts; each such file is compiled to a .qm, embedded under
# :/i18n and loaded at start-up for the user's language.

find_package(Qt6 6.4 REQUIRED COMPONENTS LinguistTools)

set(duvazuda_translated_targets duvazuda_core duvazuda_ui duvazuda)
set(duvazuda_translated_sources "")
foreach(target ${duvazuda_translated_targets})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(source MATCHES "\\.(cpp|h)$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      list(APPEND duvazuda_translated_sources ${source})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES duvazuda_translated_sources)
list(SORT duvazuda_translated_sources)

set(DUVAZUDA_TRANSLATION_TEMPLATE ${CMAKE_BINARY_DIR}/translations/duvazuda.ts)
set(duvazuda_lupdate_list ${CMAKE_BINARY_DIR}/translations/sources.lst)
list(JOIN duvazuda_translated_sources "\n" duvazuda_lupdate_lines)
file(CONFIGURE OUTPUT ${duvazuda_lupdate_list} CONTENT "${duvazuda_lupdate_lines}\n")

# lupdate merges into an existing file; the template is made afresh each time so that it holds exactly
# what the sources say today.
add_custom_command(
  OUTPUT ${DUVAZUDA_TRANSLATION_TEMPLATE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DUVAZUDA_TRANSLATION_TEMPLATE}
  COMMAND $<TARGET_FILE:Qt6::lupdate> -silent -no-obsolete -locations relative -source-language en
          -I ${PROJECT_SOURCE_DIR}/src
          @${duvazuda_lupdate_list} -ts ${DUVAZUDA_TRANSLATION_TEMPLATE}
  DEPENDS ${duvazuda_translated_sources} ${duvazuda_lupdate_list}
  COMMENT "Extracting the translation template"
  VERBATIM)
add_custom_target(duvazuda_translation_template ALL DEPENDS ${DUVAZUDA_TRANSLATION_TEMPLATE})

# Translations kept in the repository go into the application: name each translations/duvazuda_<language>.ts
# here.
set(duvazuda_ts_files)
list(TRANSFORM duvazuda_ts_files PREPEND ${PROJECT_SOURCE_DIR}/translations/)
if(duvazuda_ts_files)
  qt_add_translations(duvazuda_ui TS_FILES ${duvazuda_ts_files} RESOURCE_PREFIX /i18n)
endif()

# lupdate's complaints (a tr() it cannot attribute to a class, an unknown qualifier) mean texts that are
# missing from the template or looked up under the wrong context.
if(DUVAZUDA_BUILD_TESTS)
  add_test(NAME translation_template_extracts_cleanly
           COMMAND ${CMAKE_COMMAND} -DLUPDATE=$<TARGET_FILE:Qt6::lupdate> -DSOURCES=${duvazuda_lupdate_list}
                   -DINCLUDE=${PROJECT_SOURCE_DIR}/src -DOUTPUT=${CMAKE_BINARY_DIR}/translations/check.ts
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckTranslationTemplate.cmake)
  set_tests_properties(translation_template_extracts_cleanly PROPERTIES TIMEOUT 120 LABELS ui)
endif()
