# Runs an example under input scripts and checks its last screenshot.
#   PROGRAM  the example
#   SCRIPT   the runs' scripts, '^' between runs, '|' between lines
#   CHECKS   x,y,RRGGBB,tolerance entries, '|' between them (y from the top)
#   WORK     a directory for the scripts and screenshots (emptied first)
#   EMULATOR what runs the program in a cross build (Wine), else empty
#   TWIN     optional: a program that must save the very same screenshot under
#            the same scripts (the C++ example a Tarnex BASIC one repeats)

# Runs `program` under the scripts in folder `work`, which ends with its last
# screenshot (work/shot.bmp).
function(run_scripts program work)
  get_filename_component(dir ${program} DIRECTORY)
  get_filename_component(name ${program} NAME)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  file(REMOVE ${dir}/${name}.ini)  # settings an earlier run kept
  string(REPLACE "|" "\n" runs "${SCRIPT}")
  string(REPLACE "^" ";" runs "${runs}")
  set(n 0)
  foreach(run ${runs})
    math(EXPR n "${n} + 1")
    file(WRITE ${work}/input${n}.txt "${run}\n")
    file(REMOVE ${work}/shot.bmp)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TARNEX_SCRIPT=${work}/input${n}.txt SDL_AUDIODRIVER=dummy
              TMPDIR=${work} ${EMULATOR} ${program}
      WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
      TIMEOUT 60)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program} run ${n} ended with ${status}:\n${out}${err}")
    endif()
  endforeach()
endfunction()

get_filename_component(name ${PROGRAM} NAME)
run_scripts(${PROGRAM} ${WORK})

file(READ ${WORK}/shot.bmp head LIMIT 54 HEX)
if(NOT head MATCHES "^424d")
  message(FATAL_ERROR "${name}: no screenshot was saved")
endif()
# A 24-bit picture, bottom row first, rows padded to 4 bytes.
string(SUBSTRING ${head} 36 8 w)
string(SUBSTRING ${head} 44 8 h)
foreach(v w h)
  string(SUBSTRING ${${v}} 0 2 b0)
  string(SUBSTRING ${${v}} 2 2 b1)
  math(EXPR ${v} "0x${b1}${b0}")
endforeach()
math(EXPR stride "(${w} * 3 + 3) / 4 * 4")
string(REPLACE "|" ";" checks "${CHECKS}")
set(failed "")
foreach(c ${checks})
  string(REPLACE "," ";" c "${c}")
  list(GET c 0 x)
  list(GET c 1 y)
  list(GET c 2 want)
  list(GET c 3 tol)
  math(EXPR at "54 + (${h} - 1 - ${y}) * ${stride} + ${x} * 3")
  file(READ ${WORK}/shot.bmp px OFFSET ${at} LIMIT 3 HEX)
  string(SUBSTRING ${px} 0 2 b)
  string(SUBSTRING ${px} 2 2 g)
  string(SUBSTRING ${px} 4 2 r)
  set(i 0)
  foreach(got r g b)
    math(EXPR start "${i} * 2")
    string(SUBSTRING ${want} ${start} 2 wv)
    math(EXPR d "0x${${got}} - 0x${wv}")
    if(d LESS 0)
      math(EXPR d "-${d}")
    endif()
    if(d GREATER tol)
      list(APPEND failed "(${x}, ${y}) is ${r}${g}${b}, ${want} expected (tolerance ${tol})")
      break()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
endforeach()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR "${name}: the screenshot ${WORK}/shot.bmp differs:\n  ${failed}")
endif()

if(TWIN)
  run_scripts(${TWIN} ${WORK}/twin)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/shot.bmp ${WORK}/twin/shot.bmp
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name}: the screenshot ${WORK}/shot.bmp is not the one ${TWIN} saves "
                        "under the same scripts (${WORK}/twin/shot.bmp)")
  endif()
endif()
