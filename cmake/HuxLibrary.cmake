include(GNUInstallDirs)
# Where "cmake --install" puts the libraries' public headers and the CMake
# package "hux" (find_package(hux), targets hux::<library>). As in KDE
# Frameworks, users see both the header folder and its parent, so that
# <hux/huxcvMasks.h> and <huxcvMasks.h> both work.
set(HUX_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/hux")
set(HUX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/hux")
# The installed suite: programs in bin, libraries (the resource library huxRsc
# among them) in lib, the decoder plug-ins and the stand-ins of the hardware
# runtimes in a folder of the suite's own below lib, the README in
# share/doc/telvora.
set(HUX_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}/telvora/plugins")
set(HUX_INSTALL_RUNTIMEDIR "${CMAKE_INSTALL_LIBDIR}/telvora/runtimes")
set(HUX_INSTALL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/telvora")
# The installed tree finds its own files by their place relative to the
# program, never through LD_LIBRARY_PATH nor an absolute path: it can be
# installed under any prefix and moved as a whole.
file(RELATIVE_PATH HUX_LIBDIR_FROM_BINDIR
    "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH HUX_PLUGINDIR_FROM_BINDIR
    "/${CMAKE_INSTALL_BINDIR}" "/${HUX_INSTALL_PLUGINDIR}")
file(RELATIVE_PATH HUX_LIBDIR_FROM_PLUGINDIR
    "/${HUX_INSTALL_PLUGINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH HUX_RUNTIMEDIR_FROM_PLUGINDIR
    "/${HUX_INSTALL_PLUGINDIR}" "/${HUX_INSTALL_RUNTIMEDIR}")
file(RELATIVE_PATH HUX_RUNTIMEDIR_FROM_BINDIR
    "/${CMAKE_INSTALL_BINDIR}" "/${HUX_INSTALL_RUNTIMEDIR}")
file(RELATIVE_PATH HUX_LIBDIR_FROM_RUNTIMEDIR
    "/${HUX_INSTALL_RUNTIMEDIR}/runtime" "/${CMAKE_INSTALL_LIBDIR}")
foreach(variable HUX_LIBDIR_FROM_BINDIR HUX_PLUGINDIR_FROM_BINDIR HUX_LIBDIR_FROM_PLUGINDIR
        HUX_RUNTIMEDIR_FROM_PLUGINDIR HUX_RUNTIMEDIR_FROM_BINDIR HUX_LIBDIR_FROM_RUNTIMEDIR)
    string(REGEX REPLACE "/$" "" ${variable} "${${variable}}")
endforeach()
# The stand-ins carry the vendor runtimes' file names, and the installed
# plug-ins find them before the machine's own runtimes: a site with the real
# devices installs without them.
option(HUX_INSTALL_STANDIN_RUNTIMES
    "Install the stand-ins of the hardware decoders' runtimes for the installed plug-ins" ON)
# What builds code for AddressSanitizer and UndefinedBehaviorSanitizer: the
# sanitized library variants and the tests built against them.
set(HUX_ASAN_UBSAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

# hux_add_library(<name> [MODULE] [INSTALL] [SOURCES ...] [PUBLIC_HEADERS ...]
#                 [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                 [LOG_CATEGORY <variable> <category>])
#
# Adds a shared library (a module with MODULE) with hidden visibility, the
# project's version as its VERSION and the major version as its SOVERSION
# (a shared library's; a module has none), the alias hux::<name> and a
# generated export header "<name>_export.h" that
# defines <NAME>_EXPORT and <NAME>_TEST_EXPORT. The latter marks classes that
# are exported only so that the library's own tests can reach them: it
# exports in a build with the tests (HUX_BUILD_TESTS) and is empty in a
# release build without them, where such classes stay inside the library.
#
# Only the headers listed under PUBLIC_HEADERS reach the library's users: each
# gets a forwarding header in a generated include folder, which is the only
# source folder on the users' include path. The folders that add sources (the
# library's own folder and its concern folders) are private include paths.
#
# INSTALL makes "cmake --install" install the library, its public headers and
# its export header, and puts it into the package "hux" as hux::<name>.
#
# LOG_CATEGORY generates "<name>Logging.h" declaring the logging category
# <variable> named <category> (for example lcHuxCore "hux.core"), compiled
# into the library and private to it.
function(hux_add_library name)
    cmake_parse_arguments(ARG "MODULE;INSTALL" ""
        "SOURCES;PUBLIC_HEADERS;PUBLIC_LIBS;PRIVATE_LIBS;LOG_CATEGORY" ${ARGN})
    if(ARG_MODULE)
        add_library(${name} MODULE)
    else()
        add_library(${name} SHARED)
        # libname.so.1 -> libname.so.1.0.0: users link against the major version
        set_target_properties(${name} PROPERTIES
            VERSION "${PROJECT_VERSION}" SOVERSION "${PROJECT_VERSION_MAJOR}")
    endif()
    add_library(hux::${name} ALIAS ${name})

    string(TOUPPER "${name}" upper)
    if(HUX_BUILD_TESTS)
        set(test_export "${upper}_EXPORT")
    else()
        set(test_export "")
    endif()
    set(test_export_content
"
/* for classes exported only for the library's own tests: empty in a build
   without the tests */
#define ${upper}_TEST_EXPORT ${test_export}")
    include(GenerateExportHeader)
    generate_export_header(${name}
        BASE_NAME ${upper}
        EXPORT_FILE_NAME "${CMAKE_CURRENT_BINARY_DIR}/${name}_export.h"
        CUSTOM_CONTENT_FROM_VARIABLE test_export_content)

    set(public_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_include")
    file(MAKE_DIRECTORY "${public_dir}")
    set_target_properties(${name} PROPERTIES HUX_PUBLIC_INCLUDE_DIR "${public_dir}")
    target_include_directories(${name}
        PUBLIC "$<BUILD_INTERFACE:${public_dir}>" "$<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}>")
    if(ARG_INSTALL)
        target_include_directories(${name} PUBLIC
            "$<INSTALL_INTERFACE:${HUX_INSTALL_INCLUDEDIR}>"
            "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
        set_target_properties(${name} PROPERTIES HUX_INSTALLED TRUE)
        hux_install_library(${name})
        install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}_export.h"
            DESTINATION "${HUX_INSTALL_INCLUDEDIR}")
    endif()

    hux_add_library_sources(${name}
        SOURCES ${ARG_SOURCES}
        PUBLIC_HEADERS ${ARG_PUBLIC_HEADERS})

    if(ARG_LOG_CATEGORY)
        hux_add_logging_category(${name} ${ARG_LOG_CATEGORY})
    endif()
    if(ARG_PUBLIC_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    endif()
    if(ARG_PRIVATE_LIBS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
    endif()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# hux_install_library(<name>)
#
# Installs the shared library <name> into the package "hux" without headers:
# for a library that an installed library needs at run time only.
function(hux_install_library name)
    install(TARGETS ${name} EXPORT huxTargets
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
endfunction()

# hux_install_runtime_library(<name>)
#
# Installs the shared library <name> for the installed programs alone: no
# headers, no link for building against it, not in the package "hux".
function(hux_install_runtime_library name)
    install(TARGETS ${name} LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" NAMELINK_SKIP)
endfunction()

# hux_install_program(<name> [RUNTIMES <runtime> ...])
#
# Installs the program <name> into bin; it finds the suite's libraries in lib
# by its run path relative to itself.
#
# RUNTIMES adds the folders of those installed stand-in runtimes (see
# hux_install_standin_runtime()) to the program's run path, as an old-style
# DT_RPATH: a vendor dispatcher that loads its runtime with dlopen() searches
# the DT_RPATH of the objects that loaded it and of the program, never a
# DT_RUNPATH. The decoder plug-in's own run path serves only while the
# plug-in is what brings the dispatcher in; another library may have loaded
# it before (libavcodec links the Intel dispatcher too).
function(hux_install_program name)
    cmake_parse_arguments(ARG "" "" "RUNTIMES" ${ARGN})
    set(rpath "$ORIGIN/${HUX_LIBDIR_FROM_BINDIR}")
    if(ARG_RUNTIMES AND HUX_INSTALL_STANDIN_RUNTIMES)
        foreach(runtime IN LISTS ARG_RUNTIMES)
            list(APPEND rpath "$ORIGIN/${HUX_RUNTIMEDIR_FROM_BINDIR}/${runtime}")
        endforeach()
        target_link_options(${name} PRIVATE -Wl,--disable-new-dtags)
    endif()
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS ${name} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()

# hux_install_standin_runtime(<name> <runtime>)
#
# Installs the stand-in library <name> of a hardware runtime into the folder
# <runtime> of the installed stand-ins, under its vendor file name (no link
# for building against it), unless HUX_INSTALL_STANDIN_RUNTIMES is off.
function(hux_install_standin_runtime name runtime)
    if(NOT HUX_INSTALL_STANDIN_RUNTIMES)
        return()
    endif()
    # the other stand-ins of the same runtime lie beside it
    set_target_properties(${name} PROPERTIES
        INSTALL_RPATH "$ORIGIN;$ORIGIN/${HUX_LIBDIR_FROM_RUNTIMEDIR}")
    install(TARGETS ${name}
        LIBRARY DESTINATION "${HUX_INSTALL_RUNTIMEDIR}/${runtime}" NAMELINK_SKIP)
endfunction()

# hux_add_library_sources(<name> [SOURCES ...] [PUBLIC_HEADERS ...])
#
# Called from a concern folder of library <name>: adds the folder's sources,
# makes the folder a private include path of the library and publishes the
# listed headers (paths relative to the calling folder); an installed
# library's public headers are installed too.
function(hux_add_library_sources name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS" ${ARGN})
    target_sources(${name} PRIVATE ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS})
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    get_target_property(public_dir ${name} HUX_PUBLIC_INCLUDE_DIR)
    get_target_property(installed ${name} HUX_INSTALLED)
    if(installed AND ARG_PUBLIC_HEADERS)
        install(FILES ${ARG_PUBLIC_HEADERS} DESTINATION "${HUX_INSTALL_INCLUDEDIR}")
    endif()
    foreach(header IN LISTS ARG_PUBLIC_HEADERS)
        get_filename_component(absolute "${header}" ABSOLUTE)
        get_filename_component(file_name "${header}" NAME)
        set(forward "#include \"${absolute}\"\n")
        set(target_file "${public_dir}/${file_name}")
        if(EXISTS "${target_file}")
            file(READ "${target_file}" existing)
        else()
            set(existing "")
        endif()
        if(NOT existing STREQUAL forward)
            file(WRITE "${target_file}" "${forward}")
        endif()
    endforeach()
endfunction()

# hux_private_include_directories(<target> <library>)
#
# Gives <target> (a test of the library's internals) the library's private
# include paths as well as its public ones.
function(hux_private_include_directories target library)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
endfunction()

# hux_add_logging_category(<target> <variable> <category>)
#
# Generates "<target>Logging.h/.cpp" declaring and defining the Qt logging
# category <variable> named <category>, and compiles them into <target>. The
# target property HUX_LOGGING_SOURCE names the generated source.
function(hux_add_logging_category target variable category)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_logging")
    set(header "${dir}/${target}Logging.h")
    set(source "${dir}/${target}Logging.cpp")
    # written while configuring (and only when changed), so that targets in
    # other folders (fuzzers) can compile the source as a plain file
    file(CONFIGURE OUTPUT "${header}" CONTENT
"// Generated by hux_add_logging_category: the logging category of ${target}.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(${variable})
" @ONLY)
    file(CONFIGURE OUTPUT "${source}" CONTENT
"// Generated by hux_add_logging_category.
#include \"${target}Logging.h\"

Q_LOGGING_CATEGORY(${variable}, \"${category}\")
" @ONLY)
    target_sources(${target} PRIVATE "${header}" "${source}")
    target_include_directories(${target} PRIVATE "${dir}")
    # for targets that compile some of <target>'s sources themselves (fuzzers)
    set_target_properties(${target} PROPERTIES HUX_LOGGING_SOURCE "${source}")
endfunction()

# hux_add_shared_code(<name> SOURCES ... [PUBLIC_LIBS ...] [LOG_CATEGORY <variable> <category>])
#
# Code compiled into several deliverables (src/shared/<name>): a static
# library with hidden symbols, so each shared object that links it carries its
# own copy and none exports it. Its folder is its users' include path.
function(hux_add_shared_code name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;LOG_CATEGORY" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    add_library(hux::${name} ALIAS ${name})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARG_PUBLIC_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    endif()
    if(ARG_LOG_CATEGORY)
        hux_add_logging_category(${name} ${ARG_LOG_CATEGORY})
    endif()
endfunction()

# hux_add_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir]
#                [INSTALL [RUNTIMES <runtime> ...]])
#
# A Qt plug-in loaded by huxPluginManager: a module without the "lib" prefix,
# so that its file base name is the name the white list holds.
#
# INSTALL installs it into the plug-in folder of the installed suite, with a
# run path to the installed libraries and to the folders of the stand-in
# runtimes it names (see hux_install_standin_runtime()). The run path is an
# old-style DT_RPATH: a vendor dispatcher that the plug-in links and that
# loads its runtime with dlopen() searches the DT_RPATH of the objects that
# loaded it, never their DT_RUNPATH.
function(hux_add_plugin name)
    cmake_parse_arguments(ARG "INSTALL" "OUTPUT_DIRECTORY" "SOURCES;LIBS;RUNTIMES" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY "${HUX_PLUGIN_OUTPUT_DIRECTORY}")
    endif()
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    if(ARG_INSTALL)
        set(rpath "$ORIGIN/${HUX_LIBDIR_FROM_PLUGINDIR}")
        if(HUX_INSTALL_STANDIN_RUNTIMES)
            foreach(runtime IN LISTS ARG_RUNTIMES)
                list(APPEND rpath "$ORIGIN/${HUX_RUNTIMEDIR_FROM_PLUGINDIR}/${runtime}")
            endforeach()
        endif()
        set_target_properties(${name} PROPERTIES INSTALL_RPATH "${rpath}")
        target_link_options(${name} PRIVATE -Wl,--disable-new-dtags)
        install(TARGETS ${name} LIBRARY DESTINATION "${HUX_INSTALL_PLUGINDIR}")
    endif()
endfunction()

# hux_add_sanitized_variant(<library>)
#
# Adds <library>Sanitized: a second shared library of <library>'s sources,
# compiled with AddressSanitizer and UndefinedBehaviorSanitizer, for the
# sanitizer variants of the library's tests (<test>_asan), which link it in
# place of <library>. It takes the library's include paths, definitions,
# options and links as they are, private ones private, so its users see the
# library's public headers only; it shares the generated export and logging
# files and exports what the library exports. Its users are compiled with the
# same sanitizers (the tests should be instrumented too). Call it in the
# library's folder once every concern folder has added its sources.
#
# One shared variant serves every test: each test carries only its own code,
# not a copy of the library.
#
# In a build made whole with a sanitizer (HUX_SANITIZE) the variant is the
# library itself, which cannot take a second sanitizer.
function(hux_add_sanitized_variant library)
    set(name ${library}Sanitized)
    if(HUX_SANITIZE)
        add_library(${name} INTERFACE)
        add_library(hux::${name} ALIAS ${name})
        target_link_libraries(${name} INTERFACE hux::${library})
        return()
    endif()
    get_target_property(sources ${library} SOURCES)
    add_library(${name} SHARED ${sources})
    add_library(hux::${name} ALIAS ${name})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
            LINK_OPTIONS LINK_LIBRARIES
            INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
            INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS INTERFACE_LINK_LIBRARIES)
        get_target_property(value ${library} ${property})
        if(value)
            set_property(TARGET ${name} PROPERTY ${property} "${value}")
        endif()
    endforeach()
    # the export header tests <library>_EXPORTS while the library is built
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "${library}_EXPORTS")
    hux_sanitize_target(${name} PUBLIC)
endfunction()

# hux_sanitize_target(<target> PUBLIC|PRIVATE)
#
# Compiles and links <target> with AddressSanitizer and
# UndefinedBehaviorSanitizer; PUBLIC passes the flags on to its users.
#
# Outside a Debug build the code gets line tables only (-g1): the sanitizers'
# reports name function, file and line of each frame, and nobody steps
# through a sanitizer build's variables, whose full debug information would
# triple the size of its objects.
function(hux_sanitize_target target scope)
    target_compile_options(${target} ${scope} ${HUX_ASAN_UBSAN_FLAGS}
        $<$<NOT:$<CONFIG:Debug>>:-g1>)
    target_link_options(${target} ${scope} ${HUX_ASAN_UBSAN_FLAGS})
endfunction()

# hux_check_link_aliases()
#
# Fails the configuration when a target of the project links one of the
# project's own targets by its plain name instead of its hux:: alias, or
# through an alias other than hux::<the target's own name>. Call it once, at
# the end of the top-level CMakeLists.txt.
function(hux_check_link_aliases)
    set(directories "${PROJECT_SOURCE_DIR}")
    set(offenders)
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(links ${target} LINK_LIBRARIES)
            get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
            foreach(item IN LISTS links interface_links)
                # a static library's private links appear as $<LINK_ONLY:...>
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
                if(TARGET "${item}" AND NOT item MATCHES "::")
                    list(APPEND offenders "${target} links ${item}")
                elseif(TARGET "${item}" AND item MATCHES "^hux::(.+)$")
                    set(alias_name "${CMAKE_MATCH_1}")
                    get_target_property(aliased "${item}" ALIASED_TARGET)
                    if(aliased AND NOT aliased STREQUAL alias_name)
                        list(APPEND offenders "${target} links ${item}, an alias of ${aliased}")
                    endif()
                endif()
            endforeach()
        endforeach()
    endwhile()
    if(offenders)
        list(JOIN offenders "\n  " text)
        message(SEND_ERROR "Link the project's own targets through their aliases hux::<target>:\n  ${text}")
    endif()
endfunction()
