# ZOV_FUZZ=ON with clang: everything is compiled with libFuzzer's coverage and
# with AddressSanitizer and UndefinedBehaviorSanitizer (a report ends the run),
# and fuzz/ adds a fuzz_<name> program per target next to its replay program.
# Use a build folder of its own for it (see README, Development).
option(ZOV_FUZZ "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
set(ZOV_FUZZ_ENGINE OFF)
if(ZOV_FUZZ)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(ZOV_FUZZ_ENGINE ON)
        add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                            -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    else()
        message(WARNING "ZOV_FUZZ needs clang; only the replay programs of fuzz/ are built")
    endif()
endif()
