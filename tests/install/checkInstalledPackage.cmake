# cmake -D BUILD_DIR=... -D CONSUMER_DIR=... -D WORK_DIR=... -D GENERATOR=... -P checkInstalledPackage.cmake
#
# Installs the build into WORK_DIR/prefix, checks that every installed library
# has a versioned SONAME, configures and builds the consumer project against
# the prefix alone (no path into the source or build tree), and runs its
# program. WORK_DIR stays for a look when a step fails and is removed when all
# pass (it holds a copy of every installed library and the consumer's build).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${step} failed (${result}): ${ARGN}")
    endif()
endfunction()

run("Installing" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
# a test of the installed tree, not of the source tree it came from
file(GLOB_RECURSE forwarding "${prefix}/include/*.h")
foreach(header IN LISTS forwarding)
    file(STRINGS "${header}" absolute REGEX "#include +\"/")
    if(absolute)
        message(FATAL_ERROR "${header} includes an absolute path: ${absolute}")
    endif()
endforeach()
# Every installed library carries its major version in its SONAME, and its
# plain name is only the link to it that a build links against.
file(GLOB_RECURSE libraries "${prefix}/lib*/lib*.so")
list(LENGTH libraries count)
if(count LESS 5)
    message(FATAL_ERROR "Only ${count} libraries installed under ${prefix}: ${libraries}")
endif()
foreach(library IN LISTS libraries)
    get_filename_component(name "${library}" NAME)
    if(NOT IS_SYMLINK "${library}")
        message(FATAL_ERROR "${name} is the library itself, not a link to its versioned file")
    endif()
    execute_process(COMMAND readelf -d "${library}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf failed on ${library}")
    endif()
    if(NOT dynamic MATCHES "Library soname: \\[${name}\\.[0-9]+\\]")
        message(FATAL_ERROR "${name} has no versioned SONAME (${name}.<major>)")
    endif()
endforeach()

run("Configuring the consumer" "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build"
    -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run("Building the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("Running the consumer" "${WORK_DIR}/build/consumer")
file(REMOVE_RECURSE "${WORK_DIR}")
