# Writes one gzip-compressed man page from a built executable's own --help and --version, so the
# page lists exactly the options the program has:
#   cmake -DPROGRAM=EXE -DINCLUDE=FILE.h2m [-DSHARED=FILE.h2m] -DSECTION=6 -DOUTPUT=NAME.6.gz
#         -DHELP2MAN=help2man -DGZIP=gzip [-DDATE_FILE=FILE] -P help2man.cmake
# SHARED holds the sections that several pages have in common; they follow INCLUDE's. DATE_FILE
# holds the page's date as seconds since 1970 (SOURCE_DATE_EPOCH), or nothing for today.
# Without a [NAME] section in the include file, the name line comes from the first line of
# --help ("name: what it is.").
cmake_minimum_required(VERSION 3.25)
foreach(var PROGRAM INCLUDE SECTION OUTPUT HELP2MAN GZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "help2man.cmake: ${var} not given")
  endif()
endforeach()

set(args --no-info --section=${SECTION} --include=${INCLUDE})
if(DEFINED SHARED)
  list(APPEND args --include=${SHARED})
endif()
file(STRINGS ${INCLUDE} include_lines)
if(NOT "[NAME]" IN_LIST include_lines)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT help MATCHES "^([^:\n]+): ([^\n]+)\\.\n")
    message(FATAL_ERROR "${PROGRAM} --help: no first line 'name: what it is.' (status ${status})")
  endif()
  list(APPEND args "--name=${CMAKE_MATCH_2}")
endif()

if(DEFINED DATE_FILE)
  file(STRINGS ${DATE_FILE} date LIMIT_COUNT 1)
  if(date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${date})
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
endif()

get_filename_component(page ${OUTPUT} NAME_WLE)
set(plain ${OUTPUT}.tmp/${page})
file(MAKE_DIRECTORY ${OUTPUT}.tmp)
execute_process(COMMAND ${HELP2MAN} ${args} --output=${plain} ${PROGRAM} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
# -n: no name or time stamp in the header, so the same page gives the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -c ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip failed for ${plain}")
endif()
file(REMOVE_RECURSE ${OUTPUT}.tmp)
