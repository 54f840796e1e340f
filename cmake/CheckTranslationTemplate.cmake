# Runs lupdate over the application's sources and fails on any warning it prints.
# cmake -DLUPDATE=<lupdate> -DSOURCES=<list file> -DINCLUDE=<dir> -DOUTPUT=<scratch .ts> -P CheckTranslationTemplate.cmake
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${LUPDATE} -silent -no-obsolete -locations none -I ${INCLUDE} @${SOURCES} -ts ${OUTPUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 100)
file(REMOVE ${OUTPUT})
if(NOT result EQUAL 0 OR NOT "${output}${errors}" STREQUAL "")
  message(FATAL_ERROR "lupdate (exit ${result}) complained:\n${output}${errors}")
endif()
