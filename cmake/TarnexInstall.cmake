# `cmake --install` puts into the prefix: the static library, the public
# headers <tarnex/...>, the CMake package (find_package(Tarnex) gives
# Tarnex::tarnex with its dependencies) and tarnex.pc for pkg-config.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARNEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnex)

install(TARGETS tarnex EXPORT TarnexTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/tarnex
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TarnexTargets NAMESPACE Tarnex:: DESTINATION ${TARNEX_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarnexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarnexConfig.cmake INSTALL_DESTINATION ${TARNEX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarnexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarnexConfig.cmake
              ${PROJECT_BINARY_DIR}/TarnexConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/TarnexDependencies.cmake
        DESTINATION ${TARNEX_CMAKE_DIR})

# The .pc file finds the prefix from its own place, so the prefix can move.
file(RELATIVE_PATH TARNEX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TARNEX_PC_TO_PREFIX "${TARNEX_PC_TO_PREFIX}")
set(TARNEX_PC_LIBS "")
foreach(l ${CMAKE_DL_LIBS})
  string(APPEND TARNEX_PC_LIBS " -l${l}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnex.pc.in ${PROJECT_BINARY_DIR}/tarnex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The compiler of Tarnex BASIC, beside which the installed tarnex.pc is found
# (<prefix>/bin/tarnexc reads <prefix>/lib/pkgconfig).
if(TARGET tarnexc)
  install(TARGETS tarnexc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
