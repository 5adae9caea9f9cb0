# cmake -DFROM=source -DTO=target -P LayIfMissing.cmake
# Copies FROM to TO unless TO is already there, so a file the user has
# changed beside the program survives every build.
if(NOT DEFINED FROM OR NOT DEFINED TO)
  message(FATAL_ERROR "LayIfMissing.cmake needs -DFROM=... and -DTO=...")
endif()
if(NOT EXISTS "${TO}")
  get_filename_component(dir "${TO}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${FROM}" "${TO}")
  message(STATUS "Laid ${TO}")
endif()
