# Runs the README's command lines of the mesh tools that need no window and no
# outside files (lines starting "build/tools/dddinfo" or "build/tools/obj2ddd")
# from the source tree, with "build/" meaning this build; each must succeed.
#   SOURCE  the source tree     BINARY  the build tree
file(STRINGS ${SOURCE}/README.md lines REGEX "^build/tools/(dddinfo|obj2ddd) ")
if(NOT lines)
  message(FATAL_ERROR "README.md shows no dddinfo or obj2ddd command")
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
