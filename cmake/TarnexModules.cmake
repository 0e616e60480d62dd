# The run-time's modules: one target per folder of runtime/, and `tarnex`, the
# one static library a game links, made of all of them.
#
#   tarnex_module(<folder> [SOURCES <files>...] [HEADERS <public header names>...])
#       makes the target tarnex_<folder> from runtime/<folder>/*.cpp (or the
#       SOURCES given); HEADERS names the public headers <tarnex/NAME.h> the
#       module owns. Link its modules and libraries with target_link_libraries.
#   tarnex_finish_modules()
#       after every module: refuses a cycle among the modules, checks each
#       module's includes against its links (at build time, before the module
#       compiles) and makes `tarnex`.
#
# A module's includes must match its links both ways: it may include a header
# of a module or library only if it links it directly, and it must not link
# what it does not include. cmake/CheckModuleIncludes.cmake says how.

set(TARNEX_RUNTIME_DIR ${Tarnex_SOURCE_DIR}/runtime)

# The headers of each outside library, one regular expression each.
set(TARNEX_LIBRARY_HEADERS
    "^SDL_mixer\\.h$=PkgConfig::SDL2_MIXER"
    "^SDL[_A-Za-z0-9]*\\.h$=PkgConfig::SDL2"
    "^(gtk|gdk)/=PkgConfig::GTK3"
    "^mpv/=PkgConfig::MPV"
    "^enet/=PkgConfig::ENET"
    "^lzo/=PkgConfig::LZO2"
    "^GL/=OpenGL::GL")
# Operating-system headers: the platform layer's alone.
set(TARNEX_SYSTEM_HEADERS
    "^(unistd|fcntl|dirent|spawn|dlfcn|pthread|poll|termios|pwd|ifaddrs)\\.h$|^(sys|net|netinet|arpa)/")

