# Precompiled headers for Quillmar's libraries and programs, its tests and their tools.
#
# The standard library's, Qt's and GoogleTest's headers were a third of a unit's compile time,
# parsed again in every unit of every build. Each target reuses one of a few precompiled
# headers instead, picked by what it links: Qt's widgets, Qt's core, or neither; a test target
# also gets GoogleTest's. The pick waits for the end of configuration, when every target's
# libraries are known.
#
# A precompiled header serves only units compiled with the same language options, so every
# unit is position-independent (as Qt requires of the code that uses it) and built with
# -pthread (which some system libraries bring to their users' units). A file given options of
# its own sets SKIP_PRECOMPILE_HEADERS.
add_compile_options(-fPIC -pthread)

set(QM_STD_HEADERS
    <algorithm> <atomic> <cerrno> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <string> <string_view> <thread> <utility> <vector>)
set(QM_QT_CORE_HEADERS
    <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QObject> <QPointer>
    <QProcess> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)
set(QM_QT_WIDGETS_HEADERS
    <QAction> <QApplication> <QCheckBox> <QDialog> <QHBoxLayout> <QIcon> <QImage> <QLabel>
    <QPainter> <QProgressBar> <QPushButton> <QSlider> <QVBoxLayout> <QWidget>)

# qm_precompiled_headers(target): marks a library of the program for a precompiled header.
function(qm_precompiled_headers target)
    set_property(GLOBAL APPEND PROPERTY QM_PCH_TARGETS ${target})
endfunction()

# qm_test_headers(target): the same for a test program or test library.
function(qm_test_headers target)
    set_property(GLOBAL APPEND PROPERTY QM_PCH_TEST_TARGETS ${target})
endfunction()

# qm_qt_use(target OUT): "widgets" when the target's compile takes Qt's widgets, "core" when
# it takes only other Qt modules, "" when it takes no Qt. Only what reaches its units counts:
# its own libraries and, through them, their public ones.
function(qm_qt_use target out)
    set(use "")
    get_target_property(todo ${target} LINK_LIBRARIES)
    set(seen "")
    while(todo)
        list(POP_FRONT todo lib)
        if(NOT lib OR lib MATCHES "^\\$<" OR lib IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${lib})
        if(lib MATCHES "^Qt6::(Widgets|MultimediaWidgets)$")
            set(use widgets)
        elseif(lib MATCHES "^Qt6::" AND NOT use)
            set(use core)
        elseif(TARGET ${lib} AND NOT lib MATCHES "::")
            get_target_property(aliased ${lib} ALIASED_TARGET)
            if(aliased)
                list(APPEND todo ${aliased})
                continue()
            endif()
            get_target_property(public ${lib} INTERFACE_LINK_LIBRARIES)
            if(public)
                list(APPEND todo ${public})
            endif()
        endif()
    endwhile()
    set(${out} "${use}" PARENT_SCOPE)
endfunction()

# qm_header_set(name LINKS ... HEADERS ...): the target that compiles one precompiled header.
function(qm_header_set name)
    cmake_parse_arguments(ARG "" "" "LINKS;HEADERS" ${ARGN})
    if(TARGET ${name})
        return()
    endif()
    add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# qm_targets_under(dir OUT): every target made in `dir` and the directories under it.
function(qm_targets_under dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        qm_targets_under(${subdirectory} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# qm_unmarked_targets(OUT): the C++ programs and libraries no one marked (the application, its
# modules, the benchmarks, the fuzz targets, the test tools and launchers), a quarter of the
# test build's compile time without a precompiled header. Left out: a target compiled with
# language options of its own (no -fPIC: the interposer's plain build; hidden symbols: the
# modules) and one with C sources.
function(qm_unmarked_targets out)
    get_property(marked GLOBAL PROPERTY QM_PCH_TARGETS)
    get_property(marked_tests GLOBAL PROPERTY QM_PCH_TEST_TARGETS)
    qm_targets_under(${CMAKE_SOURCE_DIR} all)
    set(unmarked "")
    foreach(target IN LISTS all)
        get_target_property(type ${target} TYPE)
        get_target_property(options ${target} COMPILE_OPTIONS)
        get_target_property(sources ${target} SOURCES)
        get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
        if(target IN_LIST marked OR target IN_LIST marked_tests
           OR NOT type MATCHES "^(EXECUTABLE|(STATIC|SHARED|MODULE|OBJECT)_LIBRARY)$"
           OR NOT "-fPIC" IN_LIST options OR visibility OR sources MATCHES "\\.c(;|$)")
            continue()
        endif()
        list(APPEND unmarked ${target})
    endforeach()
    set(${out} ${unmarked} PARENT_SCOPE)
endfunction()

# Runs once every target is made: gives each marked target, and every unmarked one, the header
# that fits it.
function(qm_attach_precompiled_headers)
    get_property(products GLOBAL PROPERTY QM_PCH_TARGETS)
    get_property(tests GLOBAL PROPERTY QM_PCH_TEST_TARGETS)
    qm_unmarked_targets(unmarked)
    list(APPEND products ${unmarked})
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    if(tests)
        find_package(GTest REQUIRED)
    endif()
    foreach(target IN LISTS products tests)
        qm_qt_use(${target} qt)
        set(kind qm)
        set(links "")
        set(headers ${QM_STD_HEADERS})
        if(target IN_LIST tests)
            string(APPEND kind _test)
            list(APPEND links GTest::gtest)
            list(APPEND headers <regex> <gtest/gtest.h>)
        endif()
        if(qt)
            string(APPEND kind _qt_${qt})
            list(APPEND headers ${QM_QT_CORE_HEADERS})
            if(qt STREQUAL "widgets")
                list(APPEND links Qt6::Widgets)
                list(APPEND headers ${QM_QT_WIDGETS_HEADERS})
            else()
                list(APPEND links Qt6::Core)
            endif()
        endif()
        qm_header_set(${kind}_headers LINKS ${links} HEADERS ${headers})
        target_precompile_headers(${target} REUSE_FROM ${kind}_headers)
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qm_attach_precompiled_headers)
