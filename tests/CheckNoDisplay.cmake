# Starts the program with no display named, then with one nobody serves: each
# time it must end with status 1 (not Qt's abort) and give the advice the
# README gives.
#   cmake -DBINARY=tavo -P CheckNoDisplay.cmake
foreach(display "" ":4711")
  if(display STREQUAL "")
    set(env --unset=DISPLAY)
  else()
    set(env DISPLAY=${display})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM ${env} ${BINARY}
    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
  foreach(expected "xvfb-run -a ${BINARY}"
                   "表示先（ディスプレイ）がありません。")
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "DISPLAY='${display}': no line '${expected}' in:\n${err}")
    endif()
  endforeach()
  if(NOT status STREQUAL "1")
    message(FATAL_ERROR "DISPLAY='${display}': status '${status}', not 1:\n${err}")
  endif()
endforeach()
