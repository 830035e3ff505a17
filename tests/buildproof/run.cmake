# One step of the build proof, run with cmake -P:
#   STEP=configure  a fresh configuration of the proof project in TREE
#                   (DECLARES=ON adds the rule that declares the widgets)
#   STEP=build      builds TARGET in TREE
# EXPECT=pass or fail, and when failing, the output must hold MESSAGE.
if(STEP STREQUAL "configure")
  file(REMOVE_RECURSE ${TREE})
  set(extra "")
  if(DECLARES)
    set(extra -DPROOF_DECLARES_WIDGETS=ON)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -DBM_RULES_CMAKE=${RULES} ${extra}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
else()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} --target ${TARGET}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
if(EXPECT STREQUAL "pass")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "expected ${STEP} ${TARGET} to pass:\n${out}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "expected ${STEP} ${TARGET} to fail, but it passed:\n${out}")
  endif()
  string(FIND "${out}" "${MESSAGE}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${STEP} ${TARGET} failed, but without \"${MESSAGE}\":\n${out}")
  endif()
endif()
