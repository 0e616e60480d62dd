cmake_minimum_required(VERSION 3.18)
# The build's check of a module's includes against its links (cmake -P), on a
# small made-up module "gfx" for each case of the table: CHECKER is the check,
# WORK a directory for the fixture files.
set(cases
  # name | the module's one source | modules it links | libraries it links | expected failure ("": passes)
  "linked module|#include \"base/b.h\"|base||"
  "foreign module|#include \"base/b.h\"\n#include \"audio/a.h\"|base||includes <audio/a.h> of module audio, which tarnex_gfx does not link"
  "unused module|#include \"base/b.h\"|base,audio||tarnex_gfx links tarnex_audio but includes none of its headers"
  "public header|#include <tarnex/audio.h>|||includes <tarnex/audio.h> of module audio"
  "unowned public header|#include <tarnex/nobody.h>|||<tarnex/nobody.h> is owned by no module"
  "library linked|#include <SDL.h>||PkgConfig::SDL2|"
  "library not linked|#include <SDL.h>|||includes <SDL.h> of PkgConfig::SDL2, which tarnex_gfx does not link"
  "unused library|#include <cstdio>||PkgConfig::SDL2|tarnex_gfx links PkgConfig::SDL2 but includes none"
  "system header|#include <unistd.h>|||only the platform layer may"
  "standard headers|#include <cstdio>\n#include <vector>|||")

set(failures "")
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 uses)
  list(GET fields 3 linked)
  list(GET fields 4 expected)
  string(REPLACE "\\n" "\n" source "${source}")
  string(REPLACE "," ";" uses "${uses}")
  math(EXPR n "${n} + 1")
  set(dir ${WORK}/case${n})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/gfx/g.cpp "${source}\n")
  file(WRITE ${dir}/args.cmake "
set(MODULE gfx)
set(FILES [==[${dir}/gfx/g.cpp]==])
set(MODULES base gfx audio)
set(USES [==[${uses}]==])
set(LINKED [==[${linked}]==])
set(HEADER_OWNERS audio=audio)
set(LIBRARY_HEADERS [==[^SDL[_A-Za-z0-9]*\\.h$=PkgConfig::SDL2]==])
set(SYSTEM_HEADERS [==[^(unistd|fcntl)\\.h$|^sys/]==])
set(SYSTEM_ACCESS OFF)
set(STAMP [==[${dir}/checked]==])
set(SOURCE_DIR [==[${dir}]==])
")
  execute_process(COMMAND ${CMAKE_COMMAND} -DARGS=${dir}/args.cmake -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/checked)
      string(APPEND failures "${name}: refused, but should pass: ${out}\n")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "${name}: passed, but should fail with \"${expected}\"\n")
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "${name}: failed without \"${expected}\": ${out}\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
