# Run by CPack on the staged files before they are packed: strips the ELF files
# as Debian's own packaging does (dh_strip), which also takes out the compiler's
# .comment and .note sections that a plain strip leaves.
if(NOT CPACK_TEMPORARY_DIRECTORY)
  message(FATAL_ERROR "No staged files to strip.")
endif()
find_program(STRIP_PROGRAM strip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  # Shared objects keep only what dynamic linking needs; programs lose every symbol.
  if(file MATCHES "\\.so(\\.[0-9]+)*$")
    set(how --strip-unneeded)
  else()
    set(how --strip-all)
  endif()
  execute_process(COMMAND ${STRIP_PROGRAM} --remove-section=.comment --remove-section=.note ${how} "${file}"
    COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Stripped ${file}")
endforeach()
