# Runs one libFuzzer target for a fixed number of inputs from its committed seeds, with a fixed
# seed so a failure repeats. What it finds goes to a fresh folder in the build tree, never into
# the committed corpus; a crashing input is written there too, and the test fails.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/found")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -print_final_stats=1 "-artifact_prefix=${WORK}/"
          "${WORK}/found" "${CORPUS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the input that made it fail is in ${WORK}/")
endif()
