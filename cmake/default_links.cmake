# Starts the shell SHELL once, headless, on a scratch install in WORK laid
# out from DATA without desktop links, and copies the DESKLINK.DAT its first
# start writes into OUTPUT. Run with cmake -P.
foreach(var SHELL DATA WORK OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "default_links.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/NELVO")
file(COPY "${DATA}/" DESTINATION "${WORK}/NELVO")
file(REMOVE "${WORK}/NELVO/DATA/CONFIG/DESKLINK.DAT")
# A boot only asks that the program file is there and not empty.
file(WRITE "${WORK}/NELVO/NELVO110.EXE" "MZ")
# Past the banner to the desktop; the run ends when the script has run out.
file(WRITE "${WORK}/links.scr" "wait 1\n")

foreach(var NELVO_SCRIPT_POS NELVO_SHOT NELVO_TEXTLOG NELVO_DISPLAY NELVO_MOUSE NELVO_TRACE)
  unset(ENV{${var}})
endforeach()
set(ENV{NELVO110} "C:\\NELVO")
set(ENV{NELVO_DRIVE_C} "${WORK}")
set(ENV{NELVO_VIDEO} "headless")
set(ENV{NELVO_SCRIPT} "${WORK}/links.scr")
set(ENV{NELVO_CLOCK} "2026-01-01 12:00:00")
execute_process(
  COMMAND "${SHELL}" /BOOT
  WORKING_DIRECTORY "${WORK}/NELVO"
  RESULT_VARIABLE code
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  TIMEOUT 60)

set(links "${WORK}/NELVO/DATA/CONFIG/DESKLINK.DAT")
if(NOT EXISTS "${links}")
  message(FATAL_ERROR "the shell wrote no DESKLINK.DAT (exit ${code}): ${errors}")
endif()
file(MAKE_DIRECTORY "${OUTPUT}")
file(COPY "${links}" DESTINATION "${OUTPUT}")
file(REMOVE_RECURSE "${WORK}")
