# Each library's headers are reachable only through the libraries it links, so that a forbidden
# include fails the build with "No such file or directory" instead of waiting for a review:
# `spinshot_include_tree` gives a target a folder of its own in the build tree with links to its
# source folders (build/include/<target>/engine/render -> src/engine/render), and that folder is the
# target's include interface. Linking a library (directly, or through a library that links it
# PUBLIC) is what grants its headers.
function(spinshot_include_tree target)
  set(tree "${CMAKE_BINARY_DIR}/include/${target}")
  # Links only: removing the tree never touches the sources.
  file(REMOVE_RECURSE "${tree}")
  foreach(dir IN LISTS ARGN)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/src" "${dir}")
    get_filename_component(parent "${tree}/${rel}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${dir}" "${tree}/${rel}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${tree}")
endfunction()

# One static library per module: every .cpp directly in its folders belongs to it, so adding a file
# never needs an edit here (re-run of cmake is automatic through CONFIGURE_DEPENDS). Files listed after
# EXCLUDE stay out: the back ends a build does not use.
function(spinshot_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "EXCLUDE")
  set(sources "")
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  if(NOT sources)
    set(sources "${CMAKE_BINARY_DIR}/empty_${name}.cpp")
    file(WRITE "${sources}" "// ${name} has no sources yet\n")
  endif()
  add_library(${name} STATIC ${sources})
  spinshot_include_tree(${name} ${ARG_UNPARSED_ARGUMENTS})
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
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  # An engine module's tests link just that module, so each can be built while others are in progress.
  if(rel MATCHES "^ecs")
    set(libs ecs)
  elseif(rel MATCHES "^engine/(core|routine)")
    set(libs engine_core)
  elseif(rel MATCHES "^engine/([a-z]+)")
    set(libs engine_${CMAKE_MATCH_1})
  elseif(rel MATCHES "^sdk")
    set(libs sdk)
  elseif(rel MATCHES "^app")
    set(libs spinshot_app)
  else()
    set(libs game)
  endif()
  target_link_libraries(${name} PRIVATE ${libs} spinshot_options GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    SPINSHOT_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
    SPINSHOT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  if(rel MATCHES "^(e2e|app)")
    target_compile_definitions(${name} PRIVATE SPINSHOT_BINARY="$<TARGET_FILE:spinshot>")
    add_dependencies(${name} spinshot)
  endif()
  # Labelled with the folder, so a pass can run the tests of some folders (scripts/test). Each
  # property holds one value: discovery hands the properties on as one flat list, so a list value
  # (two ENVIRONMENT entries) would come apart into stray properties.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${rel}" ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
               ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
endfunction()
