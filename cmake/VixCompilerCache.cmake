# The compiler cache: ccache launches every compile of every tree (tests, fuzzing, release) when
# it is on the machine, and a build without it works the same. Paths below the source tree are
# hashed relative to it and the working folder is left out, so a second clone on the same
# machine (a CI run after a session's builds) finds the objects the first one left.
# VIX_CCACHE=OFF builds without it.
option(VIX_CCACHE "Launch the compiler through ccache when it is installed" ON)
if(VIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VIX_CCACHE_PROGRAM ccache)
  if(VIX_CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${VIX_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()
