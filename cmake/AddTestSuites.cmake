# Run by ctest, before it runs anything: lists a GoogleTest program's cases and adds one test per
# suite, which runs that suite's cases in one process. A process per case cost a start of the
# program and of the sanitizers' run time each, a large part of the suite's time on 2 cores.
#
# Set by the caller: QM_NAME (the program's target), QM_EXE, QM_LIST (the generated test file),
# QM_WORKDIR, QM_PROPS (a file of set_tests_properties arguments shared by every test), QM_APART
# (the suites whose cases cannot share a process: each case is a test of its own), QM_CASE_COST
# (empty, or a case's cost: ctest starts the costliest entries first).
# QM_TEST_TIMEOUT in the environment is a case's limit; a suite gets that per case.

if(NOT EXISTS "${QM_EXE}")
    add_test("${QM_NAME}_NOT_BUILT" "${QM_NAME}_NOT_BUILT")
    return()
endif()
if(NOT EXISTS "${QM_LIST}" OR "${QM_EXE}" IS_NEWER_THAN "${QM_LIST}"
   OR "${QM_PROPS}" IS_NEWER_THAN "${QM_LIST}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${QM_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QM_LIST}")
    # Listing starts the program once; a large sanitized program on a busy 2-core machine takes
    # far longer than an idle one.
    execute_process(COMMAND "${QM_EXE}" --gtest_list_tests
                    WORKING_DIRECTORY "${QM_WORKDIR}"
                    TIMEOUT 120
                    OUTPUT_VARIABLE listing
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${QM_EXE} could not list its tests (${status}):\n${listing}")
    endif()

    set(case_limit 120)
    if(DEFINED ENV{QM_TEST_TIMEOUT})
        set(case_limit $ENV{QM_TEST_TIMEOUT})
    endif()
    file(READ "${QM_PROPS}" shared_props)

    set(script "")
    # A test of the program's cases that `filter` selects, `cases` of them. It counts as skipped
    # only when every case was skipped: after "0 tests" passed, gtest's summary may list skipped
    # cases alone, never a failed one (ctest's skip pattern outranks the exit code).
    macro(add_entry test filter cases)
        math(EXPR limit "${case_limit} * ${cases}")
        set(cost "")
        if(NOT QM_CASE_COST STREQUAL "")
            math(EXPR cost "${QM_CASE_COST} * ${cases}")
            set(cost " COST ${cost}")
        endif()
        string(APPEND script
               "add_test([==[${test}]==] \"${QM_EXE}\" [==[--gtest_filter=${filter}]==])\n"
               "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY \"${QM_WORKDIR}\"\n"
               "    TIMEOUT ${limit}${cost} SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests\\.[^[]*(\\[  SKIPPED \\][^[]*)*$]==]\n"
               "    ${shared_props})\n")
    endmacro()
    # Whether `suite` is one of QM_APART, by list(FIND): ctest reads this file under its
    # own policies, and setting one here is warned of on every run.
    macro(find_apart)
        list(FIND QM_APART "${suite}" apart_at)
    endmacro()
    # Suites of one name live in several programs: a test's name starts with its program's.
    macro(end_suite)
        find_apart()
        if(NOT suite STREQUAL "" AND apart_at EQUAL -1 AND cases GREATER 0)
            add_entry("${QM_NAME}:${suite}" "${suite}.*" ${cases})
        endif()
    endmacro()

    set(suite "")
    set(cases 0)
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.")
            end_suite()
            set(suite "${CMAKE_MATCH_1}")
            set(cases 0)
            if(suite MATCHES "(^|/)DISABLED_")
                set(suite "")
            endif()
        elseif(line MATCHES "^  ([^ ]+)")
            set(case "${CMAKE_MATCH_1}")
            if(NOT case MATCHES "^DISABLED_")
                math(EXPR cases "${cases} + 1")
                find_apart()
                if(NOT suite STREQUAL "" AND NOT apart_at EQUAL -1)
                    add_entry("${QM_NAME}:${suite}.${case}" "${suite}.${case}" 1)
                endif()
            endif()
        endif()
    endforeach()
    end_suite()
    file(WRITE "${QM_LIST}" "${script}")
endif()
include("${QM_LIST}")
