# Records DEMO.REC: runs the viewer headless with -record on the scripted input.
# Variables: ZOLT (the viewer), RUN_DIR, INPUT, LOG.
file(REMOVE ${RUN_DIR}/DEMO.REC)
set(ENV{ZOLT_VIDEO} headless)
set(ENV{ZOLT_FPS} 0)
set(ENV{ZOLT_FRAMES} 12000)
set(ENV{ZOLT_INPUT} ${INPUT})
set(ENV{XDG_CONFIG_HOME} ${RUN_DIR}/no-settings)  # the user's settings file stays out of it
execute_process(COMMAND ${ZOLT} -record WORKING_DIRECTORY ${RUN_DIR}
                OUTPUT_FILE ${LOG} ERROR_FILE ${LOG} RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${RUN_DIR}/DEMO.REC)
  message(FATAL_ERROR "recording DEMO.REC failed (status ${status}); see ${LOG}")
endif()
