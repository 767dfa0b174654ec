# hux_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT seconds])
#
# Builds a Qt Test program and registers it with CTest. Every test runs with
# its own settings, data, log and plug-in folders under the build tree, so no
# test touches a user's files. Tests labelled "gl" need an OpenGL context and
# run under a private Xvfb server; all others use Qt's offscreen platform.
#
# TIMEOUT only guards against a hang: give about ten times what the test
# takes in a full parallel run, since the suite runs on busy machines. It is
# 1500 s when not given. Qt Test's own watchdog is set a little shorter, so
# that a hung test prints its stack before CTest ends it: left at its
# default of 300 s, it can end a long test program whose functions each
# take far less, when a busy machine keeps the watchdog's thread from
# seeing one function end before the next begins.
#
# A test whose name ends in _asan is an AddressSanitizer and
# UndefinedBehaviorSanitizer variant: it runs with the options that make
# either sanitizer's first report end the test.
#
# In a ThreadSanitizer build (HUX_SANITIZE=thread) every test reads the
# suppressions of races inside the uninstrumented Qt library, and the
# AddressSanitizer variants (<test>_asan) are neither built nor run.
set(HUX_GL_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-gl-test.sh")
set(HUX_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/qt.tsan-suppressions")

function(hux_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    hux_add_test_program(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})

    if("gl" IN_LIST ARG_LABELS)
        add_test(NAME ${name} COMMAND "${HUX_GL_TEST_RUNNER}" $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()

    set(home "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
    set(env
        "HUX_SETTINGS_DIR=${home}/settings"
        "HUX_DATA_DIR=${home}/data"
        "HUX_LOG_DIR=${home}/log"
        "XDG_RUNTIME_DIR=${home}/run"
        "QT_QPA_PLATFORM=$<IF:$<IN_LIST:gl,${ARG_LABELS}>,xcb,offscreen>")
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        LABELS "${ARG_LABELS}")
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 1500)
    endif()
    math(EXPR watchdog_ms "${ARG_TIMEOUT} * 900")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
        "QTEST_FUNCTION_TIMEOUT=${watchdog_ms}")
    if(HUX_SANITIZE STREQUAL "thread")
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "TSAN_OPTIONS=ignore_noninstrumented_modules=1 suppressions=${HUX_TSAN_SUPPRESSIONS}")
    endif()
    if(name MATCHES "_asan$")
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    if(HUX_SANITIZE AND name MATCHES "_asan$")
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        set_tests_properties(${name} PROPERTIES DISABLED TRUE)
    endif()
    # the private runtime folder must exist and belong to the user alone
    file(MAKE_DIRECTORY "${home}/run")
    file(CHMOD "${home}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# hux_add_test_program(<name> SOURCES ... [LIBS ...])
#
# Builds the Qt Test program <name> as hux_add_test() does, without
# registering it with CTest: for a program that a test's script runs as one
# of its steps.
function(hux_add_test_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE QT_FORCE_ASSERTS
        HUX_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        HUX_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()
