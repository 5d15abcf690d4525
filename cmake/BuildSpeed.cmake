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

# Precompiled headers: one per tree for the libraries (the JSON library and
# the standard headers most files take) and one for the tests (GoogleTest and
# GoogleMock on top). Every target reuses one of them, so each is compiled
# once a tree; they are only a cache, and every file still includes what it
# uses.
option(SONDREL_PCH "Precompile the heavy headers" ON)
set(SONDREL_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <utility> <variant> <vector>)

# GTK's compile flags bring -pthread, which defines _REENTRANT, into the GUI
# targets, and a precompiled header is used only under the predefined macros
# it was made with: every target compiles with -pthread (with today's C
# library it changes nothing else).
if(SONDREL_PCH)
  add_compile_options(-pthread)
endif()

# sondrel_pch_target(NAME HEADERS ... LIBS ...): the target that compiles a
# precompiled header for others to reuse.
function(sondrel_pch_target name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT SONDREL_PCH)
    return()
  endif()
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// Compiles the precompiled header ${name}.\n")
  endif()
  add_library(${name} OBJECT ${anchor})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  # The same options as the targets that reuse it: -Wpedantic, for one,
  # changes the predefined macros, and a header compiled without it is
  # silently not used.
  sondrel_warnings(${name})
endfunction()

# sondrel_reuse_pch(TARGET PCH_TARGET)
# GCC passes over a header it cannot use with a warning only; here that is
# an error, so that a change of options cannot silently slow the build down.
function(sondrel_reuse_pch target pch)
  if(SONDREL_PCH)
    target_precompile_headers(${target} REUSE_FROM ${pch})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror=invalid-pch>)
  endif()
endfunction()
