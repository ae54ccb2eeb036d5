# Starts the program with no display named, then with one nobody serves: each
# time it must end with status 1 (not Qt's abort) and give the advice the
# README gives. Then with a window system Qt has no plugin for. None of the
# failed starts may leave anything in the temporary folder (the program makes
# a runtime folder of its own there when none is set).
#   cmake -DBINARY=tavo -DSCRATCH=<empty folder to use as TMPDIR> -P CheckNoDisplay.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

function(check_nothing_left case)
  file(GLOB left LIST_DIRECTORIES true "${SCRATCH}/*" "${SCRATCH}/.*")
  if(left)
    message(FATAL_ERROR "${case}: the failed start left behind: ${left}")
  endif()
endfunction()

foreach(display "" ":4711")
  if(display STREQUAL "")
    set(env --unset=DISPLAY)
  else()
    set(env DISPLAY=${display})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM --unset=XDG_RUNTIME_DIR
            TMPDIR=${SCRATCH} ${env} ${BINARY}
    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
  foreach(expected "xvfb-run -a ${BINARY}"
                   "表示先(ﾃﾞｨｽﾌﾟﾚｲ)がありません｡")
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "DISPLAY='${display}': no line '${expected}' in:\n${err}")
    endif()
  endforeach()
  if(NOT status STREQUAL "1")
    message(FATAL_ERROR "DISPLAY='${display}': status '${status}', not 1:\n${err}")
  endif()
  check_nothing_left("DISPLAY='${display}'")
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=XDG_RUNTIME_DIR TMPDIR=${SCRATCH}
          QT_QPA_PLATFORM=no-such-window-system ${BINARY}
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
if(status EQUAL 0)
  message(FATAL_ERROR "QT_QPA_PLATFORM=no-such-window-system: the program started:\n${err}")
endif()
check_nothing_left("QT_QPA_PLATFORM=no-such-window-system")
