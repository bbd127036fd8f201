# Project-wide compile settings and the helpers every component uses.

set(YOREL_WARNINGS -Wall -Wextra)
if(YOREL_SANITIZE)
  # vptr checks are off: interfaces cross library boundaries with hidden type info.
  set(YOREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${YOREL_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# In a batch every source after the first counts as a header to GCC.
if(YOREL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# lld links the large sanitized test programs about three times faster.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld YOREL_HAVE_LLD)
if(YOREL_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Fuzzing campaigns (clang, `make fuzz`): every library is instrumented for
# libFuzzer, and clang's warnings are not made errors there.
if(YOREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Our own code: warnings on, and they are errors.
function(yorel_target_warnings target)
  if(YOREL_FUZZ)
    target_compile_options(${target} PRIVATE ${YOREL_WARNINGS})
  else()
    target_compile_options(${target} PRIVATE ${YOREL_WARNINGS} -Werror)
  endif()
endfunction()

# Shared libraries and plug-ins keep the static kit's symbols to themselves.
function(yorel_target_private_symbols target)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined-version)
endfunction()

set(YOREL_ASAN_OPTIONS "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0")
set(YOREL_LSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")
set(YOREL_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")

# Every test runs through the runner (tests/support/test_runner.cpp): it
# gives the test its own log ring and temporary folder and removes them
# however the test ends, and fails a test that leaves processes running.
# It also marks every process of the tests with YOREL_TEST_TREE, which the
# check at the end of `make test` looks for.
set(YOREL_TEST_RUNNER ${CMAKE_BINARY_DIR}/tests/yorel_test_runner)

# The runner's command for a test of `timeout` seconds: it stops the test a
# little before ctest would, so that it can still clean up.
function(yorel_test_command out timeout)
  math(EXPR own "${timeout} - 10")
  set(${out} ${YOREL_TEST_RUNNER} --timeout ${own}
      "ASAN_OPTIONS=${YOREL_ASAN_OPTIONS}"
      "LSAN_OPTIONS=${YOREL_LSAN_OPTIONS}"
      "UBSAN_OPTIONS=${YOREL_UBSAN_OPTIONS}"
      "YOREL_STAGE=${YOREL_STAGE}"
      "YOREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      "YOREL_TEST_TREE=${CMAKE_BINARY_DIR}"
      -- PARENT_SCOPE)
endfunction()

# yorel_add_test(name SOURCES ... [LIBS ...] [XVFB] [SERIAL] [TIMEOUT seconds])
# A GoogleTest executable run with the project's test main: every test case is
# its own CTest test, and each process gets a temporary HOME and its own log
# ring. XVFB gives each test case an X server of its own, so that long
# display tests spread over the cores. Tests that make cores, run the peer
# programs or read the log ring link yorel_testsupport.
function(yorel_add_test name)
  cmake_parse_arguments(T "XVFB;SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  yorel_test_command(runner ${T_TIMEOUT})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE yorel_testmain GTest::gtest GTest::gmock ${T_LIBS})
  add_dependencies(${name} yorel_test_runner)
  yorel_target_warnings(${name})
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_XVFB)
    list(APPEND runner ${CMAKE_SOURCE_DIR}/tools/with-xvfb.sh)
  endif()
  # The runner takes the environment as arguments: discovered tests lose a
  # list-valued ENVIRONMENT property on the way into the generated file.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${runner})
  # Listed right after linking: some 190 listings then run beside the build,
  # not one after another when ctest starts.
  gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# yorel_add_fuzz_target(name SOURCES ... [LIBS ...] CORPUS dir)
# A fuzz target: sources defining LLVMFuzzerTestOneInput, and a folder of
# seed inputs. Every test run replays it over each seed and fixed mutations
# of it (one test name_replay/seed per seed, so that slow targets spread over
# the cores); with YOREL_FUZZ it is linked with libFuzzer as `name`, and
# `make fuzz` runs every target registered here.
if(YOREL_FUZZ)
  add_custom_target(yorel_fuzz_targets)
endif()
function(yorel_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SOURCES OR NOT F_CORPUS)
    message(FATAL_ERROR "yorel_add_fuzz_target ${name}: SOURCES and CORPUS are required")
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "yorel_add_fuzz_target ${name}: no corpus folder ${corpus}")
  endif()
  if(YOREL_TESTS)
    add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    add_dependencies(${name}_replay yorel_test_runner)
    yorel_target_warnings(${name}_replay)
    yorel_test_command(runner 300)
    file(GLOB seeds LIST_DIRECTORIES false CONFIGURE_DEPENDS ${corpus}/*)
    foreach(seed ${seeds})
      get_filename_component(seed_name ${seed} NAME)
      add_test(NAME ${name}_replay/${seed_name} COMMAND ${runner} $<TARGET_FILE:${name}_replay> ${seed})
      set_tests_properties(${name}_replay/${seed_name} PROPERTIES TIMEOUT 300)
    endforeach()
  endif()
  if(YOREL_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    yorel_target_warnings(${name})
    add_dependencies(yorel_fuzz_targets ${name})
    set_property(GLOBAL APPEND PROPERTY YOREL_FUZZ_LIST "${name}\t$<TARGET_FILE:${name}>\t${corpus}")
  endif()
endfunction()

# Called once, at the end of the top-level list: the registered fuzz
# targets, one a line (name, program, seed folder; tab-separated), for
# scripts/run-fuzz.
function(yorel_write_fuzz_list)
  if(YOREL_FUZZ)
    get_property(lines GLOBAL PROPERTY YOREL_FUZZ_LIST)
    string(REPLACE ";" "\n" content "${lines}")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
  endif()
endfunction()

# yorel_add_plugin(name SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir])
# A plug-in module: a MODULE library named name.so (no "lib" prefix) in the
# staged system folder, linking the kit, whose only exported entry is the
# YOSLoadModule the kit's module macro defines.
function(yorel_add_plugin name)
  cmake_parse_arguments(P "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${YOREL_STAGE}/system)
  endif()
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ydk ${P_LIBS})
  yorel_target_warnings(${name})
  yorel_target_private_symbols(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
endfunction()

# Test plug-ins: built like plug-ins into a folder of their own, never into
# the staged system folder; tests copy the ones they need into a temporary
# installation tree.
set(YOREL_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/test-plugins)
function(yorel_add_test_plugin name)
  yorel_add_plugin(${name} OUTPUT_DIRECTORY ${YOREL_TEST_PLUGIN_DIR} ${ARGN})
endfunction()

# yorel_add_folder_archive(name extension default_output_dir description
#                          SOURCE_DIR dir [OUTPUT_DIRECTORY dir])
# Zips a folder kept in the tree into name.extension, by default in
# `default_output_dir`. Entry names are the files' paths inside the folder.
# The target is named name_extension.
function(yorel_add_folder_archive name extension default_output description)
  cmake_parse_arguments(A "" "SOURCE_DIR;OUTPUT_DIRECTORY" "" ${ARGN})
  if(NOT A_SOURCE_DIR)
    message(FATAL_ERROR "${description} ${name}: SOURCE_DIR is required")
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${default_output})
  endif()
  file(GLOB_RECURSE entries CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${A_SOURCE_DIR} ${A_SOURCE_DIR}/*)
  list(SORT entries)
  set(inputs "")
  foreach(entry ${entries})
    list(APPEND inputs ${A_SOURCE_DIR}/${entry})
  endforeach()
  set(archive ${A_OUTPUT_DIRECTORY}/${name}.${extension})
  # A fixed time stamp keeps the archive the same from build to build.
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUTPUT_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip "--mtime=2000-01-01 00:00:00 UTC" -- ${entries}
    WORKING_DIRECTORY ${A_SOURCE_DIR}
    DEPENDS ${inputs}
    COMMENT "${description} ${name}.${extension}"
    VERBATIM)
  add_custom_target(${name}_${extension} ALL DEPENDS ${archive})
endfunction()

# yorel_add_resource_archive(name SOURCE_DIR dir [OUTPUT_DIRECTORY dir])
# A resource folder (its resource.xml, localized variants and the files its
# tables name) as name.yrf, by default in the staged resources folder; the
# target is named name_yrf.
function(yorel_add_resource_archive name)
  yorel_add_folder_archive(${name} yrf ${YOREL_STAGE}/resources "Resource archive" ${ARGN})
endfunction()

# yorel_add_application_archive(name SOURCE_DIR dir [OUTPUT_DIRECTORY dir])
# An application folder (its manifest.xml and whatever else the archive
# carries) as name.ymf, by default in the staged apps folder; the target is
# named name_ymf.
function(yorel_add_application_archive name)
  yorel_add_folder_archive(${name} ymf ${YOREL_STAGE}/apps "Application archive" ${ARGN})
endfunction()
