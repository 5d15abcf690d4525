# Build time. Most of the build's CPU goes into parsing the same heavy
# headers (the JSON library, GoogleTest, cpp-httplib) once per source file
# and into linking several dozen test programs that carry debug information.
#
#   SONDREL_UNITY   compiles each target's sources in batches of
#                   SONDREL_UNITY_BATCH files, so a batch parses the shared
#                   headers once. A file whose file-local names would clash
#                   with a neighbour's opts out with SKIP_UNITY_BUILD_INCLUSION.
#   SONDREL_LINKER  the linker: mold where it is installed, else the
#                   compiler's default.
#   ccache          used as the compiler launcher when it is installed,
#                   unless SONDREL_CCACHE is OFF.
#   SONDREL_DEBUG_INFO
#                   "full" (-g) or "lines" (-g1: file and line of every
#                   frame, enough for sanitizer reports and backtraces, in
#                   a third less compile time); CI builds its trees with
#                   lines.
#
# Precompiled headers were measured too: with unity batches they saved
# less compile time than reading the large precompiled files cost.
option(SONDREL_UNITY "Compile sources in unity batches" ON)
set(SONDREL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
if(SONDREL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SONDREL_UNITY_BATCH})
endif()

find_program(SONDREL_MOLD mold)
if(SONDREL_MOLD)
  set(SONDREL_LINKER_DEFAULT mold)
else()
  set(SONDREL_LINKER_DEFAULT default)
endif()
set(SONDREL_LINKER ${SONDREL_LINKER_DEFAULT} CACHE STRING "Linker: mold, lld or default")
if(NOT SONDREL_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${SONDREL_LINKER})
endif()

option(SONDREL_CCACHE "Use ccache when it is installed" ON)
find_program(SONDREL_CCACHE_PROGRAM ccache)
if(SONDREL_CCACHE AND SONDREL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${SONDREL_CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${SONDREL_CCACHE_PROGRAM})
endif()

set(SONDREL_DEBUG_INFO full CACHE STRING "Debug information: full or lines")
set_property(CACHE SONDREL_DEBUG_INFO PROPERTY STRINGS full lines)
if(SONDREL_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
elseif(NOT SONDREL_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "SONDREL_DEBUG_INFO must be full or lines, not ${SONDREL_DEBUG_INFO}")
endif()
