# vix_module(<target> [SHARED] [LINKS libs...] [TEST_LINKS libs...])
#
# One folder is one library: every *.cpp beside the CMakeLists.txt is a source,
# every tests/*.cpp goes into one GoogleTest executable <target>_tests, linked with the
# test tools (testing/).
# Test suites whose names end in Net, Gui, X11 or E2E get that ctest label,
# all others the label "unit".
set(VIX_ALL_LIBRARIES "" CACHE INTERNAL "")

function(vix_module name)
  cmake_parse_arguments(A "SHARED;NO_PREFIX_LIST" "" "LINKS;TEST_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(A_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
  if(NOT A_SHARED)
    set(VIX_ALL_LIBRARIES ${VIX_ALL_LIBRARIES} ${name} CACHE INTERNAL "")
  endif()
  vix_module_tests(${name} ${A_TEST_LINKS})
endfunction()

function(vix_module_tests name)
  if(NOT VIX_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARGN} vix_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    VIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VIX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(other "")
  foreach(label Net Gui X11 E2E)
    string(TOLOWER ${label} lower)
    # Tests on the one X server share its pointer, focus and screen: one at a time.
    set(lock "")
    if(label STREQUAL "X11")
      set(lock RESOURCE_LOCK x11_display)
    endif()
    gtest_discover_tests(${name}_tests TEST_FILTER "*${label}.*"
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${lower} TIMEOUT 120 ${lock})
    string(APPEND other ":*${label}.*")
  endforeach()
  # Tests of suites named *Wayland each run in a Wayland session of their own
  # (scripts/wayland-session); they are read from the sources, since discovering them would
  # need a session too. They share the screenshot portal's one file: one at a time.
  string(APPEND other ":*Wayland.*")
  foreach(test_source IN LISTS tests)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${test_source})
    file(STRINGS ${test_source} cases REGEX "^TEST(_F)?\\([A-Za-z0-9_]+Wayland, [A-Za-z0-9_]+\\)")
    foreach(case IN LISTS cases)
      string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+), ([A-Za-z0-9_]+)\\).*" "\\2.\\3" case "${case}")
      add_test(NAME ${case} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wayland-session $<TARGET_FILE:${name}_tests>
               --gtest_filter=${case})
      # The wlr portal on machines without a GPU needs the fixture of testing/wayland/;
      # suites named *RefusedCastWayland see it without, refusing every screen cast. A process
      # the test leaves behind holds the session ten seconds at most.
      if(case MATCHES "RefusedCastWayland\\.")
        set_tests_properties(${case} PROPERTIES ENVIRONMENT "VIX_WAYLAND_PORTAL_PRELOAD=;VIX_SESSION_WAIT=10")
      else()
        set_tests_properties(${case} PROPERTIES ENVIRONMENT
          "VIX_WAYLAND_PORTAL_PRELOAD=$<TARGET_FILE:vix_screencopy_shm_shim>;VIX_SESSION_WAIT=10")
      endif()
      set_tests_properties(${case} PROPERTIES LABELS wayland TIMEOUT 180 RESOURCE_LOCK wayland_screenshot)
    endforeach()
  endforeach()
  string(SUBSTRING "${other}" 1 -1 other)
  gtest_discover_tests(${name}_tests TEST_FILTER "-${other}"
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit TIMEOUT 120)
endfunction()

# vix_screenshot_program(<target> <source> [libs...])
#
# A renderer of `make screenshots`, which draws the real forms into PNG files for the
# documentation. Built with the tests (so that every change keeps it compiling); a build
# without tests makes it only when asked for by name, as `make screenshots` does.
function(vix_screenshot_program name source)
  if(VIX_TESTS)
    add_executable(${name} ${source})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
