# Run by CTest (through the include file lumaret_test_program writes): lists
# the tests of one GoogleTest program and makes one CTest test of each test
# suite (a fixture, or one instantiation of a parameterised one), which runs
# the suite's tests in one process with --gtest_filter=Suite.*.
#
# One process per suite instead of one per test: a gui suite starts its X
# server and toolkit once, a gl suite makes its context once, a program under
# the sanitizers pays their start and leak check once per suite. The tests of
# a suite must therefore leave nothing behind that the next one leans on, and
# a failure still names its test in the program's output ("[  FAILED  ]").
#
# Variables: PROGRAM, NAME (the program's name), LABEL, WORKING_DIRECTORY,
# OUTPUT (the CTest file written), RESOURCE_LOCK (may be empty).

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${PROGRAM} failed (${_result}):\n${_listing}\n${_errors}")
endif()

# Seconds one test may take on a heavily loaded machine, by kind; a suite gets
# a fixed start plus that much per test.
set(_per_test 30)
if(LABEL STREQUAL "gui" OR LABEL STREQUAL "heavy")
  set(_per_test 90)
endif()
# How long a test of each kind usually takes, relative to each other: CTest
# starts the costliest suites first so that a long one does not start last.
set(_weight 1)
if(LABEL STREQUAL "gui")
  set(_weight 8)
elseif(LABEL STREQUAL "gl" OR LABEL STREQUAL "heavy")
  set(_weight 3)
endif()

string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites)
unset(_suite)
foreach(_line IN LISTS _lines)
  # A suite line starts in the first column: "Suite." or "Suite.  # TypeParam = ...".
  if(_line MATCHES "^([^ #][^ ]*)\\.")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    set(_count_${_suite} 0)
  elseif(_line MATCHES "^  [^ ]" AND DEFINED _suite)
    math(EXPR _count_${_suite} "${_count_${_suite}} + 1")
  endif()
endforeach()

set(_script "")
foreach(_suite IN LISTS _suites)
  set(_count ${_count_${_suite}})
  math(EXPR _timeout "300 + ${_per_test} * ${_count}")
  math(EXPR _cost "${_weight} * ${_count}")
  set(_name "${NAME}/${_suite}")
  string(APPEND _script
    "add_test([==[${_name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES LABELS ${LABEL} TIMEOUT ${_timeout} COST ${_cost}"
    " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
  if(RESOURCE_LOCK)
    string(APPEND _script " RESOURCE_LOCK ${RESOURCE_LOCK}")
  endif()
  string(APPEND _script ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${_script}")
