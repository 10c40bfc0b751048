# Read by ctest (not by the configure): registers one entry per test suite of
# a GoogleTest program, running it as `<program> --gtest_filter=<suite>.*`.
# Every case still runs, and ctest still spreads the entries over the cores;
# what goes is a program start per case, which is what most cases cost (a
# test program maps some seventy shared libraries, and under the sanitizers
# starts far slower). Cases that share a process must pass in any order in
# one process already (the suites are run shuffled and repeated).
#
# The list of suites is written once per build of the program, beside it
# (<program>_suites.cmake), and read on every run.
#
#   vexel_gtest_suites(EXE <program> DIR <working dir> OUT <list file> CMAKE <cmake>
#                      LABELS <labels> ENVIRONMENT <env> [TIMEOUT <s per case>]
#                      [COSTS <entry>=<seconds>...])
function(vexel_gtest_suites)
  cmake_parse_arguments(A "" "EXE;DIR;OUT;TIMEOUT;CMAKE" "LABELS;ENVIRONMENT;COSTS" ${ARGN})
  get_filename_component(_program "${A_EXE}" NAME)
  execute_process(
    COMMAND "${A_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${A_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _err
    RESULT_VARIABLE _rc)
  # A program that cannot list its cases is an entry that fails (with the
  # reason), never a program whose cases quietly vanish from the run.
  set(_suites "")
  if(_rc EQUAL 0)
    string(REPLACE ";" "\\;" _out "${_out}")
    string(REPLACE "\n" ";" _lines "${_out}")
    set(_suite "")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^  ")
        # A case: DISABLED_ ones are not run by a filter without
        # --gtest_also_run_disabled_tests (they are children other cases
        # start), as before.
        string(STRIP "${_line}" _case)
        if(NOT _case MATCHES "^DISABLED_" AND NOT _suite MATCHES "^DISABLED_")
          math(EXPR _count_${_suite_id} "${_count_${_suite_id}} + 1")
        endif()
      elseif(_line MATCHES "^([^ #]+)\\.( *#.*)?$")
        set(_suite "${CMAKE_MATCH_1}")
        string(MAKE_C_IDENTIFIER "${_suite}" _suite_id)
        list(APPEND _suites "${_suite}")
        set(_count_${_suite_id} 0)
      endif()
    endforeach()
  endif()
  set(_script "")
  if(NOT _rc EQUAL 0 OR _suites STREQUAL "")
    string(REPLACE "\n" " " _why "${_rc} ${_err}")
    string(APPEND _script
      "add_test([==[${_program}_LIST_FAILED]==] [==[${A_CMAKE}]==] -E echo [==[${_program} --gtest_list_tests failed or listed nothing: ${_why}]==])\n"
      "set_tests_properties([==[${_program}_LIST_FAILED]==] PROPERTIES LABELS [==[${A_LABELS}]==] FAIL_REGULAR_EXPRESSION \".\")\n")
  endif()
  foreach(_suite IN LISTS _suites)
    string(MAKE_C_IDENTIFIER "${_suite}" _suite_id)
    set(_name "${_suite}.*")
    string(APPEND _script
      "add_test([==[${_name}]==] [==[${A_EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${A_DIR}]==]"
      " LABELS [==[${A_LABELS}]==] ENVIRONMENT [==[${A_ENVIRONMENT}]==]"
      # A filter that runs no case (a suite renamed since the listing) fails.
      " FAIL_REGULAR_EXPRESSION [==[\\[==========\\] 0 tests from 0 test suites ran]==]")
    if(_count_${_suite_id} EQUAL 0)
      string(APPEND _script " DISABLED TRUE")
    endif()
    foreach(_cost IN LISTS A_COSTS)
      if(_cost MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL _name)
        string(APPEND _script " COST ${CMAKE_MATCH_2}")
      endif()
    endforeach()
    if(A_TIMEOUT)
      # The program's time-out bounds each case, as when each was an entry.
      math(EXPR _timeout "${A_TIMEOUT} * ${_count_${_suite_id}}")
      if(_timeout GREATER 0)
        string(APPEND _script " TIMEOUT ${_timeout}")
      endif()
    endif()
    string(APPEND _script ")\n")
  endforeach()
  file(WRITE "${A_OUT}" "${_script}")
endfunction()
