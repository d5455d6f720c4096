# cmake -DSUITEHOST=<tool> -DBROKEN=<library> -DFAULTS=<dir> -DCVPITCH=<library> -DWORK_DIR=<dir>
#       -P suitehost_validate.cmake
# The validator fails a library with deliberate faults, each check with its
# reason, exits 1, replays a seed exactly and writes a JUnit report; a library
# that crashes or hangs is reported as such and the next one goes on, with the
# seed line first and the closing line last even through a pipe.
function(validate status_variable output_variable)
  execute_process(COMMAND "${SUITEHOST}" validate ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  set(${status_variable} "${status}" PARENT_SCOPE)
  set(${output_variable} "${output}${errors}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}")
validate(status output "${BROKEN}" --seed 7 --junit "${WORK_DIR}/broken.xml")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1\n${output}")
endif()
foreach(expected
    "^seed 7, level 1\n"
    "FAILED  broken allocates: dsp processBlock allocates nothing: [0-9]+ blocks allocated on the audio path"
    "FAILED  broken strays: dsp processing at 3 sample rates: at 44100 Hz: sends to pin 7, not a described output pin"
    "FAILED  broken: every described kind is created: \"ghost\" DSP is described but createModule returns"
    "FAILED  broken leaks: gui view opened, painted and closed: left behind once the view is closed \\(the host's window still open\\): 3 windows, 3 GL contexts, 3 timers"
    "warning  broken burns: dsp processBlock keeps inside the block's duration: a block of 128 samples at 48000 Hz takes [0-9]+% of its duration"
    "passed  broken: other ids and kinds are refused"
    "\n[0-9]+ passed, [0-9]+ failed, [0-9]+ skipped, [1-9][0-9]* warnings, 0 crashed or timed out\n$")
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "expected \"${expected}\" in\n${output}")
  endif()
endforeach()

# The same seed gives the same run (but for measured processing times).
validate(status again "${BROKEN}" --seed 7)
string(REGEX REPLACE "takes [0-9]+%" "takes N%" output "${output}")
string(REGEX REPLACE "takes [0-9]+%" "takes N%" again "${again}")
if(NOT again STREQUAL output)
  message(FATAL_ERROR "a second run with seed 7 differs:\n${output}\n---\n${again}")
endif()

file(READ "${WORK_DIR}/broken.xml" junit)
if(NOT junit MATCHES "<testsuite name=\"suitehost validate\" tests=\"[0-9]+\" failures=\"[1-9]" OR
   NOT junit MATCHES "<testcase name=\"broken strays: dsp processing at 3 sample rates\">\n    <failure message=\"at 44100 Hz: sends to pin 7")
  message(FATAL_ERROR "the JUnit report lacks the failures:\n${junit}")
endif()

# Bad usage.
validate(status output "${BROKEN}" --level 11)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "--level 11: exit status ${status}, expected 2\n${output}")
endif()

# A crash and a hang among sound libraries: each reported, the next library
# validated, the closing line and the report complete. (Under AddressSanitizer
# the crash is its report and an exit with status 1.)
validate(status output "${FAULTS}/fault_crash_process.so" "${FAULTS}/fault_hang_process.so" "${CVPITCH}"
         --seed 3 --timeout 5 --junit "${WORK_DIR}/faults.xml")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "a crash and a hang: exit status ${status}, expected 1\n${output}")
endif()
foreach(expected
    "^seed 3, level 1\n"
    "CRASHED  fault_crash_process fault: dsp processing at 3 sample rates: (signal 11 \\(SIGSEGV|the process exited with status 1)"
    "TIMED OUT  fault_hang_process fault: dsp processing at 3 sample rates: no result after 5 s"
    "passed  cvpitch cvpitch: dsp processBlock allocates nothing"
    "\n[0-9]+ passed, 2 failed, [0-9]+ skipped, [0-9]+ warnings, 2 crashed or timed out\n")
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "expected \"${expected}\" in\n${output}")
  endif()
endforeach()
file(READ "${WORK_DIR}/faults.xml" junit)
if(NOT junit MATCHES "errors=\"2\"" OR NOT junit MATCHES "<error type=\"CRASHED\" message=\"")
  message(FATAL_ERROR "the JUnit report lacks the crash:\n${junit}")
endif()

# The table of checks, and a subset of it.
validate(status output --list)
if(NOT status EQUAL 0 OR NOT output MATCHES "dsp-allocation +dsp +1 +allocation counting +dsp processBlock allocates nothing")
  message(FATAL_ERROR "--list:\n${output}")
endif()
validate(status output "${CVPITCH}" --only "dsp-*" --seed 3)
if(NOT status EQUAL 0 OR output MATCHES "factory answers" OR NOT output MATCHES "passed  cvpitch cvpitch: dsp hostile")
  message(FATAL_ERROR "--only dsp-*:\n${output}")
endif()
# A pattern that matches no check is refused, with the ids, not run as a green "loads".
validate(status output "${CVPITCH}" --only "dsp-rate" --seed 3)
if(NOT status EQUAL 2 OR NOT output MATCHES "matches no check's id or family; the ids: .*dsp-allocation" OR
   output MATCHES "passed")
  message(FATAL_ERROR "--only dsp-rate: exit status ${status}, expected 2 and the ids\n${output}")
endif()
