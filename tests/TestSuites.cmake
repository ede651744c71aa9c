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
# OUTPUT (the CTest file written), RESOURCE_LOCK (may be empty), SANITIZE (a
# sanitizer build: ON).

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
# CTest starts the costliest tests first (COST; a fresh build has no timings of
# earlier runs to order by), so that no long suite starts last and runs alone
# at the end. COST is a suite's expected seconds: those measured for the long
# suites below (a whole-suite run on 2 cores; for a unit suite, the slower of
# the plain and the sanitizer build), otherwise a guess from its kind: a gui
# program starts an X server and the toolkit, a gl one its context.
set(_known_seconds
  app_gui_tests/LumaretWindowFirstLook=71 app_gui_tests/MainWindowFixture=53 foundation_heavy_tests/ImageFileLargest=47
  foundation_unit_tests/ImageFileCost=44 app_gui_tests/WizardFixture=42 app_gui_tests/MainWindowSizes/WindowTextsFixture=37
  app_gui_tests/LumaretProgram=28 GUI_publish_wx_gui_tests/PrintWindowFixture=24
  GUI_updates_wx_gui_tests/OffersWindowFixture=23 app_gui_tests/ColourMappingWindowFixture=22
  networking_net_tests/OVTUploaderCancel=17 app_gui_tests/WindowOpenFixture=16 app_gui_tests/HelpAddressesFixture=15
  GUI_help_wx_gui_tests/SimpleHTMLDisplayWindow=14 app_gui_tests/LumaretWindowStart=12
  GUI_updates_unit_tests/MicrodataReader=12 GUI_project_gl_tests/ImageProjectFirstLookGLTest=11
  app_gui_tests/LumaretWindowSize=11 foundation_unit_tests/ImageFileReader=10
  GUI_colouradjust_unit_tests/BasicColourAdjustHistory=29)
set(_start_seconds 0)
set(_tenths_per_test 1)
if(LABEL STREQUAL "gui")
  set(_start_seconds 5)
  set(_tenths_per_test 10)
elseif(LABEL STREQUAL "gl")
  set(_start_seconds 1)
  set(_tenths_per_test 4)
elseif(LABEL STREQUAL "net")
  set(_tenths_per_test 10)
elseif(LABEL STREQUAL "heavy")
  set(_start_seconds 30)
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
  set(_name "${NAME}/${_suite}")
  math(EXPR _cost "${_start_seconds} + (${_tenths_per_test} * ${_count} + 9) / 10")
  foreach(_entry IN LISTS _known_seconds)
    if(_entry MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL _name)
      set(_cost ${CMAKE_MATCH_2})
    endif()
  endforeach()
  string(APPEND _script
    "add_test([==[${_name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES LABELS ${LABEL} TIMEOUT ${_timeout} COST ${_cost}"
    " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
  if(RESOURCE_LOCK)
    string(APPEND _script " RESOURCE_LOCK ${RESOURCE_LOCK}")
  endif()
  if(SANITIZE)
    # The sanitizers' options travel with the tests, so a run by hand finds
    # what scripts/test finds: the decoder processes the tests start are
    # instrumented too, and a fault the sanitizer finds in one must end it by
    # a signal, as the fault itself does in a plain build.
    string(APPEND _script " ENVIRONMENT [==[ASAN_OPTIONS=detect_leaks=1:abort_on_error=1]==]")
  elseif(LABEL STREQUAL "gui" AND _suite MATCHES "HiDPI$")
    # A suite named ...HiDPI runs on a HiDPI screen: GTK scales every window
    # by 2 (and the test program's own X server has twice the pixels).
    string(APPEND _script " ENVIRONMENT [==[GDK_SCALE=2]==]")
  elseif(LABEL STREQUAL "gui" AND _suite MATCHES "LargeFonts$")
    # A suite named ...LargeFonts runs with the desktop's fonts half as
    # large again (a person's large-text setting).
    string(APPEND _script " ENVIRONMENT [==[GDK_DPI_SCALE=1.5]==]")
  elseif(LABEL STREQUAL "gui" AND _suite MATCHES "DarkTheme$")
    # A suite named ...DarkTheme runs under GTK's dark theme.
    string(APPEND _script " ENVIRONMENT [==[GTK_THEME=Adwaita:dark]==]")
  endif()
  string(APPEND _script ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${_script}")
