# The installed package as its users see it: the build installed into a
# prefix inside the build tree, then the consumer project built against it
# with the CMake package and with pkg-config, the core alone without Qt, and
# the source tree through add_subdirectory.
set(consumer_dir ${PROJECT_BINARY_DIR}/consumer)
add_test(NAME install_tree
  COMMAND bash -c "rm -rf \"$1\" && \"$2\" --install \"$3\" --prefix \"$1\" >/dev/null"
          install_tree ${consumer_dir}/prefix ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
set_tests_properties(install_tree PROPERTIES FIXTURES_SETUP glarion_installed)
foreach(case package package-core pkgconfig pkgconfig-core subdirectory)
  add_test(NAME consumer_${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check.sh ${case} ${consumer_dir}/prefix ${consumer_dir}/${case})
  set_tests_properties(consumer_${case} PROPERTIES TIMEOUT 600 ENVIRONMENT JOBS=2)
  if(NOT case STREQUAL "subdirectory")
    set_tests_properties(consumer_${case} PROPERTIES FIXTURES_REQUIRED glarion_installed)
  endif()
endforeach()

add_test(NAME readme_program COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme.sh)
