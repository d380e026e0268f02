# The MIME and desktop databases of a live install (no DESTDIR: the files are where the
# system looks for them), brought up to date after ZOLT's files came or went, so that file
# managers know its types at once. ZOLT_SHARE is the install's share folder; ZOLT_DATABASES,
# when it is defined, names the ones to update (mime, applications). A package's
# staging install (DESTDIR) leaves this to the package system's triggers, and a database
# whose tool is missing is left as it is.
foreach(step "update-mime-database|mime" "update-desktop-database|applications")
  string(REPLACE "|" ";" step "${step}")
  list(GET step 0 tool)
  list(GET step 1 folder)
  list(FIND ZOLT_DATABASES "${folder}" wanted)
  if(DEFINED ZOLT_DATABASES AND wanted EQUAL -1)
    continue()
  endif()
  find_program(zolt_${tool} ${tool})
  if(zolt_${tool} AND IS_DIRECTORY "${ZOLT_SHARE}/${folder}")
    execute_process(COMMAND "${zolt_${tool}}" "${ZOLT_SHARE}/${folder}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(failed)
      message(WARNING "${tool} ${ZOLT_SHARE}/${folder} failed: ${said}")
    else()
      message(STATUS "Updated: ${ZOLT_SHARE}/${folder} (${tool})")
    endif()
  endif()
endforeach()
