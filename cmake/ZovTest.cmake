# zov_add_test(<name> SOURCES ... [LIBS ...] [GUI] [OWN_DISPLAY])
# Registers one QtTest executable as one CTest test. GUI tests need a display
# (the test command runs everything under xvfb-run); the rest run headless.
# OWN_DISPLAY tests (window activation, keyboard focus) get an X display of
# their own, since any parallel test's window may take the focus on a shared one.
function(zov_add_test name)
    cmake_parse_arguments(ARG "GUI;OWN_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    # Inputs found by fuzzing live in the fuzzers' corpora; tests replay them from there.
    target_compile_definitions(${name} PRIVATE ZOV_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
    if(ARG_OWN_DISPLAY)
        add_test(NAME ${name} COMMAND "${PROJECT_SOURCE_DIR}/tools/own-display.sh" $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    # Each test gets a cache folder of its own: the private temporary folder
    # (history cache, scratch files) lives there, and tests running in
    # parallel must not empty each other's.
    set(env "LANG=C.UTF-8;QT_LOGGING_RULES=qt.qpa.*=false;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache/${name}")
    if(NOT ARG_GUI AND NOT ARG_OWN_DISPLAY)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
