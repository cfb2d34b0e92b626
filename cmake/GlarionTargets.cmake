# Build settings of the project's own targets. They are set per target, never
# in the global flags, so a parent project that adds this one with
# add_subdirectory keeps its own.

# A library of the project: -O3 in optimised builds (GCC 12
# vectorises plain byte loops at -O3, not at -O2), the stricter warnings
# (shadowed names, narrowing and sign-changing conversions), the namespaced
# alias Glarion::<export name>, and the export name used by the installed
# package.
function(glarion_library target export_name)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>
    -Wshadow -Wconversion -Wsign-conversion)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  add_library(Glarion::${export_name} ALIAS ${target})
endfunction()
