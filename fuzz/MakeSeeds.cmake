# cmake -DHELPER=... -DFIXTURES=... -DTEMPLATES=... -DOUT=... -P MakeSeeds.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/fuzz_report_template ${OUT}/fuzz_access_dump ${OUT}/fuzz_access_file)

file(GLOB templates ${TEMPLATES}/*.Rpt)
file(COPY ${templates} DESTINATION ${OUT}/fuzz_report_template)

file(GLOB fixtures ${FIXTURES}/*.mdb ${FIXTURES}/*.accdb)
if(NOT fixtures)
  message(WARNING "No sample Access files in ${FIXTURES}: the Access corpora start empty")
endif()
foreach(fixture ${fixtures})
  get_filename_component(name ${fixture} NAME)
  # Symbolic links: the samples are megabytes and read-only anyway.
  file(CREATE_LINK ${fixture} ${OUT}/fuzz_access_file/${name} SYMBOLIC)
  # Columns only (no table is named "-"), then every row: a whole dump of a
  # large sample is too long an input to mutate well, so only small ones.
  execute_process(COMMAND ${HELPER} ${fixture} - OUTPUT_FILE ${OUT}/fuzz_access_dump/${name}.columns
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(WARNING "${HELPER} failed on ${fixture}: ${rc}")
  endif()
  execute_process(COMMAND ${HELPER} ${fixture} OUTPUT_FILE ${OUT}/fuzz_access_dump/${name}.rows RESULT_VARIABLE rc)
  file(SIZE ${OUT}/fuzz_access_dump/${name}.rows size)
  if(NOT rc EQUAL 0 OR size GREATER 65536)
    file(REMOVE ${OUT}/fuzz_access_dump/${name}.rows)
    # Too large whole: the rows of each table that is small enough alone.
    file(STRINGS ${OUT}/fuzz_access_dump/${name}.columns heads REGEX "^T [0-9]+:.* [0-9]+ [01]$")
    set(n 0)
    foreach(head ${heads})
      string(REGEX REPLACE "^T [0-9]+:(.*) [0-9]+ [01]$" "\\1" table "${head}")
      math(EXPR n "${n} + 1")
      set(seed ${OUT}/fuzz_access_dump/${name}.rows${n})
      execute_process(COMMAND ${HELPER} ${fixture} ${table} OUTPUT_FILE ${seed} RESULT_VARIABLE rc)
      file(SIZE ${seed} size)
      if(NOT rc EQUAL 0 OR size GREATER 65536)
        file(REMOVE ${seed})
      endif()
    endforeach()
  endif()
endforeach()
