# Runs one kxsql session (--echo) against a fresh database file and compares
# its standard output and standard error, merged, followed by "[exit N]",
# with the expected file.
#
#   cmake -DKXSQL=<kxsql> -DDRIVER=<driver file> -DSCRIPT=<name.sql>
#         -DEXPECTED=<name.out> -DWORK_DIR=<folder> [-DLAUNCHER=<command>]
#         -P run_golden.cmake
#
# LAUNCHER, when not empty, is the command line (an emulator) that starts kxsql.
#
# Header lines of the script:
#   -- kxsql: ARGS        extra kxsql arguments; @DB@ stands for the database file
#   -- env: NAME=VALUE    environment of the session
# Without -s or -n in ARGS the session uses the default connection, whose
# database SQLRT_DEFAULT_DB names.  With KX_GOLDEN_UPDATE set in the
# environment the expected file is rewritten instead.
cmake_minimum_required(VERSION 3.25)

foreach(required KXSQL DRIVER SCRIPT EXPECTED WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_golden.cmake: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(database "${WORK_DIR}/golden.db")

separate_arguments(launcher UNIX_COMMAND "${LAUNCHER}")
set(extra_args)
set(session_env)
file(STRINGS "${SCRIPT}" header_lines REGEX "^-- (kxsql|env): ")
foreach(line IN LISTS header_lines)
  if(line MATCHES "^-- kxsql: (.*)$")
    string(REPLACE "@DB@" "${database}" args "${CMAKE_MATCH_1}")
    separate_arguments(args UNIX_COMMAND "${args}")
    list(APPEND extra_args ${args})
  elseif(line MATCHES "^-- env: (.*)$")
    list(APPEND session_env "${CMAKE_MATCH_1}")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=KYTSQLDATEFORMAT --unset=KYTSQLOLDERROR
          "SQLRT_DEFAULT_DB=${database}" ${session_env}
          ${launcher} "${KXSQL}" --echo -d "${DRIVER}" ${extra_args} "${SCRIPT}"
  WORKING_DIRECTORY "${WORK_DIR}"
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  RESULT_VARIABLE status)
string(APPEND output "[exit ${status}]\n")
file(WRITE "${WORK_DIR}/actual.out" "${output}")

if(DEFINED ENV{KX_GOLDEN_UPDATE})
  file(WRITE "${EXPECTED}" "${output}")
  message(STATUS "rewrote ${EXPECTED}")
  return()
endif()

if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "no expected output ${EXPECTED}; the session gave:\n${output}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT output STREQUAL expected)
  execute_process(COMMAND diff -u "${EXPECTED}" "${WORK_DIR}/actual.out" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "kxsql output differs from ${EXPECTED} (- expected, + actual):\n${difference}")
endif()
