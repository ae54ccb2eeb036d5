# Fails when a program holds the folder it was built in as text it could use
# as a path: a program must never look for code there, since on the machine
# that runs it that folder may belong to anyone.
#
#   cmake -DBINARY=<program> -DFORBIDDEN=<build folder> -DSCRATCH=<folder>
#         [-DSTRIP=<strip>] -P CheckNoBuildPath.cmake
#
# Debug information names the build folder by nature, so it is stripped from
# a copy first (STRIP, GNU or Apple; without one the file is read as is, as
# for MSVC, whose debug information lives apart). Then the folder must not
# occur at all in UTF-16 (Qt's string literals), nor in ASCII other than as
# the name of a compiled source file, which sanitizers and Qt's debug asserts
# keep for their messages.
cmake_minimum_required(VERSION 3.25)

foreach(var BINARY FORBIDDEN SCRATCH)
  if(NOT ${var})
    message(FATAL_ERROR "CheckNoBuildPath: ${var} is not set")
  endif()
endforeach()
if(NOT FORBIDDEN MATCHES "^[ -~]+$")
  # The UTF-16 form below is made byte by byte, which only ASCII allows.
  message("cannot check: the build folder ${FORBIDDEN} is not plain ASCII")
  return()
endif()

get_filename_component(name "${BINARY}" NAME)
set(copy "${SCRATCH}/${name}.nodebug")
file(MAKE_DIRECTORY "${SCRATCH}")
if(STRIP)
  execute_process(COMMAND "${STRIP}" -S -o "${copy}" "${BINARY}"
    RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "CheckNoBuildPath: ${STRIP} failed on ${BINARY}: ${error}")
  endif()
else()
  file(COPY_FILE "${BINARY}" "${copy}")
endif()

set(found "")

# UTF-16LE: every ASCII byte followed by a zero byte.
file(READ "${copy}" content HEX)
string(HEX "${FORBIDDEN}" ascii)
string(REGEX REPLACE "(..)" "\\100" utf16 "${ascii}")
string(TOLOWER "${utf16}" utf16)
string(FIND "${content}" "${utf16}" at)
if(NOT at EQUAL -1)
  math(EXPR at "${at} / 2")
  list(APPEND found "UTF-16 text \"${FORBIDDEN}...\" at byte ${at}")
endif()
unset(content)

# ASCII strings, as `strings` lists them.
string(REGEX REPLACE "([][+.*?()^$|\\\\{}])" "\\\\\\1" pattern "${FORBIDDEN}")
file(STRINGS "${copy}" lines REGEX "${pattern}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^${pattern}/[^ ]*\\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$")
    list(APPEND found "ASCII text \"${line}\"")
  endif()
endforeach()

file(REMOVE "${copy}")
if(found)
  list(JOIN found "\n  " list)
  message(FATAL_ERROR "${BINARY} names its build folder ${FORBIDDEN}:\n  ${list}")
endif()
message("${name}: no trace of ${FORBIDDEN} outside its debug information")
