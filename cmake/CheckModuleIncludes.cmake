# Checks one module's includes against what its target links (cmake -P).
# Run by the build for every run-time module, before the module compiles;
# TarnexModules.cmake writes ARGS, a file that sets:
#   MODULE            the module's folder name
#   FILES             its sources and headers (public headers included)
#   MODULES           every module's folder name
#   USES              the modules its target links directly
#   LINKED            the outside libraries its target links directly
#   HEADER_OWNERS     "name=module" for each public header <tarnex/name.h>
#   LIBRARY_HEADERS   "regex=library" for the headers of each outside library
#   SYSTEM_HEADERS    a regex of operating-system headers; SYSTEM_ACCESS says
#                     whether this module may include them
#   STAMP             the file written when the check passes
#   SOURCE_DIR        the top of the tree, for the file names in messages
# A failure names the file and the include, and says what the target lacks.
include(${ARGS})

# "regex=library" split at its last "=".
function(split_library_pair pair regex_var library_var)
  string(FIND "${pair}" "=" eq REVERSE)
  string(SUBSTRING "${pair}" 0 ${eq} regex)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${pair}" ${from} -1 library)
  set(${regex_var} "${regex}" PARENT_SCOPE)
  set(${library_var} "${library}" PARENT_SCOPE)
endfunction()

set(problems "")
set(used_modules "")
set(used_libraries "")
foreach(f ${FILES})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${f})
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
    # The project's GL header is the project's spelling of the OpenGL header:
    # including it needs OpenGL, not the gl module.
    if(inc STREQUAL "gl/gl.h")
      set(inc "GL/gl.h")
    endif()
    set(owner "")
    if(inc MATCHES "^tarnex/([A-Za-z0-9_]+)\\.h$")
      set(name ${CMAKE_MATCH_1})
      foreach(pair ${HEADER_OWNERS})
        if(pair MATCHES "^${name}=(.+)$")
          set(owner ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(owner STREQUAL "")
        string(APPEND problems "  ${shown}: <${inc}> is owned by no module\n")
        continue()
      endif()
    elseif(line MATCHES "\"" AND inc MATCHES "^([A-Za-z0-9_]+)/")
      list(FIND MODULES ${CMAKE_MATCH_1} i)
      if(i GREATER -1)
        set(owner ${CMAKE_MATCH_1})
      endif()
    endif()
    if(NOT owner STREQUAL "")
      if(NOT owner STREQUAL MODULE)
        list(FIND USES ${owner} i)
        if(i EQUAL -1)
          string(APPEND problems
                 "  ${shown}: includes <${inc}> of module ${owner}, which tarnex_${MODULE} does not link\n")
        endif()
        list(APPEND used_modules ${owner})
      endif()
      continue()
    endif()
    foreach(pair ${LIBRARY_HEADERS})
      split_library_pair("${pair}" regex library)
      if(inc MATCHES "${regex}")
        list(FIND LINKED ${library} i)
        if(i EQUAL -1)
          string(APPEND problems
                 "  ${shown}: includes <${inc}> of ${library}, which tarnex_${MODULE} does not link\n")
        endif()
        list(APPEND used_libraries ${library})
        break()
      endif()
    endforeach()
    if(inc MATCHES "${SYSTEM_HEADERS}" AND NOT SYSTEM_ACCESS)
      string(APPEND problems
             "  ${shown}: includes the system header <${inc}>; only the platform layer may\n")
    endif()
  endforeach()
endforeach()

# A module links exactly what it uses: a link nothing includes is a problem too.
foreach(m ${USES})
  list(FIND used_modules ${m} i)
  if(i EQUAL -1)
    string(APPEND problems "  tarnex_${MODULE} links tarnex_${m} but includes none of its headers\n")
  endif()
endforeach()
foreach(pair ${LIBRARY_HEADERS})
  split_library_pair("${pair}" regex library)
  list(FIND LINKED ${library} linked)
  list(FIND used_libraries ${library} used)
  if(linked GREATER -1 AND used EQUAL -1)
    string(APPEND problems "  tarnex_${MODULE} links ${library} but includes none of its headers\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "module boundaries of ${MODULE} broken:\n${problems}"
                      "Make the links in runtime/CMakeLists.txt match the includes; the graph "
                      "in CONTRIBUTING.md stays free of cycles.")
endif()
file(WRITE ${STAMP} "")
