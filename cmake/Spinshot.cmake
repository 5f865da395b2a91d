# One static library per layer: every .cpp under the folder belongs to it, so adding a file never
# needs an edit here (re-run of cmake is automatic through CONFIGURE_DEPENDS).
function(spinshot_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    set(sources "${CMAKE_BINARY_DIR}/empty_${name}.cpp")
    file(WRITE "${sources}" "// ${name} has no sources yet\n")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE spinshot_options)
endfunction()

# One test program per test folder (tests/ecs, tests/engine/core, ...), named after the folder.
function(spinshot_test_folder dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" name "${rel}")
  set(name "test_${name}")
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE game sdk engine ecs spinshot_options GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    SPINSHOT_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
    SPINSHOT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    SPINSHOT_BINARY="$<TARGET_FILE:spinshot>")
  add_dependencies(${name} spinshot)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
endfunction()
