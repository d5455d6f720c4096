# cmake -DSUITEHOST=<tool> -DPLUGIN_DIR=<dir> -P suitehost_exit_status.cmake
# The tool's exit status: 0 success, 1 a failed run, 2 bad usage.
function(expect_status expected)
  execute_process(COMMAND "${SUITEHOST}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "suitehost ${ARGN}: exit status ${status}, expected ${expected}\n${errors}")
  endif()
  if(expected EQUAL 2 AND NOT errors MATCHES "^suitehost: ")
    message(FATAL_ERROR "suitehost ${ARGN}: diagnostics do not start with 'suitehost: '\n${errors}")
  endif()
  set(last_output "${output}${errors}" PARENT_SCOPE)
endfunction()

# The status, and what the tool said (standard output and error together).
function(expect_message expected pattern)
  expect_status(${expected} ${ARGN})
  if(NOT last_output MATCHES "${pattern}")
    message(FATAL_ERROR "suitehost ${ARGN}: expected \"${pattern}\" in\n${last_output}")
  endif()
endfunction()

expect_status(0 --help)
expect_status(0 info --help)
expect_status(0 dsp --help)
expect_status(2)
expect_status(2 frobnicate)
expect_status(2 info)
expect_status(2 dsp "${PLUGIN_DIR}/cvpitch.so")
expect_status(2 dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --blocks -1)
expect_status(2 dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --set Volts)
expect_status(2 dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --set Nope=1)
expect_status(2 dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --set Hz=1@0)
expect_status(1 dsp "${PLUGIN_DIR}/missing.so" cvpitch)
expect_status(1 dsp "${PLUGIN_DIR}/cvpitch.so" nosuchid)
expect_status(1 info "${PLUGIN_DIR}/missing.so")
expect_status(0 dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --set Volts=5@17 --blocks 2)
expect_status(0 render --help)
expect_status(2 render "${PLUGIN_DIR}/levelmap.so" levelmap)
expect_status(2 render "${PLUGIN_DIR}/levelmap.so" levelmap --out x.png --size 10)
expect_status(2 render "${PLUGIN_DIR}/levelmap.so" levelmap --out x.png --mouse click@1,2)
expect_status(2 render "${PLUGIN_DIR}/levelmap.so" levelmap --out x.png --mouse down@1,2+meta)
expect_status(1 render "${PLUGIN_DIR}/levelmap.so" levelmap --out x.png)
expect_status(0 gui --help)
expect_status(2 gui)
expect_status(2 gui "${PLUGIN_DIR}/cvpitch.so")
expect_status(2 gui "${PLUGIN_DIR}/freqcv.so" --set Nope=1)
expect_status(2 gui "${PLUGIN_DIR}/freqcv.so" --set Hz=loud)
expect_status(2 gui "${PLUGIN_DIR}/freqcv.so" --set "Freq Scale=1.5")
expect_status(2 gui "${PLUGIN_DIR}/freqcv.so" --rate 1)
expect_status(1 gui "${PLUGIN_DIR}/missing.so")
expect_status(0 gui "${PLUGIN_DIR}/freqcv.so" --set 4=1 --set Volts=2.5)

# One rule for every command: a malformed value, an unknown option, an extra
# argument are bad usage.
expect_message(2 "pin \"Volts\": \"abc\" is not a number" dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --set Volts=abc)
expect_message(2 "unknown option --bogus" dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --bogus)
expect_message(2 "unknown option --bogus" render "${PLUGIN_DIR}/levelmap.so" levelmap --bogus 1)
expect_message(2 "unexpected argument \"extra\"" render "${PLUGIN_DIR}/levelmap.so" levelmap extra --out x.png)
expect_message(2 "unexpected argument \"extra\"" gui "${PLUGIN_DIR}/freqcv.so" extra)
expect_message(2 "\"7\" is not an integer|chooses from" gui "${PLUGIN_DIR}/freqcv.so" --set "Freq Scale=7")
expect_message(2 "is an output" render "${PLUGIN_DIR}/eqscape.so" MY_eqscape --set viewOpen=1 --out x.png)
expect_message(2 "pin \"zoom\": \"wide\" is not a number" render "${PLUGIN_DIR}/eqscape.so" MY_eqscape --set zoom=wide --out x.png)
# One rule for values: the description's range, refused with pin and range.
expect_message(2 "pin \"band1Gain\" takes -30..30 dB, not 40" render "${PLUGIN_DIR}/eqscape.so" MY_eqscape --set band1Gain=40 --out x.png)
expect_message(2 "pin \"Hz\" takes a finite number, not -1e400" gui "${PLUGIN_DIR}/freqcv.so" --set Hz=-1e400)
expect_message(2 "pin \"Hz\" takes from 0 Hz, not -1" gui "${PLUGIN_DIR}/freqcv.so" --set Hz=-1)
expect_message(2 "--rate takes a sample rate from 1 to 1000000 Hz" dsp "${PLUGIN_DIR}/fftfeed.so" fftfeed --rate 0)
expect_message(2 "--rate takes a sample rate from 1 to 1000000 Hz" dsp "${PLUGIN_DIR}/fftfeed.so" fftfeed --rate 1e12)
# A bare file name is the file in the current folder.
execute_process(COMMAND "${SUITEHOST}" info cvpitch.so WORKING_DIRECTORY "${PLUGIN_DIR}" RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "suitehost info cvpitch.so in the plug-in folder: exit status ${status}\n${errors}")
endif()
# Results that cannot be written fail the command.
if(EXISTS /dev/full)
  execute_process(COMMAND "${SUITEHOST}" info "${PLUGIN_DIR}/cvpitch.so" OUTPUT_FILE /dev/full RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "cannot write the results to standard output")
    message(FATAL_ERROR "suitehost info > /dev/full: exit status ${status}\n${errors}")
  endif()
endif()
# A frame is a PNG: another extension is refused, not written as PNG.
expect_message(2 "m.jpg: cannot write a .jpg file \\(this writer makes .png\\)" render "${PLUGIN_DIR}/needlepair.so" MY_needlepair --out m.jpg)
# info prints each pin's default and range.
expect_message(0 "pin 122 dbRange +float +inout default 18 dB, takes 1..60 dB" info "${PLUGIN_DIR}/eqscape.so")
# Plain answers for what is not a plug-in library.
expect_message(1 "/nonexistent.so: no such file" info /nonexistent.so)
expect_message(1 "not a plug-in library \\(no MP_GetFactory / getModuleProperties\\)" info "${NOENTRY}")
# Version-2 processing objects run too.
expect_message(0 "64 +SAMPLERATE +1 +48000" dsp "${PLUGIN_DIR}/hostclock.so" --rate 48000 --blocks 2)
# A write that fails is a failed run.
expect_message(1 "cannot write /dev/full" render "${PLUGIN_DIR}/needlepair.so" MY_needlepair --out /dev/full)
# A plug-in's error box fails the command unless it is allowed.
file(REMOVE_RECURSE "${WORK_DIR}/noshaders")
file(COPY "${PLUGIN_DIR}/needlepair.so" "${PLUGIN_DIR}/needlepair.json" DESTINATION "${WORK_DIR}/noshaders")
expect_message(1 "message box \"ERROR\"" render "${WORK_DIR}/noshaders/needlepair.so" MY_needlepair --out "${WORK_DIR}/noshaders/x.png")
# A scheduled value past the end is warned of.
expect_message(0 "never delivered" dsp "${PLUGIN_DIR}/cvpitch.so" cvpitch --set Volts=5@1000 --blocks 2)
# live: bad usage is found before any window opens.
expect_status(0 live --help)
expect_status(2 live)
expect_status(2 live "${PLUGIN_DIR}/eqscape.so" MY_eqscape extra)
expect_message(2 "takes a number" live "${PLUGIN_DIR}/eqscape.so" MY_eqscape --quit-after soon)
expect_message(2 "need a patch" live "${PLUGIN_DIR}/eqscape.so" MY_eqscape --record x.wav)
