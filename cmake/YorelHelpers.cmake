# Project-wide compile settings and the helpers every component uses.

set(YOREL_WARNINGS -Wall -Wextra)
if(YOREL_SANITIZE)
  # vptr checks are off: interfaces cross library boundaries with hidden type info.
  set(YOREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # The alignment, null and pointer-overflow checks instrument every access
  # and are a fifth of the time a sanitized object takes to build, in the
  # largest ones half. The address sanitizer still reports a null
  # dereference with its stack; fuzzing campaigns, which drive the byte
  # parsers where a misaligned read would be, keep them.
  if(NOT YOREL_FUZZ)
    list(APPEND YOREL_SANITIZER_FLAGS -fno-sanitize=alignment,null,pointer-overflow)
  endif()
  add_compile_options(${YOREL_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Test code itself is compiled plain: the code under test keeps every check
  # (the runtime is linked in, so leaks and the product's own accesses are
  # still caught), and a plain test object costs half the time to build on a
  # two-core machine and a third of the space. Nor does it carry line
  # tables: a report still names the test's functions (the product's frames
  # keep their lines), and its objects build a seventh faster without them.
  set(YOREL_TEST_CODE_OPTIONS -fno-sanitize=all -g0)
  set(YOREL_TEST_CODE_DEFINITIONS YOREL_ASAN_RUNTIME=1)
endif()
if(YOREL_TSAN)
  if(YOREL_SANITIZE)
    message(FATAL_ERROR "YOREL_TSAN needs YOREL_SANITIZE=OFF: the two sanitizers do not mix")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # Asio's handler fences are not modelled by the sanitizer; GCC warns on
  # each one, which -Werror turns into a failed build.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-tsan>)
  add_link_options(-fsanitize=thread)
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

# intercept_tls_get_addr=0: this compiler's sanitizer guesses a dynamic TLS
# block's extent from the two words before it whenever the block starts 16
# bytes into a page, which with today's C library is an allocator header; the
# leak check at exit then scans that made-up range and crashes ("Tracer caught
# signal 11") as the heap happens to lie. The blocks are still scanned as
# heap blocks reachable from each thread's vector.
set(YOREL_ASAN_OPTIONS "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0")
set(YOREL_LSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")
set(YOREL_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
set(YOREL_TSAN_OPTIONS "halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp")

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
      "TSAN_OPTIONS=${YOREL_TSAN_OPTIONS}"
      "YOREL_STAGE=${YOREL_STAGE}"
      "YOREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      "YOREL_TEST_TREE=${CMAKE_BINARY_DIR}"
      -- PARENT_SCOPE)
endfunction()

# yorel_add_test(name SOURCES ... [LIBS ...] [XVFB] [SERIAL] [INSTRUMENTED] [TIMEOUT seconds])
# A GoogleTest executable run with the project's test main: every test suite
# is its own CTest test, run in one process in which each test case gets a
# temporary HOME and folder of its own; each process gets its own log ring.
# XVFB gives each suite an X server of its own, so that long display tests
# spread over the cores. TIMEOUT bounds one test case. Tests that make cores,
# run the peer programs or read the log ring link yorel_testsupport.
# Suites whose cases need a process each: tests/isolated-suites.txt.
# INSTRUMENTED: the sources include product code, which keeps the sanitizers.
set(YOREL_ISOLATED_FILE ${CMAKE_SOURCE_DIR}/tests/isolated-suites.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${YOREL_ISOLATED_FILE})
file(STRINGS ${YOREL_ISOLATED_FILE} YOREL_ISOLATED_SUITES REGEX "^[^#]")
list(TRANSFORM YOREL_ISOLATED_SUITES STRIP)
string(REPLACE ";" "," YOREL_ISOLATED_SUITES "${YOREL_ISOLATED_SUITES}")
# The longest tests' costs, so that a tree with no timings yet starts them
# first: tests/test-costs.txt, as "name=seconds,...".
set(YOREL_COSTS_FILE ${CMAKE_SOURCE_DIR}/tests/test-costs.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${YOREL_COSTS_FILE})
file(STRINGS ${YOREL_COSTS_FILE} YOREL_TEST_COSTS REGEX "^[^#]")
list(TRANSFORM YOREL_TEST_COSTS STRIP)
list(TRANSFORM YOREL_TEST_COSTS REPLACE "[ \t]+" "=")
string(REPLACE ";" "," YOREL_TEST_COSTS "${YOREL_TEST_COSTS}")

# The cost tests/test-costs.txt gives test `name`, or nothing.
function(yorel_test_cost out name)
  set(cost "")
  string(REPLACE "," ";" entries "${YOREL_TEST_COSTS}")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(cost ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} "${cost}" PARENT_SCOPE)
endfunction()

# Compile settings of test code (see YOREL_TEST_CODE_OPTIONS above).
function(yorel_test_code target)
  target_compile_options(${target} PRIVATE ${YOREL_TEST_CODE_OPTIONS})
  target_compile_definitions(${target} PRIVATE ${YOREL_TEST_CODE_DEFINITIONS})
endfunction()

function(yorel_add_test name)
  cmake_parse_arguments(T "XVFB;SERIAL;INSTRUMENTED" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  yorel_test_command(runner ${T_TIMEOUT})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE yorel_testmain GTest::gtest GTest::gmock ${T_LIBS})
  # Test programs need no address randomisation, and without it they carry no
  # relocation table: a sanitized test program is a quarter smaller.
  target_link_options(${name} PRIVATE -no-pie)
  add_dependencies(${name} yorel_test_runner)
  yorel_target_warnings(${name})
  if(T_INSTRUMENTED)
    target_compile_definitions(${name} PRIVATE ${YOREL_TEST_CODE_DEFINITIONS})
  else()
    yorel_test_code(${name})
    if(TARGET yorel_test_pch)
      target_precompile_headers(${name} REUSE_FROM yorel_test_pch)
      target_compile_options(${name} PRIVATE -pthread)
    endif()
  endif()
  if(T_XVFB)
    list(APPEND runner ${CMAKE_SOURCE_DIR}/tools/with-xvfb.sh)
  endif()
  # The suites are listed right after linking, beside the rest of the build.
  set(runner_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_runner.cmake)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(quoted "")
  foreach(arg IN LISTS runner)
    string(APPEND quoted " [==[${arg}]==]")
  endforeach()
  file(WRITE ${runner_file} "set(runner${quoted})\n")
  set(serial OFF)
  if(T_SERIAL)
    set(serial ON)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites_file}
            -D RUNNER=${runner_file} -D DIR=${CMAKE_CURRENT_BINARY_DIR}
            -D TIMEOUT=${T_TIMEOUT} -D SERIAL=${serial} -D ISOLATED=${YOREL_ISOLATED_SUITES}
            -D COSTS=${YOREL_TEST_COSTS}
            -P ${CMAKE_SOURCE_DIR}/cmake/YorelListSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "else()\n"
    "  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# yorel_add_fuzz_target(name SOURCES ... [LIBS ...] [INCLUDES ...] [MAX_LEN n] CORPUS dir)
# A fuzz target: sources defining LLVMFuzzerTestOneInput, and a folder of
# seed inputs; MAX_LEN is the longest input a campaign makes (1 MiB unless
# given: a whole file; a frame's own maximum for frame decoders). Register it
# outside the test switch: campaigns build with tests off. Every test run replays it over each seed and fixed mutations
# of it (tests name_replay/N, eight seeds each); with YOREL_FUZZ it is linked with libFuzzer as `name`, and
# `make fuzz` runs every target registered here.
if(YOREL_FUZZ)
  add_custom_target(yorel_fuzz_targets)
endif()
function(yorel_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 1048576)
  endif()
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
    target_link_options(${name}_replay PRIVATE -no-pie)
    target_include_directories(${name}_replay PRIVATE ${F_INCLUDES})
    add_dependencies(${name}_replay yorel_test_runner)
    yorel_target_warnings(${name}_replay)
    # Eight seeds a process: start-up is paid once for them, and the seeds
    # of a slow target still spread over the cores.
    yorel_test_command(runner 1200)
    file(GLOB seeds LIST_DIRECTORIES false CONFIGURE_DEPENDS ${corpus}/*)
    list(SORT seeds)
    list(LENGTH seeds count)
    set(part 0)
    while(count GREATER 0)
      list(SUBLIST seeds 0 8 chunk)
      if(count GREATER 8)
        list(SUBLIST seeds 8 -1 seeds)
      else()
        set(seeds "")
      endif()
      list(LENGTH seeds count)
      add_test(NAME ${name}_replay/${part} COMMAND ${runner} $<TARGET_FILE:${name}_replay> ${chunk})
      set_tests_properties(${name}_replay/${part} PROPERTIES TIMEOUT 1200)
      yorel_test_cost(cost ${name}_replay/${part})
      if(cost)
        set_tests_properties(${name}_replay/${part} PROPERTIES COST ${cost})
      endif()
      math(EXPR part "${part} + 1")
    endwhile()
  endif()
  if(YOREL_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_include_directories(${name} PRIVATE ${F_INCLUDES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    yorel_target_warnings(${name})
    add_dependencies(yorel_fuzz_targets ${name})
    set_property(GLOBAL APPEND PROPERTY YOREL_FUZZ_LIST "${name}\t$<TARGET_FILE:${name}>\t${corpus}\t${F_MAX_LEN}")
  endif()
endfunction()

# Called once, at the end of the top-level list: the registered fuzz
# targets, one a line (name, program, seed folder, longest input; tab-separated), for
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
# A plug-in whose target is gone would stay in the staged system folder of
# an existing tree, and every program would still load it: at each configure
# the folder keeps only the modules some target of this tree makes.
function(yorel_collect_stage_modules dir out)
  set(names ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
      if(folder STREQUAL "${YOREL_STAGE}/system")
        get_target_property(output ${target} OUTPUT_NAME)
        if(NOT output)
          set(output ${target})
        endif()
        list(APPEND names "${output}.so")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    yorel_collect_stage_modules(${subdir} names)
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(yorel_prune_stage_system)
  set(made "")
  yorel_collect_stage_modules(${CMAKE_SOURCE_DIR} made)
  file(GLOB staged LIST_DIRECTORIES false "${YOREL_STAGE}/system/*.so")
  foreach(path IN LISTS staged)
    get_filename_component(name ${path} NAME)
    if(NOT name IN_LIST made)
      message(STATUS "Removing ${name} from the staged system folder: no target makes it")
      file(REMOVE ${path})
    endif()
  endforeach()
endfunction()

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
#                          SOURCE_DIR dir [OUTPUT_DIRECTORY dir] [IMAGES dir...]
#                          [ENTRIES name=file...] [LEAVE name...]
#                          [ALLOW_MISSING_IMAGES])
# Zips a folder kept in the tree into name.extension, by default in
# `default_output_dir`, through tools/build-archive. Entry names are the
# files' paths inside the folder; the pictures its "images.txt" lists are
# made on the way (icons of the desktop theme, our drawings of its
# "drawings/" folder, of an IMAGES folder or of resources/drawings). An IMAGES
# folder (a program's pictures that several archives carry) adds the lines of
# its own "images.txt". The build fails when a window table asks for an image
# the archive lacks, unless ALLOW_MISSING_IMAGES (a fixture of that case).
# ENTRIES adds files made by the build under names of their own; LEAVE keeps
# files of the folder out (the sources of such files). The target is named
# name_extension.
function(yorel_add_folder_archive name extension default_output description)
  cmake_parse_arguments(A "ALLOW_MISSING_IMAGES" "SOURCE_DIR;OUTPUT_DIRECTORY" "IMAGES;ENTRIES;LEAVE" ${ARGN})
  if(NOT A_SOURCE_DIR)
    message(FATAL_ERROR "${description} ${name}: SOURCE_DIR is required")
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${default_output})
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${A_SOURCE_DIR}/*)
  list(SORT inputs)
  set(archive ${A_OUTPUT_DIRECTORY}/${name}.${extension})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.${extension}.d)
  set(options "")
  if(A_ALLOW_MISSING_IMAGES)
    list(APPEND options --allow-missing-images)
  endif()
  foreach(folder ${A_IMAGES})
    file(GLOB pictures CONFIGURE_DEPENDS LIST_DIRECTORIES false ${folder}/*)
    list(APPEND inputs ${pictures})
    list(APPEND options --images ${folder})
  endforeach()
  foreach(entry ${A_ENTRIES})
    string(REGEX REPLACE "^[^=]*=" "" made "${entry}")
    list(APPEND inputs ${made})
    list(APPEND options --entry ${entry})
  endforeach()
  foreach(left ${A_LEAVE})
    list(APPEND options --leave ${left})
  endforeach()
  # The theme icons and shared drawings read are found as the archive is
  # built: they come back to the build as a depfile.
  add_custom_command(OUTPUT ${archive}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/build-archive
            --source ${A_SOURCE_DIR} --output ${archive} --work ${work}
            --drawings ${CMAKE_SOURCE_DIR}/resources/drawings --icon-themes ${YOREL_ICON_THEME_DIR}
            --rsvg-convert ${YOREL_RSVG_CONVERT} --depfile ${work}/depends.d ${options}
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/tools/build-archive
    DEPFILE ${work}/depends.d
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

# yorel_add_activity_template(name SOURCE_DIR dir)
# An activity template package name.ywt in the staged templates folder of
# the activity wizard: the folder's description, resource indexes and the
# pictures of its "images.txt", and the template page that
# yorel-template-page makes of its "page.txt" as the entry "page.ink". The
# target is named name_ywt.
function(yorel_add_activity_template name)
  cmake_parse_arguments(T "" "SOURCE_DIR" "" ${ARGN})
  if(NOT T_SOURCE_DIR)
    message(FATAL_ERROR "Activity template ${name}: SOURCE_DIR is required")
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.page)
  set(page ${work}/page.ink)
  # The page maker loads the staged plug-ins; it runs with a home of its own.
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/home
    COMMAND ${CMAKE_COMMAND} -E env "YOREL_APPLICATION_DIR=${YOREL_STAGE}" "HOME=${work}/home"
            "ASAN_OPTIONS=${YOREL_ASAN_OPTIONS}" "LSAN_OPTIONS=${YOREL_LSAN_OPTIONS}"
            "UBSAN_OPTIONS=${YOREL_UBSAN_OPTIONS}"
            $<TARGET_FILE:yorel-template-page> ${T_SOURCE_DIR}/page.txt ${page}
    DEPENDS ${T_SOURCE_DIR}/page.txt yorel-template-page objectmodel gui_render
    COMMENT "Template page of ${name}"
    VERBATIM)
  yorel_add_folder_archive(${name} ywt ${YOREL_STAGE}/system/con_lessonwizard/templates "Activity template"
    SOURCE_DIR ${T_SOURCE_DIR} ENTRIES page.ink=${page} LEAVE page.txt)
  add_dependencies(${name}_ywt yos_oem_yrf yos_common_yrf)
endfunction()

# yorel_add_content_pack(name SOURCE_DIR dir [STAGE_DIRECTORY dir])
# A content pack name.ycf in the current build folder, made from a folder
# kept in the tree: its XML documents as they stand and, for each line
# "SIGNATURE drawing [group N]" of its "pictures.txt", the lesson
# data/SIGNATURE.ink and thumbnail thumbs/SIGNATURE.png that yorel-ink-asset
# makes of drawings/<drawing>.svg (drawn at the drawing's own size; with
# "group N" the lesson holds N copies as one group). The pack tool zips it in
# its reproducible mode: the same sources give the same bytes. With
# STAGE_DIRECTORY a copy goes there too. The target is name_ycf; its property
# YOREL_PACK_FILE holds the pack's path and YOREL_PACK_WORK the folder of the
# pictures, lessons and thumbnails.
function(yorel_add_content_pack name)
  cmake_parse_arguments(C "" "SOURCE_DIR;STAGE_DIRECTORY" "" ${ARGN})
  if(NOT C_SOURCE_DIR)
    message(FATAL_ERROR "Content pack ${name}: SOURCE_DIR is required")
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.ycf.d)
  set(pack ${CMAKE_CURRENT_BINARY_DIR}/${name}.ycf)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${C_SOURCE_DIR}/pictures.txt)
  file(STRINGS ${C_SOURCE_DIR}/pictures.txt lines REGEX "^[^#]")
  file(GLOB documents CONFIGURE_DEPENDS LIST_DIRECTORIES false ${C_SOURCE_DIR}/*.xml)
  # The drawings and their list are no entries of the pack.
  file(GLOB drawings CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${C_SOURCE_DIR} ${C_SOURCE_DIR}/drawings/*)
  set(drops --drop pictures.txt)
  foreach(drawing IN LISTS drawings)
    list(APPEND drops --drop ${drawing})
  endforeach()
  # The asset maker loads the staged plug-ins; it runs with a home of its own,
  # as the tests run it.
  set(maker ${CMAKE_COMMAND} -E env "YOREL_APPLICATION_DIR=${YOREL_STAGE}" "ASAN_OPTIONS=${YOREL_ASAN_OPTIONS}"
            "LSAN_OPTIONS=${YOREL_LSAN_OPTIONS}" "UBSAN_OPTIONS=${YOREL_UBSAN_OPTIONS}")
  set(made "")
  set(drawn "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(LENGTH words count)
    if(count EQUAL 0)
      continue()
    endif()
    list(GET words 0 signature)
    if(NOT count EQUAL 2 AND NOT count EQUAL 4)
      message(FATAL_ERROR "Content pack ${name}: the picture line \"${line}\" is not \"SIGNATURE drawing [group N]\"")
    endif()
    list(GET words 1 drawing)
    set(options "")
    if(count EQUAL 4)
      list(GET words 2 word)
      list(GET words 3 copies)
      if(NOT word STREQUAL "group")
        message(FATAL_ERROR "Content pack ${name}: the picture line \"${line}\" is not \"SIGNATURE drawing [group N]\"")
      endif()
      set(options --group ${copies})
    endif()
    set(svg ${C_SOURCE_DIR}/drawings/${drawing}.svg)
    set(picture ${work}/pictures/${drawing}.png)
    if(NOT drawing IN_LIST drawn)
      list(APPEND drawn ${drawing})
      add_custom_command(OUTPUT ${picture}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/pictures
        COMMAND ${YOREL_RSVG_CONVERT} --format png --output ${picture} ${svg}
        DEPENDS ${svg}
        VERBATIM)
    endif()
    set(lesson ${work}/pack/data/${signature}.ink)
    set(thumbnail ${work}/pack/thumbs/${signature}.png)
    add_custom_command(OUTPUT ${lesson} ${thumbnail}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/pack/data ${work}/pack/thumbs ${work}/home/${signature}
      COMMAND ${maker} HOME=${work}/home/${signature} $<TARGET_FILE:yorel-ink-asset> ${picture} ${lesson}
              --thumb ${thumbnail} ${options}
      DEPENDS ${picture} yorel-ink-asset objectmodel gui_render
      VERBATIM)
    list(APPEND made ${lesson} ${thumbnail})
  endforeach()
  add_custom_command(OUTPUT ${pack}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/content/content_pack_tool.py build ${pack}
            ${C_SOURCE_DIR} ${work}/pack ${drops} --reproducible
    DEPENDS ${documents} ${made} ${CMAKE_SOURCE_DIR}/tools/content/content_pack_tool.py
    COMMENT "Content pack ${name}.ycf"
    VERBATIM)
  set(outputs ${pack})
  if(C_STAGE_DIRECTORY)
    add_custom_command(OUTPUT ${C_STAGE_DIRECTORY}/${name}.ycf
      COMMAND ${CMAKE_COMMAND} -E make_directory ${C_STAGE_DIRECTORY}
      COMMAND ${CMAKE_COMMAND} -E copy ${pack} ${C_STAGE_DIRECTORY}/${name}.ycf
      DEPENDS ${pack}
      VERBATIM)
    list(APPEND outputs ${C_STAGE_DIRECTORY}/${name}.ycf)
  endif()
  add_custom_target(${name}_ycf ALL DEPENDS ${outputs})
  add_dependencies(${name}_ycf yos_oem_yrf yos_common_yrf)
  set_target_properties(${name}_ycf PROPERTIES YOREL_PACK_FILE ${pack} YOREL_PACK_WORK ${work})
endfunction()
