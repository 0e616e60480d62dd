# The run-time's outside libraries as imported targets. Used by the build and,
# installed beside TarnexConfig.cmake, by every game that finds the package.
find_package(PkgConfig REQUIRED)
set(deps "SDL2 sdl2" "SDL2_MIXER SDL2_mixer" "LZO2 lzo2" "ENET libenet")
if(NOT WIN32)  # Windows has its own file dialogs and video player
  list(APPEND deps "MPV mpv" "GTK3 gtk+-3.0")
endif()
foreach(dep ${deps})
  string(REPLACE " " ";" dep "${dep}")
  list(GET dep 0 name)
  list(GET dep 1 module)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET ${module})
  endif()
endforeach()
if(NOT TARGET OpenGL::GL)
  set(OpenGL_GL_PREFERENCE LEGACY)
  find_package(OpenGL REQUIRED)
endif()
