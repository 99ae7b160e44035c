# A scenario run with --screenshot in a (virtual) window: the scenario's times hold (fixed
# steps, as headless), the picture is saved at frame FRAMES when given, else at the end.
# Run with -DCV=<corventa> -DXVFB=<xvfb-run> -DSCENE=<scene> -DSCENARIO=<file> -DOUT=<dir>
# [-DFRAMES=N] -DEXPECT=<frame, or "end" for the scenario's last frame>
set(args --scene ${SCENE} --scenario ${SCENARIO} --screenshot ${OUT}/shot.png --report ${OUT}/report.json
         --data-dir ${OUT}/data)
if(DEFINED FRAMES)
  list(APPEND args --frames ${FRAMES})
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${XVFB} -a -s "-screen 0 1280x720x24" ${CV} ${args} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the run failed (exit ${rc})")
endif()
if(NOT EXISTS ${OUT}/shot.png)
  message(FATAL_ERROR "no screenshot at ${OUT}/shot.png")
endif()
file(READ ${OUT}/report.json report)
string(JSON passed GET "${report}" scenario)
string(JSON frame GET "${report}" screenshotFrame)
if(EXPECT STREQUAL "end")
  string(JSON EXPECT GET "${report}" frames)
endif()
if(NOT passed STREQUAL "passed" OR NOT frame EQUAL EXPECT)
  message(FATAL_ERROR "scenario \"${passed}\", picture at frame ${frame} (expected ${EXPECT})")
endif()
message(STATUS "scenario passed, picture at frame ${frame}")
