# Build and install settings of the project's own targets. They are set per
# target, never in the global flags, so a parent project that adds this one
# with add_subdirectory keeps its own.
include(GNUInstallDirs)

# -O3 in optimised builds (GCC 12 vectorises plain byte loops at -O3, not at
# -O2), the stricter warnings (shadowed names, narrowing and sign-changing
# conversions), and C++20 for the target and its users.
function(glarion_compile_settings target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>
    -Wshadow -Wconversion -Wsign-conversion)
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# A library of the project: its compile settings, the namespaced alias
# Glarion::<export name> and the export name the installed package uses.
# Built shared (BUILD_SHARED_LIBS), it has a soname from the major version and
# exports only what its public headers declare: everything else is hidden, and
# the public headers switch default visibility on around their declarations.
function(glarion_library target export_name)
  glarion_compile_settings(${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  add_library(Glarion::${export_name} ALIAS ${target})
endfunction()

# Installs a library target into the package: the library, its public headers
# (the folder INCLUDE_DIR, by default include/ beside the calling
# CMakeLists.txt, whose glarion/ folder lands in <prefix>/include/glarion/),
# and its entry in the exported targets of COMPONENT: core (no Qt),
# imagefile (image files, no Qt) or qt.
#   glarion_install_library(glarion_qt COMPONENT qt)
function(glarion_install_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT;INCLUDE_DIR" "")
  if(NOT arg_COMPONENT MATCHES "^(core|imagefile|qt)$")
    message(FATAL_ERROR "glarion_install_library(${target}): COMPONENT must be core, imagefile or qt")
  endif()
  if(NOT arg_INCLUDE_DIR)
    set(arg_INCLUDE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The API reference reads the same folders.
  set_property(GLOBAL APPEND PROPERTY GLARION_PUBLIC_HEADER_DIRS ${arg_INCLUDE_DIR})
  if(NOT GLARION_INSTALL)
    return()
  endif()
  string(TOUPPER ${arg_COMPONENT} upper)
  install(TARGETS ${target} EXPORT Glarion_${arg_COMPONENT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${arg_COMPONENT}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${arg_COMPONENT}
            NAMELINK_COMPONENT ${arg_COMPONENT}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${arg_COMPONENT})
  install(DIRECTORY ${arg_INCLUDE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT ${arg_COMPONENT} FILES_MATCHING PATTERN "*.h")
  set_property(GLOBAL APPEND PROPERTY GLARION_INSTALLED_${upper} ${target})
endfunction()

# Links target privately with pkg-config modules (as imported targets
# PkgConfig::glarion_pc_<module>) and records them on the target: the
# installed package has users of a static library find and link them too.
function(glarion_link_pkgconfig target)
  find_package(PkgConfig REQUIRED)
  foreach(module IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "glarion_pc_${module}" prefix)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    target_link_libraries(${target} PRIVATE PkgConfig::${prefix})
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY GLARION_PKGCONFIG_MODULES ${ARGN})
endfunction()

# Precompiles GoogleTest's header, which every source file of the test
# program TARGET parses. Only for programs of three source files or more,
# where parsing it once outweighs making the precompiled header.
function(glarion_precompile_common_headers target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(count GREATER_EQUAL 3 AND libs MATCHES "GTest::")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  endif()
endfunction()
