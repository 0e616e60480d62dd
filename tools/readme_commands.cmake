# Runs every tool command line of the README (lines starting "build/tools/")
# from the source tree, with "build/" meaning this build; each must succeed.
#   SOURCE  the source tree     BINARY  the build tree
file(STRINGS ${SOURCE}/README.md lines REGEX "^build/tools/")
if(NOT lines)
  message(FATAL_ERROR "README.md shows no build/tools/ command")
endif()
foreach(line ${lines})
  string(REGEX REPLACE "(^| )build/" "\\1${BINARY}/" command "${line}")
  separate_arguments(args UNIX_COMMAND "${command}")
  execute_process(COMMAND ${args} WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "README.md: `${line}` ended with ${status}:\n${out}${err}")
  endif()
endforeach()
