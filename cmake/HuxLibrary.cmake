# hux_add_library(<name> [SHARED|MODULE] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#
# Adds a library with hidden visibility and a generated export header
# "<name>_export.h" that defines <NAME>_EXPORT. The library's own folder and
# the folder of the generated header are public include directories.
function(hux_add_library name)
    cmake_parse_arguments(ARG "MODULE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(ARG_MODULE)
        add_library(${name} MODULE ${ARG_SOURCES})
    else()
        add_library(${name} SHARED ${ARG_SOURCES})
    endif()
    add_library(hux::${name} ALIAS ${name})

    string(TOUPPER "${name}" upper)
    include(GenerateExportHeader)
    generate_export_header(${name}
        BASE_NAME ${upper}
        EXPORT_FILE_NAME "${CMAKE_CURRENT_BINARY_DIR}/${name}_export.h")

    target_include_directories(${name} PUBLIC
        "${CMAKE_CURRENT_SOURCE_DIR}"
        "${CMAKE_CURRENT_BINARY_DIR}")
    if(ARG_PUBLIC_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    endif()
    if(ARG_PRIVATE_LIBS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
    endif()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# hux_add_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir])
#
# A Qt plug-in loaded by huxPluginManager: a module without the "lib" prefix,
# so that its file base name is the name the white list holds.
function(hux_add_plugin name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    if(NOT ARG_OUTPUT_DIRECTORY)
        set(ARG_OUTPUT_DIRECTORY "${HUX_PLUGIN_OUTPUT_DIRECTORY}")
    endif()
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()
