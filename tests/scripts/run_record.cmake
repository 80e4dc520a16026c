# Records a script's session and replays the recording: cmake -DPROGRAM=... -DSCRIPT=...
# -DWORKDIR=... -P run_record.cmake. The script runs with --record and a `dump` added at its end;
# the recording runs with the same `dump` added; both must print the same state. A recording
# that cannot be written is an error before anything runs (exit code 2).
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(name ${SCRIPT} NAME_WE)
file(READ ${SCRIPT} text)
file(WRITE ${WORKDIR}/${name}.script "${text}\ndump\n")
execute_process(COMMAND ${PROGRAM} --script ${name}.script --record ${name}.recorded WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE original ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc STREQUAL 0)
  message(FATAL_ERROR "${SCRIPT} with --record: exit code ${rc}\n${err}")
endif()
file(READ ${WORKDIR}/${name}.recorded recorded)
if(NOT recorded MATCHES "\n# The session ended: the script ran to its end.\n$")
  message(FATAL_ERROR "the recording does not end by saying how the session ended:\n${recorded}")
endif()
file(WRITE ${WORKDIR}/${name}.replay "${recorded}dump\n")
execute_process(COMMAND ${PROGRAM} --script ${name}.replay WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE replayed ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc STREQUAL 0)
  message(FATAL_ERROR "the recording of ${SCRIPT} does not replay: exit code ${rc}\n${err}\n${recorded}")
endif()
if(NOT replayed STREQUAL original)
  file(WRITE ${WORKDIR}/${name}.original.out "${original}")
  file(WRITE ${WORKDIR}/${name}.replayed.out "${replayed}")
  message(FATAL_ERROR "the replay of ${SCRIPT}'s recording ends in another state: see ${WORKDIR}/${name}.*.out")
endif()
execute_process(COMMAND ${PROGRAM} --headless --record ${WORKDIR}/no/such/folder/x.script
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc STREQUAL 2 OR NOT err MATCHES "cannot write the recording")
  message(FATAL_ERROR "an unwritable recording: exit code ${rc}, wanted 2\n${err}")
endif()
