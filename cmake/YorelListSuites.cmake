# Run after a test program links (cmake -P): lists its GoogleTest suites and
# writes one CTest test per suite into OUT. A suite runs in one process, so
# the start-up of a sanitized program (relocation, sanitizer set-up, the leak
# scan at exit) is paid once a suite, not once a test case; the test main
# gives each test case a HOME and temporary folder of its own all the same.
#   EXE      the test program
#   OUT      the file to write
#   RUNNER   file holding set(runner ...): the command that runs the program
#   DIR      working folder of the tests
#   TIMEOUT  seconds per test case; a suite gets that per case, at most
#            half an hour
#   SERIAL   ON for RUN_SERIAL
#   ISOLATED the suites whose cases need a process each, comma-separated
#   COSTS    "name=seconds,...": the COST of the tests named (the longest,
#            which a tree with no timings yet then starts first)
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${DIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "listing the tests of ${EXE} failed (${status}):\n${errors}")
endif()
include("${RUNNER}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Suites whose cases share process-wide state (a core started once, a HOME
# read once, the log ring) keep a process per case.
string(REPLACE "," ";" isolated "${ISOLATED}")
string(REPLACE "," ";" costs "${COSTS}")
foreach(entry IN LISTS costs)
  if(entry MATCHES "^(.+)=([0-9]+)$")
    set("cost_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
  endif()
endforeach()
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  # A suite line: "Suite." or "Prefix/Suite/0.  # TypeParam = ..."; its
  # cases follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT DEFINED cases_${suite})
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
    list(APPEND names_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()
# add_test of one process running FILTER for at most SECONDS, as NAME.
macro(add_run name filter seconds)
  # The runner stops the program a little before CTest would, to clean up.
  math(EXPR own "${seconds} - 10")
  set(command "")
  set(next_is_timeout FALSE)
  foreach(arg IN LISTS runner)
    if(next_is_timeout)
      set(arg ${own})
      set(next_is_timeout FALSE)
    elseif(arg STREQUAL "--timeout")
      set(next_is_timeout TRUE)
    endif()
    string(APPEND command " [==[${arg}]==]")
  endforeach()
  string(APPEND content "add_test([=[${name}]=]${command} [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
  set(props "WORKING_DIRECTORY [==[${DIR}]==] TIMEOUT ${seconds}")
  if(SERIAL)
    string(APPEND props " RUN_SERIAL TRUE")
  endif()
  if(DEFINED "cost_${name}")
    string(APPEND props " COST ${cost_${name}}")
  endif()
  string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES ${props})\n")
endmacro()

set(content "")
foreach(suite IN LISTS suites)
  if(suite IN_LIST isolated)
    foreach(case IN LISTS names_${suite})
      add_run("${suite}.${case}" "${suite}.${case}" ${TIMEOUT})
    endforeach()
  else()
    math(EXPR timeout "${TIMEOUT} * ${cases_${suite}}")
    if(timeout GREATER 1800)
      set(timeout 1800)
    endif()
    add_run("${suite}" "${suite}.*" ${timeout})
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
