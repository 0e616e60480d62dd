# The language benchmark's compiled side: tarnexc emits bench/lang/main.tbas
# at build time, once as a release build and once as a development build, and
# only the unit of its included work.tbas is compiled (its main unit's WinMain
# stays out). bench_lang times the release unit (-O2) and the front end,
# bench_lang_debug the development unit (-O0 -g, with line tracking); each
# beside hand.cpp compiled with the same flags.
set(lang_bench_sources ${CMAKE_CURRENT_SOURCE_DIR}/lang/main.tbas ${CMAKE_CURRENT_SOURCE_DIR}/lang/work.tbas)
foreach(mode release debug)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/lang_${mode})
  if(mode STREQUAL "release")
    set(emit_flag --release)
    set(unit_flags -O2)
  else()
    set(emit_flag "")
    set(unit_flags -O0 -g)
  endif()
  add_custom_command(OUTPUT ${out}/work.cpp ${out}/program.h
    COMMAND tarnexc emit ${CMAKE_CURRENT_SOURCE_DIR}/lang/main.tbas ${out} ${emit_flag}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/work.cpp ${out}/program.h
    DEPENDS tarnexc ${lang_bench_sources}
    COMMENT "Emitting the language benchmark's program (${mode})"
    VERBATIM)
  add_library(bench_lang_work_${mode} OBJECT ${out}/work.cpp ${CMAKE_CURRENT_SOURCE_DIR}/lang/hand.cpp)
  target_compile_options(bench_lang_work_${mode} PRIVATE ${unit_flags})
  target_include_directories(bench_lang_work_${mode} PUBLIC ${out} ${CMAKE_CURRENT_SOURCE_DIR}/lang)
  target_link_libraries(bench_lang_work_${mode} PUBLIC tarnex)
endforeach()

target_link_libraries(bench_lang PRIVATE bench_lang_work_release tarnex_front)
target_compile_definitions(bench_lang PRIVATE TARNEX_LANG_BENCH_FRONT=1)

add_executable(bench_lang_debug ${CMAKE_CURRENT_SOURCE_DIR}/lang.cpp)
tarnex_warnings(bench_lang_debug)
target_link_libraries(bench_lang_debug PRIVATE benchmark::benchmark_main tarnex_internal bench_lang_work_debug)
