# Enciphered resources, one call per library:
#   zov_add_enciphered_resources(zov_engine_render PREFIX /shader BASE ${PROJECT_SOURCE_DIR}/engine/resource/shader FILES layer.vert layer.frag)
# makes ":/shader/layer.vert" readable with readEncryptedFile(":/shader/layer.vert", true, true).
#
# zov_add_enciphered_resources(<target> PREFIX <qrc prefix> [BASE <folder>] FILES <files...>)
#   Each plain file (relative to BASE, which defaults to the current source folder) is
#   enciphered at build time by zov_encipher, again whenever it changes, and compiled into
#   <target> as a Qt resource ":<PREFIX>/<path relative to BASE>". For a static library the
#   resource object is linked into every program that links the library, so the linker
#   cannot drop its registration and nobody has to call Q_INIT_RESOURCE.
#
# The key and IV are the one build setting below; the encipher tool and the reader both take
# them from the header generated here. They only keep our shipped resources from being read
# as they are: never use them for anything else, and never print them.

set(ZOV_RESOURCE_AES_KEY "qorbelmixtudefay" CACHE STRING
    "AES-128 key (16 ASCII characters) of the enciphered resources")
set(ZOV_RESOURCE_AES_IV "Q-27-Wavy-Ribbon" CACHE STRING
    "AES initialisation vector (16 ASCII characters) of the enciphered resources")
mark_as_advanced(ZOV_RESOURCE_AES_KEY ZOV_RESOURCE_AES_IV)

foreach(var ZOV_RESOURCE_AES_KEY ZOV_RESOURCE_AES_IV)
    string(LENGTH "${${var}}" len)
    if(NOT len EQUAL 16 OR NOT "${${var}}" MATCHES "^[ -~]+$")
        # The value itself stays out of the message.
        message(FATAL_ERROR "${var} must be exactly 16 printable ASCII characters")
    endif()
    # As a C string literal.
    string(REPLACE "\\" "\\\\" escaped "${${var}}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    set(${var}_C "${escaped}")
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/resource_cipher_key.h.in"
               "${PROJECT_BINARY_DIR}/foundation/resource_cipher_key.h" @ONLY)
unset(ZOV_RESOURCE_AES_KEY_C)
unset(ZOV_RESOURCE_AES_IV_C)

function(zov_add_enciphered_resources target)
    cmake_parse_arguments(ARG "" "PREFIX;BASE" "FILES" ${ARGN})
    if(NOT TARGET ${target})
        message(FATAL_ERROR "zov_add_enciphered_resources: no target ${target}")
    endif()
    if(NOT ARG_FILES OR ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zov_add_enciphered_resources(${target}): give PREFIX, BASE and FILES only")
    endif()
    set(prefix "${ARG_PREFIX}")
    if(NOT prefix MATCHES "^/")
        set(prefix "/${prefix}")
    endif()
    set(base "${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARG_BASE)
        get_filename_component(base "${ARG_BASE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()

    # A running number keeps several calls on one target apart; rcc needs a C name.
    get_property(count TARGET ${target} PROPERTY ZOV_ENCIPHERED_RESOURCES)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(TARGET ${target} PROPERTY ZOV_ENCIPHERED_RESOURCES ${count})
    string(MAKE_C_IDENTIFIER "${target}_enciphered_${count}" name)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")

    set(outputs "")
    set(entries "")
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(src "${file}" ABSOLUTE BASE_DIR "${base}")
        file(RELATIVE_PATH rel "${base}" "${src}")
        if(rel MATCHES "^\\.\\./" OR IS_ABSOLUTE "${rel}")
            message(FATAL_ERROR "zov_add_enciphered_resources(${target}): ${file} is not under ${base}")
        endif()
        if(NOT EXISTS "${src}" OR IS_DIRECTORY "${src}")
            message(FATAL_ERROR "zov_add_enciphered_resources(${target}): no file ${src}")
        endif()
        set(enc "${out_dir}/files/${rel}")
        get_filename_component(enc_dir "${enc}" DIRECTORY)
        add_custom_command(
            OUTPUT "${enc}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${enc_dir}"
            COMMAND zov_encipher "${src}" "${enc}"
            DEPENDS "${src}" zov_encipher
            COMMENT "Enciphering resource ${prefix}/${rel}"
            VERBATIM)
        list(APPEND outputs "${enc}")
        foreach(part rel enc)
            string(REPLACE "&" "&amp;" ${part} "${${part}}")
            string(REPLACE "<" "&lt;" ${part} "${${part}}")
            string(REPLACE "\"" "&quot;" ${part} "${${part}}")
        endforeach()
        string(APPEND entries "    <file alias=\"${rel}\">${enc}</file>\n")
    endforeach()

    set(qrc "${out_dir}/${name}.qrc")
    file(GENERATE OUTPUT "${qrc}" CONTENT
         "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"${prefix}\">\n${entries}  </qresource>\n</RCC>\n")
    set(cpp "${out_dir}/qrc_${name}.cpp")
    # Cipher text does not compress; skip the attempt.
    add_custom_command(
        OUTPUT "${cpp}"
        COMMAND Qt5::rcc --name ${name} --no-compress --output "${cpp}" "${qrc}"
        DEPENDS "${qrc}" ${outputs} Qt5::rcc
        COMMENT "Compiling enciphered resources of ${target}"
        VERBATIM)

    add_library(${name} OBJECT "${cpp}")
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    target_link_libraries(${name} PRIVATE Qt5::Core)

    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        # Object files named on the link line are always linked, unlike members of an
        # archive that nothing refers to; the registration runs from a static constructor.
        target_link_libraries(${target} INTERFACE "$<TARGET_OBJECTS:${name}>")
        add_dependencies(${target} ${name})
    else()
        target_sources(${target} PRIVATE "$<TARGET_OBJECTS:${name}>")
    endif()
endfunction()
