# Shared settings for Quillmar's own targets.

if(QM_SANITIZE)
    add_compile_options(-fsanitize=${QM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QM_SANITIZE})
    # An address-checked program applies over a million relocations as it starts (its
    # checked globals' records): the tests start such programs thousands of times, so they
    # are linked at a fixed address. The ThreadSanitizer stage starts few: it keeps the default.
    if(QM_SANITIZE MATCHES "address")
        add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
    endif()
endif()
if(QM_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

include(PrecompiledHeaders)

# lld links the many test programs in a fraction of the default linker's time.
find_program(QM_LLD ld.lld)
if(QM_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_link_options(-fuse-ld=lld)
endif()

# Warnings as errors apply to our own code only, never to system headers.
function(qm_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # GCC 12 with optimisation reports overlapping copies inside std::string that cannot
    # happen (GCC bug 105329); it would break every release build with tests.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# qm_library(name SOURCES ... [DEPS ...] [SEPARATE_FILES] [OWN_UNITS file ...])
# Compiled a few files to a unit, which saves most of the headers' compile time in every
# build: file-local names must then differ between a library's files. SEPARATE_FILES compiles
# each file on its own, for a library whose files share file-local names; OWN_UNITS only the
# files named, whose file-local names another file of the library shares.
function(qm_library name)
    cmake_parse_arguments(ARG "SEPARATE_FILES" "" "SOURCES;DEPS;OWN_UNITS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    if(NOT ARG_SEPARATE_FILES)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
    if(ARG_OWN_UNITS)
        set_source_files_properties(${ARG_OWN_UNITS} TARGET_DIRECTORY ${name}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    qm_warnings(${name})
    if(QM_BUILD_TESTS AND "GTest::gtest" IN_LIST ARG_DEPS)
        qm_test_headers(${name})
    else()
        qm_precompiled_headers(${name})
    endif()
endfunction()

# qm_test(name SOURCES ... [DEPS ...] [LABELS ...] [OWN_MAIN] [CASES_APART suite ...]
#         [CASE_COST n])
# One GoogleTest program per module; each of its suites is a ctest entry. OWN_MAIN: a library in
# DEPS brings main() (the Kit's, which makes the application object first). CASES_APART: each
# case of these suites is an entry, in a process of its own. CASE_COST: each case burns or copies
# through drives and outside tools, seconds each; a suite's entry then costs its cases times n,
# so ctest starts the long tables first instead of leaving them as the run's tail.
function(qm_test name)
    if(NOT QM_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "OWN_MAIN" "CASE_COST" "SOURCES;DEPS;LABELS;CASES_APART" ${ARGN})
    # The ThreadSanitizer build runs only the threaded tests: build no others there, and
    # gather those under one target so that stage builds nothing the tests do not link.
    if(QM_SANITIZE STREQUAL "thread")
        if(NOT "tsan" IN_LIST ARG_LABELS)
            return()
        endif()
        if(NOT TARGET qm_tsan_tests)
            add_custom_target(qm_tsan_tests)
        endif()
        add_dependencies(qm_tsan_tests ${name})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # Compiled a few files to a unit: GoogleTest's templates are then instantiated once per
    # unit, not once per file, which is most of a test file's compile time. File-local names
    # must therefore differ between a program's files.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qm_test_support qm_test_sanitizer_options
                                          GTest::gtest GTest::gmock)
    if(NOT ARG_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    qm_warnings(${name})
    qm_test_headers(${name})
    qm_add_test_suites(${name} "${ARG_LABELS}" "${ARG_CASES_APART}" "${ARG_CASE_COST}")
endfunction()

# One ctest entry per GoogleTest suite of the program, found when ctest starts
# (cmake/AddTestSuites.cmake), so that a rebuilt program's new cases are run.
function(qm_add_test_suites name labels apart case_cost)
    set(environment "QM_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(QM_SANITIZE STREQUAL "thread")
        # The thread sanitizer cannot see into GLib, under Qt's loops: its slice allocator
        # hands pages between threads in a way taken for races. Plain malloc it sees. Set
        # before the program starts, since GLib reads it in its constructors.
        list(APPEND environment "G_SLICE=always-malloc")
    endif()
    set(props "ENVIRONMENT [==[${environment}]==]"
              "ENVIRONMENT_MODIFICATION [==[QM_BINARY_DIR=set:${CMAKE_BINARY_DIR}]==]")
    if(labels)
        list(APPEND props "LABELS [==[${labels}]==]")
    endif()
    list(JOIN props " " props)
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    file(WRITE "${base}_suite_props.txt" "${props}")
    file(GENERATE OUTPUT "${base}_suites_include.cmake" CONTENT
"set(QM_NAME [==[${name}]==])
set(QM_EXE [==[$<TARGET_FILE:${name}>]==])
set(QM_LIST [==[${base}_suites.cmake]==])
set(QM_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QM_PROPS [==[${base}_suite_props.txt]==])
set(QM_APART [==[${apart}]==])
set(QM_CASE_COST [==[${case_cost}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/AddTestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_suites_include.cmake")
endfunction()

# Fuzzing time scales with the cores the run has: SECONDS is a target's time on
# QM_FUZZ_REFERENCE_CORES cores, so the whole fuzz stage takes as long on any machine; never
# below QM_FUZZ_MIN_SECONDS a target.
set(QM_FUZZ_REFERENCE_CORES 8)
set(QM_FUZZ_MIN_SECONDS 5)
if(NOT QM_FUZZ_CORES)
    cmake_host_system_information(RESULT QM_FUZZ_CORES QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(QM_FUZZ_CORES ${QM_FUZZ_CORES} CACHE STRING "Cores the fuzz targets share when ctest runs them")

# qm_fuzzer(name SOURCE file DEPS ... [SECONDS n])
# Under QM_FUZZ a libFuzzer program that ctest runs for a bounded time; otherwise a replay
# program that feeds the stored corpus through the same entry point.
function(qm_fuzzer name)
    cmake_parse_arguments(ARG "" "SOURCE;SECONDS" "DEPS" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 15)
    endif()
    math(EXPR ARG_SECONDS "${ARG_SECONDS} * ${QM_FUZZ_CORES} / ${QM_FUZZ_REFERENCE_CORES}")
    if(ARG_SECONDS LESS QM_FUZZ_MIN_SECONDS)
        set(ARG_SECONDS ${QM_FUZZ_MIN_SECONDS})
    endif()
    set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    if(QM_FUZZ)
        add_executable(${name} ${ARG_SOURCE})
        # The fuzz stage builds these alone, not every library of the program.
        if(NOT TARGET qm_fuzzers)
            add_custom_target(qm_fuzzers)
        endif()
        add_dependencies(qm_fuzzers ${name})
        target_link_libraries(${name} PRIVATE ${ARG_DEPS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        qm_warnings(${name})
        set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
        add_test(NAME ${name}
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                    $<TARGET_FILE:${name}> -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048
                    ${work} ${corpus})
        set_tests_properties(${name} PROPERTIES LABELS fuzz)
        file(MAKE_DIRECTORY ${work})
    elseif(QM_BUILD_TESTS AND NOT QM_SANITIZE STREQUAL "thread")
        if(NOT TARGET qm_fuzz_replay_main)
            qm_library(qm_fuzz_replay_main SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
        endif()
        add_executable(${name}_replay ${ARG_SOURCE})
        target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} qm_fuzz_replay_main
                                                     qm_test_sanitizer_options)
        qm_warnings(${name}_replay)
        add_test(NAME ${name}_replay COMMAND ${name}_replay ${corpus})
    endif()
endfunction()
