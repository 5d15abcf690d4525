# Compiles one locale from the C library's locale sources into a folder of
# the build tree, for tests that must run under a given locale on a machine
# that has none installed. A failure (no sources, no localedef) is only
# reported: the tests that need the locale skip without it.
#
#   cmake -DLOCALEDEF=... -DINPUT=de_DE -DCHARMAP=UTF-8 -DOUT=<dir>/de_DE.UTF-8
#         -DSTAMP=... -P compile_test_locale.cmake
get_filename_component(parent "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
execute_process(
  COMMAND "${LOCALEDEF}" -i "${INPUT}" -f "${CHARMAP}" "${OUT}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
# localedef ends with 1 over mere warnings in the sources, so the judge is
# whether the numeric category was written.
if(NOT EXISTS "${OUT}/LC_NUMERIC")
  message(WARNING "The test locale ${INPUT}.${CHARMAP} could not be compiled (${result}): ${output}")
endif()
file(TOUCH "${STAMP}")
