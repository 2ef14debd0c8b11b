# The duplicate-symbol check: scripts/check-symbols reads every static library of the build with
# nm and fails when two of them define the same symbol, so that no program gets one of two
# definitions at the linker's choice. Its own test plants a duplicate in two scratch libraries.
#
# Call vix_symbol_tests() once, at the end of the top-level CMakeLists.txt, after every module
# has been added (it uses the target list of cmake/VixLayering.cmake).

function(vix_symbol_tests)
  if(NOT VIX_TESTS)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  vix_layering_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(libraries "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libraries $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  add_test(NAME symbols COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-symbols
    --nm ${CMAKE_NM} ${libraries})
  add_test(NAME symbols_finds_planted_duplicates COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_SOURCE_DIR}/scripts/check-symbols --planted --cxx ${CMAKE_CXX_COMPILER} --nm ${CMAKE_NM})
  set_tests_properties(symbols symbols_finds_planted_duplicates PROPERTIES LABELS unit TIMEOUT 300)
endfunction()
