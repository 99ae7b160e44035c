# Runs every example of the step language in app/scenario.h, in order, as one scenario, so the
# documentation cannot drift from the runner. Example lines are comment lines indented by five
# spaces that hold one step.
file(STRINGS ${HEADER} lines)
set(steps "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^//     ({.*})$")
    if(count GREATER 0)
      string(APPEND steps ",\n")
    endif()
    string(APPEND steps "  ${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count LESS 10)
  message(FATAL_ERROR "${HEADER}: found only ${count} example step(s)")
endif()
# One example at least of every step kind and every kind of check.
foreach(key frames wait wait_real timescale set call args expect until dump activate deactivate move
        press release click drag axis button equals near tolerance greater less contains matches
        length of exists active position rotation local text visible fill interactable count component
        log level regex absent timeout widget offset)
  if(NOT steps MATCHES "\"${key}\":")
    message(FATAL_ERROR "${HEADER}: the step language has no example with \"${key}\"")
  endif()
endforeach()
file(WRITE ${OUT} "[\n${steps}\n]\n")
execute_process(COMMAND ${CV} --headless --scene ${SCENE} --scenario ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the step language's examples (${OUT}) failed: exit code ${rc}")
endif()
message(STATUS "${count} example step(s) passed")
