# Compiles every program source for Windows in syntax-only mode with
# MinGW-w64's g++: the Windows file of the platform unit, the Windows headers
# it includes and every source as Windows sees it are checked here, where no
# Windows build can be made.
# The sources and each one's definitions and include folders come from the
# build's compile commands, so a file that is added or moves is checked as the
# build compiles it. Sources of the tests, benchmarks and fuzz targets, and
# files the build generates, are left out; the tests' system conditions
# (tests/system) are in, as they have a Windows file of their own. A source for Windows alone
# (<name>Windows.cpp beside <name>Unix.cpp, of which the build compiles one)
# is checked with its Unix sibling's definitions and include folders, in the
# sibling's place.
#
#   cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<src>
#         -DBINARY_DIR=<build> -DLIBRARY_HEADERS=<header;...> -DSCRATCH=<dir>
#         [-DONLY=<source, relative to src>] -P CheckWindowsSyntax.cmake
#
# ONLY: check that one source (the test suite runs one check per source, so
# each reports as it ends); a source the build does not compile is skipped.
#
# LIBRARY_HEADERS: headers of the libraries the program uses that sit among
# the host's system headers (FANN's and SQLite's in /usr/include). They are
# copied into SCRATCH, which is searched after everything else: the host's
# system folder itself cannot be searched, its C library headers would take
# the place of the Windows ones.
#
# Fails on any compile error; prints "cannot check:" (ctest: skipped) where
# there is no MinGW-w64 g++ or the build has no GCC-style compile commands.
cmake_minimum_required(VERSION 3.25)

find_program(MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
if(NOT MINGW_CXX)
  message("cannot check: no MinGW-w64 g++ (x86_64-w64-mingw32-g++); scripts/setup test installs it")
  return()
endif()
if(NOT EXISTS "${COMPILE_COMMANDS}")
  message("cannot check: no compile commands at ${COMPILE_COMMANDS} (a Ninja or Makefile build writes them)")
  return()
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/include")
list(REMOVE_ITEM LIBRARY_HEADERS "")
if(LIBRARY_HEADERS)
  file(COPY ${LIBRARY_HEADERS} DESTINATION "${SCRATCH}/include")
endif()

# What Qt's own Windows build gives every target (Qt6::Platform): the wide
# forms of the Windows API, as with MSVC.
set(windows_definitions -DUNICODE -D_UNICODE -DWIN32 -DWIN64)

file(READ "${COMPILE_COMMANDS}" json)
string(JSON count LENGTH "${json}")
cmake_path(SET source_root NORMALIZE "${SOURCE_DIR}/")
cmake_path(SET binary_root NORMALIZE "${BINARY_DIR}/")

set(jobs "")
set(seen "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(JSON directory GET "${json}" ${i} directory)
  string(JSON command GET "${json}" ${i} command)
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${directory}" NORMALIZE)
  cmake_path(IS_PREFIX binary_root "${file}" generated)
  cmake_path(IS_PREFIX source_root "${file}" ours)
  if(generated OR NOT ours)
    continue()
  endif()
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${source_root}" OUTPUT_VARIABLE relative)
  if(relative MATCHES "^(tests|bench|fuzz)/" AND NOT relative MATCHES "^tests/system/")
    continue()
  endif()
  # Two steps: the match's group is read after the match, not in the same if().
  if(relative MATCHES "^(.*)Unix\\.cpp$")
    set(windows_sibling "${CMAKE_MATCH_1}Windows.cpp")
    if(EXISTS "${source_root}${windows_sibling}")
      set(relative "${windows_sibling}")
      set(file "${source_root}${relative}")
    endif()
  endif()
  if(ONLY AND NOT relative STREQUAL ONLY)
    continue()
  endif()

  # The definitions, include folders and language standard of this file's
  # compile; everything else (sanitizers, debug info, output) is the host's.
  separate_arguments(words UNIX_COMMAND "${command}")
  list(GET words 0 host_compiler)
  if(host_compiler MATCHES "(^|[/\\\\])(cl|clang-cl)(\\.exe)?$")
    message("cannot check: the build's compile commands are MSVC's, not GCC-style")
    return()
  endif()
  set(flags "")
  set(take_next FALSE)
  foreach(word IN LISTS words)
    if(take_next)
      list(APPEND flags "${word}")
      set(take_next FALSE)
    elseif(word MATCHES "^(-D|-I|-isystem|-iquote|-include)$")
      list(APPEND flags "${word}")
      set(take_next TRUE)
    elseif(word MATCHES "^(-D|-U|-I|-isystem|-iquote|-std=)")
      list(APPEND flags "${word}")
    endif()
  endforeach()
  if(file MATCHES "\\.c$")
    set(compiler "${MINGW_CC}")
  else()
    set(compiler "${MINGW_CXX}")
  endif()
  # A source built twice with the same flags (the same file in two
  # targets) is checked once.
  string(SHA1 key "${compiler};${file};${flags}")
  if(key IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${key}")
  list(APPEND jobs "${relative}")
  list(LENGTH jobs n)
  set(job${n}_name "${relative}")
  set(job${n}_command "${compiler}" -fsyntax-only -Wall -Wextra ${windows_definitions} ${flags}
      -idirafter "${SCRATCH}/include" "${file}")
endforeach()

list(LENGTH jobs total)
if(total EQUAL 0 AND ONLY)
  message("cannot check: ${ONLY} is not compiled by this build")
  return()
elseif(total EQUAL 0)
  message(FATAL_ERROR "no program source found in ${COMPILE_COMMANDS}")
endif()

set(failed "")
foreach(n RANGE 1 ${total})
  execute_process(COMMAND ${job${n}_command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    list(APPEND failed "${job${n}_name}")
    message("---- ${job${n}_name}: failed for Windows\n${out}")
  elseif(out)
    message("---- ${job${n}_name}: warnings for Windows\n${out}")
  endif()
endforeach()

list(LENGTH failed nfailed)
message("${total} sources checked for Windows with ${MINGW_CXX}; ${nfailed} failed")
if(nfailed GREATER 0)
  list(JOIN failed ", " names)
  message(FATAL_ERROR "does not compile for Windows: ${names}")
endif()
