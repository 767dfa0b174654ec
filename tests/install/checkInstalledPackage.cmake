# cmake -D BUILD_DIR=... -D SOURCE_DIR=... -D CONSUMER_DIR=... -D WORK_DIR=... -D GENERATOR=...
#       -D SESSION_TEST=... -D GL_TEST_RUNNER=... -D BINDIR=... -D LIBDIR=... -D PLUGINDIR=...
#       -D RUNTIMEDIR=... -D DOCDIR=... -D STANDINS=ON|OFF -P checkInstalledPackage.cmake
#
# Installs the build into WORK_DIR/prefix and checks the installed tree:
# every part of the suite is there; every installed library has a versioned
# SONAME; no installed program, library or plug-in has a run path other than
# one relative to itself, nor one into the build or source tree, and each
# finds everything it links without LD_LIBRARY_PATH; the installed programs
# run whole sessions (SESSION_TEST under the Xvfb runner); the consumer
# project configures and builds against the prefix alone (no path into the
# source or build tree), and its program runs. WORK_DIR stays for a look when
# a step fails and is removed when all pass (it holds a copy of every
# installed library and the consumer's build).
cmake_minimum_required(VERSION 3.19)
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${step} failed (${result}): ${ARGN}")
    endif()
endfunction()

run("Installing" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

# the programs, the resource library, the plug-ins, the stand-ins (unless
# left out) and the README
set(expected
    "${BINDIR}/telvora-client" "${BINDIR}/telvora-broker" "${BINDIR}/telvora-server-desktop"
    "${LIBDIR}/libhuxRsc.so.1" "${LIBDIR}/libtelvoraApp.so.1"
    "${PLUGINDIR}/quickSyncDecoder.so" "${PLUGINDIR}/cuvidFrameDecoder.so" "${DOCDIR}/README.md")
set(standIns "${RUNTIMEDIR}/intel/libmfx-gen.so.1.2" "${RUNTIMEDIR}/cuda/libcuda.so.1"
    "${RUNTIMEDIR}/cuda/libnvcuvid.so.1")
foreach(file IN LISTS expected standIns)
    if(EXISTS "${prefix}/${file}" AND NOT STANDINS AND file IN_LIST standIns)
        message(FATAL_ERROR "${file} is installed, though the stand-ins were left out")
    elseif(NOT EXISTS "${prefix}/${file}" AND (STANDINS OR NOT file IN_LIST standIns))
        message(FATAL_ERROR "${file} is not installed under ${prefix}")
    endif()
endforeach()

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

# Every installed ELF file: its run path relative to itself ($ORIGIN), none
# into the build or source tree, and everything it links found without
# LD_LIBRARY_PATH, none of it in the build or source tree.
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${prefix}/*")
set(elfCount 0)
foreach(file IN LISTS installed)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    math(EXPR elfCount "${elfCount} + 1")
    execute_process(COMMAND readelf -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf failed on ${file}")
    endif()
    string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*\\[[^]\n]*\\]" runPaths "${dynamic}")
    foreach(runPath IN LISTS runPaths)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" entries "${runPath}")
        string(REPLACE ":" ";" entries "${entries}")
        foreach(entry IN LISTS entries)
            if(NOT entry MATCHES "^\\$ORIGIN(/|$)")
                message(FATAL_ERROR "${file} has a run path not relative to itself: ${runPath}")
            endif()
        endforeach()
    endforeach()
    foreach(tree "${BUILD_DIR}" "${SOURCE_DIR}")
        string(FIND "${dynamic}" "${tree}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${file} names ${tree} in its dynamic section:\n${dynamic}")
        endif()
    endforeach()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH ldd "${file}"
        OUTPUT_VARIABLE linked ERROR_VARIABLE lddErrors RESULT_VARIABLE result)
    # without the stand-ins the CUDA plug-in needs the vendor's runtime
    if(NOT STANDINS AND file MATCHES "/cuvidFrameDecoder\\.so$")
        string(REGEX REPLACE "\t(libcuda|libnvcuvid)\\.so\\.1 => not found\n" "" linked "${linked}")
    endif()
    if(NOT result EQUAL 0 OR linked MATCHES "not found")
        message(FATAL_ERROR "ldd on ${file} without LD_LIBRARY_PATH (${result}):\n${linked}${lddErrors}")
    endif()
    string(REGEX MATCHALL "=> [^ \n]+" resolved "${linked}")
    foreach(path IN LISTS resolved)
        string(SUBSTRING "${path}" 3 -1 path)
        string(FIND "${path}" "${prefix}/" inPrefix)
        string(FIND "${path}" "${BUILD_DIR}/" inBuild)
        string(FIND "${path}" "${SOURCE_DIR}/" inSource)
        if(NOT inPrefix EQUAL 0 AND (inBuild EQUAL 0 OR inSource EQUAL 0))
            message(FATAL_ERROR "${file} links ${path}, outside the installed tree:\n${linked}")
        endif()
    endforeach()
endforeach()
if(elfCount LESS 15)
    message(FATAL_ERROR "Only ${elfCount} programs, libraries and plug-ins installed under ${prefix}")
endif()

# Whole sessions of the installed programs, under an X server of their own,
# each wait of the test bounded and the test itself too: on its time-out
# everything it started gets SIGTERM (timeout signals its process group), then
# SIGKILL.
set(home "${WORK_DIR}/home")
file(MAKE_DIRECTORY "${home}/run")
file(CHMOD "${home}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
run("Running sessions of the installed programs"
    timeout -k 30 900
    "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH --unset=HUX_PLUGIN_PATH
        "TELVORA_INSTALL_PREFIX=${prefix}"
        "HUX_SETTINGS_DIR=${home}/settings" "HUX_DATA_DIR=${home}/data"
        "HUX_LOG_DIR=${home}/log" "XDG_RUNTIME_DIR=${home}/run"
        QT_QPA_PLATFORM=xcb QTEST_FUNCTION_TIMEOUT=800000
        "${GL_TEST_RUNNER}" "${SESSION_TEST}")

run("Configuring the consumer" "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build"
    -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run("Building the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("Running the consumer" "${WORK_DIR}/build/consumer")
file(REMOVE_RECURSE "${WORK_DIR}")