function(tarnex_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS")
  if(NOT arg_SOURCES)
    file(GLOB arg_SOURCES CONFIGURE_DEPENDS ${TARNEX_RUNTIME_DIR}/${name}/*.cpp)
  endif()
  add_library(tarnex_${name} OBJECT ${arg_SOURCES})
  tarnex_warnings(tarnex_${name})
  target_include_directories(tarnex_${name}
    PUBLIC $<BUILD_INTERFACE:${TARNEX_RUNTIME_DIR}/include>
    PRIVATE ${TARNEX_RUNTIME_DIR})
  set_property(GLOBAL APPEND PROPERTY TARNEX_MODULES ${name})
  set_property(TARGET tarnex_${name} PROPERTY TARNEX_SOURCES ${arg_SOURCES})
  foreach(h ${arg_HEADERS})
    set_property(GLOBAL APPEND PROPERTY TARNEX_HEADER_OWNERS "${h}=${name}")
    set_property(TARGET tarnex_${name} APPEND PROPERTY TARNEX_PUBLIC_HEADERS
                 ${TARNEX_RUNTIME_DIR}/include/tarnex/${h}.h)
  endforeach()
endfunction()

function(tarnex_finish_modules)
  get_property(modules GLOBAL PROPERTY TARNEX_MODULES)
  get_property(owners GLOBAL PROPERTY TARNEX_HEADER_OWNERS)
  set(externals "")
  foreach(m ${modules})
    get_target_property(links tarnex_${m} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    set(uses "")
    set(linked "")
    foreach(l ${links})
      if(l MATCHES "^tarnex_(.+)$")
        list(APPEND uses ${CMAKE_MATCH_1})
      else()
        list(APPEND linked ${l})
        list(APPEND externals ${l})
      endif()
    endforeach()
    set(uses_${m} ${uses})
    get_target_property(sources tarnex_${m} TARNEX_SOURCES)
    get_target_property(public tarnex_${m} TARNEX_PUBLIC_HEADERS)
    file(GLOB headers ${TARNEX_RUNTIME_DIR}/${m}/*.h)
    set(files ${sources} ${headers})
    if(public)
      list(APPEND files ${public})
    endif()
    get_target_property(system tarnex_${m} TARNEX_SYSTEM_ACCESS)

    set(args ${Tarnex_BINARY_DIR}/modules/${m}.cmake)
    set(stamp ${Tarnex_BINARY_DIR}/modules/${m}.checked)
    file(CONFIGURE OUTPUT ${args} CONTENT
"set(MODULE [==[${m}]==])
set(FILES [==[${files}]==])
set(MODULES [==[${modules}]==])
set(USES [==[${uses}]==])
set(LINKED [==[${linked}]==])
set(HEADER_OWNERS [==[${owners}]==])
set(LIBRARY_HEADERS [==[${TARNEX_LIBRARY_HEADERS}]==])
set(SYSTEM_HEADERS [==[${TARNEX_SYSTEM_HEADERS}]==])
set(SYSTEM_ACCESS [==[${system}]==])
set(STAMP [==[${stamp}]==])
set(SOURCE_DIR [==[${Tarnex_SOURCE_DIR}]==])
")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DARGS=${args} -P ${Tarnex_SOURCE_DIR}/cmake/CheckModuleIncludes.cmake
      DEPENDS ${files} ${args} ${Tarnex_SOURCE_DIR}/cmake/CheckModuleIncludes.cmake
      COMMENT "Checking the includes of module ${m}"
      VERBATIM)
    add_custom_target(tarnex_${m}_includes DEPENDS ${stamp})
    add_dependencies(tarnex_${m} tarnex_${m}_includes)
  endforeach()

  # The graph has no cycle: peel off the modules that use no module left over;
  # whatever cannot be peeled off lies on a cycle or above one.
  set(left ${modules})
  set(peeled TRUE)
  while(left AND peeled)
    set(peeled FALSE)
    foreach(m ${left})
      set(blocked FALSE)
      foreach(u ${uses_${m}})
        list(FIND left ${u} i)
        if(i GREATER -1 AND NOT u STREQUAL m)
          set(blocked TRUE)
        endif()
      endforeach()
      if(NOT blocked)
        list(REMOVE_ITEM left ${m})
        set(peeled TRUE)
      endif()
    endforeach()
  endwhile()
  # From the top as well: a module no module left over uses is not on a cycle.
  set(peeled TRUE)
  while(left AND peeled)
    set(peeled FALSE)
    foreach(m ${left})
      set(used FALSE)
      foreach(o ${left})
        list(FIND uses_${o} ${m} i)
        if(i GREATER -1 AND NOT o STREQUAL m)
          set(used TRUE)
        endif()
      endforeach()
      if(NOT used)
        list(REMOVE_ITEM left ${m})
        set(peeled TRUE)
      endif()
    endforeach()
  endwhile()
  if(left)
    set(edges "")
    foreach(m ${left})
      string(APPEND edges "  tarnex_${m} links: ${uses_${m}}\n")
    endforeach()
    message(FATAL_ERROR "the module graph has a cycle among: ${left}\n${edges}"
                        "A lower module reaches a higher one through the frame's hooks instead.")
  endif()

  # The sum: one archive of every module's objects, so that a game links one
  # library and the linker resolves the calls between modules in any order.
  add_library(tarnex STATIC)
  add_library(Tarnex::tarnex ALIAS tarnex)
  foreach(m ${modules})
    target_sources(tarnex PRIVATE $<TARGET_OBJECTS:tarnex_${m}>)
  endforeach()
  target_compile_features(tarnex PUBLIC cxx_std_17)
  target_include_directories(tarnex PUBLIC $<BUILD_INTERFACE:${TARNEX_RUNTIME_DIR}/include>
                                           $<INSTALL_INTERFACE:include>)
  list(REMOVE_DUPLICATES externals)
  list(REMOVE_ITEM externals OpenGL::GL)
  target_link_libraries(tarnex PRIVATE ${externals})
  # A game may draw with OpenGL itself.
  target_link_libraries(tarnex PUBLIC OpenGL::GL)
  set_property(GLOBAL PROPERTY TARNEX_EXTERNALS ${externals})
endfunction()
