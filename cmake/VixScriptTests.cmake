# The tests of the scripts a newcomer walks through: the fuzz run of make test, make run
# without a desktop, and the X session's wait for what its command started.
function(vix_script_tests)
  if(NOT VIX_TESTS)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME fuzz_run_finds_planted_faults COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_SOURCE_DIR}/scripts/fuzz-run-test)
  set_tests_properties(fuzz_run_finds_planted_faults PROPERTIES LABELS unit TIMEOUT 900)
endfunction()
