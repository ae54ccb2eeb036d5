# Starts the program (it quits after its first paint), shows what it said and
# fails on a non-zero status, a sanitizer report or a Qt warning, critical or
# fatal message. Qt's messages carry their type through QT_MESSAGE_PATTERN
# "[qt-%{type}] %{message}" (set by the test), so a line that merely contains
# "error" is no failure.
#
#   cmake -DPROGRAM=<tavo> [-DSCRATCH=<folder>] [-DEMULATOR=<command>] -P RunStartup.cmake
#
# EMULATOR runs a program built for another system (Wine for Windows).
# With SCRATCH the program runs with that (emptied) folder as its temporary
# folder, which it must leave empty: its own runtime folder goes at the end,
# and one that an earlier run's forced end left is swept at the start.
#
# Not counted: the off-screen platform's notice that it has no window system
# to hand a window's size limits to (every fixed-size window gets it there,
# never on a desktop).
cmake_minimum_required(VERSION 3.25)

set(not_ours
  "[qt-warning] This plugin does not support propagateSizeHints()")

set(env "")
if(SCRATCH)
  file(REMOVE_RECURSE "${SCRATCH}")
  file(MAKE_DIRECTORY "${SCRATCH}")
  set(env ${CMAKE_COMMAND} -E env TMPDIR=${SCRATCH})
  # A runtime folder that a forced end of an earlier run left (its process,
  # a shell that has ended, is gone): the start sweeps it.
  execute_process(COMMAND sh -c "echo $$" OUTPUT_VARIABLE ended OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(MAKE_DIRECTORY "${SCRATCH}/tavo-runtime-${ended}-aB3dE9")
endif()
execute_process(COMMAND ${env} ${EMULATOR} "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")

set(failures "")
if(SCRATCH)
  file(GLOB left LIST_DIRECTORIES true "${SCRATCH}/*" "${SCRATCH}/.*")
  if(left)
    list(APPEND failures "left behind: ${left}")
  endif()
endif()
if(NOT status EQUAL 0)
  list(APPEND failures "exit status ${status}")
endif()
string(REPLACE ";" "," out "${out}")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[qt-(warning|critical|fatal)\\]" AND NOT line IN_LIST not_ours)
    list(APPEND failures "Qt said: ${line}")
  elseif(line MATCHES "ERROR: [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer|runtime error: ")
    list(APPEND failures "sanitizer: ${line}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the start-up was not clean:\n  ${text}")
endif()
