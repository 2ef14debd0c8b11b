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
  add_test(NAME make_run_needs_a_desktop COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_SOURCE_DIR}/scripts/make-run-test --root ${CMAKE_SOURCE_DIR})
  set_tests_properties(make_run_needs_a_desktop PROPERTIES LABELS unit TIMEOUT 300)
  # Each starts sessions of its own, so neither needs the display that make test provides.
  add_test(NAME x11_session_waits_for_its_command COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_SOURCE_DIR}/scripts/session-test --session x11-session)
  set_tests_properties(x11_session_waits_for_its_command PROPERTIES LABELS x11 TIMEOUT 600)
  add_test(NAME wayland_session_waits_for_its_command COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_SOURCE_DIR}/scripts/session-test --session wayland-session --quick)
  set_tests_properties(wayland_session_waits_for_its_command PROPERTIES LABELS wayland TIMEOUT 600)
endfunction()
