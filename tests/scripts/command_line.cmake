# The program's command line, end to end: scripts that cannot be read (a device that never ends,
# a directory, a missing file), a script from a pipe, and --fail, which makes a service fail from
# the program's start, on every failure path of its start-up.
#   cmake -DPROGRAM=... -DWORKDIR=... -P command_line.cmake
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(WRITE ${WORKDIR}/frame.script "expect window \"Tarvel V 1.0\"\nexpect menu \"Tarvel V 1.0\": Heap | Window\n")
file(WRITE ${WORKDIR}/no_menu.script "expect window \"Tarvel V 1.0\"\nexpectnot menu \"Tarvel V 1.0\":\n")

set(failures 0)
# check(WANTED_EXIT_CODE FIRST_ERROR_LINE ARGUMENTS...): runs the program with the arguments;
# FIRST_ERROR_LINE is what standard error's first line must be ("" for nothing at all).
function(check want want_err)
  execute_process(COMMAND ${PROGRAM} ${ARGN} WORKING_DIRECTORY ${WORKDIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  string(REGEX REPLACE "\n.*" "" err_first "${err}")
  if(NOT rc STREQUAL want OR NOT err_first STREQUAL want_err)
    message(SEND_ERROR "tarvel ${ARGN}: exit code ${rc} (wanted ${want}), standard error:\n${err}\n"
                       "wanted as its first line:\n${want_err}")
  endif()
endfunction()

# Scripts that are not readable files are errors of the script: exit code 2, nothing runs.
check(2 "/dev/zero:1: the line is longer than 4096 characters" --script /dev/zero)
check(2 "${WORKDIR}: is a directory, not a script" --script ${WORKDIR})
check(2 "${WORKDIR}/missing.script: cannot read the script" --script ${WORKDIR}/missing.script)
# A script from a pipe, as the shell's process substitution gives it.
execute_process(COMMAND bash -c "\"$0\" --script <(cat \"$1\")" ${PROGRAM} ${WORKDIR}/frame.script
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc STREQUAL 0 OR NOT out MATCHES "== exit code 0\n$")
  message(SEND_ERROR "--script <(...): exit code ${rc}\n${out}\n${err}")
endif()

# Without a failure the session runs to its end.
check(0 "" --script frame.script)
# Each failure of the start-up ends WinMain at once with 0, before the script's first step.
set(ended "the program ended (exit code 0) before the script did")
foreach(service RegisterClass RegisterClass:2 CreateWindow CreateWindow:2 LoadAccelerators)
  check(1 "${ended}" --fail ${service} --script frame.script)
endforeach()
# Headless without a script, the program's own exit code: 0, not the "input ended" 3.
check(0 "" --headless --fail registerclass:1)
# The frame's menu cannot be loaded: the program runs without a menu bar.
check(0 "" --fail LoadMenu --script no_menu.script)
# The instance's local heap cannot be made: the loader says so.
check(1 "${PROGRAM}: not enough memory to start Tarvel" --fail LocalInit --script frame.script)
# --fail is repeatable; failures of services the start-up does not call change nothing there.
check(1 "${ended}" --fail LocalReAlloc:5 --fail=CreateWindow:2 --script frame.script)
check(0 "" --fail GlobalFree --fail LocalAlloc:1000 --script frame.script)
# A service or a call number the system does not know is an error of the command line.
check(2 "${PROGRAM}: --fail wants a number from 1 to 1000000, not \"0\"" --fail GlobalAlloc:0)
check(2 "${PROGRAM}: --fail needs SERVICE[:N]" --fail)
execute_process(COMMAND ${PROGRAM} --fail Nothing RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc STREQUAL 2 OR NOT err MATCHES "--fail wants one of GlobalAlloc, .*, not \"Nothing\"")
  message(SEND_ERROR "--fail Nothing: exit code ${rc}\n${err}")
endif()
