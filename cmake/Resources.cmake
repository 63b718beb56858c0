# What the binaries embed: the two faces of "NOLQ Panel Cn" and the logo.
#
# The faces are derived at build time from a freely licensed condensed family installed on the
# build machine (Roboto Condensed, else DejaVu Sans Condensed), so no third-party font binary
# lives in the repository. resources/derive_faces.py subsets, renames and re-measures them.

set(NOLQ_FACE_SOURCES_REGULAR
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf)
set(NOLQ_FACE_SOURCES_BOLD
    /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf)

# The first Python 3 that can import fontTools (the system one on Debian, not a user's own).
if(NOT NOLQ_FONTTOOLS_PYTHON)
    find_program(NOLQ_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(NOLQ_PATH_PYTHON3 python3)
    foreach(candidate IN ITEMS "${NOLQ_SYSTEM_PYTHON3}" "${NOLQ_PATH_PYTHON3}")
        if(candidate)
            execute_process(COMMAND "${candidate}" -c "import fontTools.subset"
                RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
            if(fonttools_missing EQUAL 0)
                set(NOLQ_FONTTOOLS_PYTHON "${candidate}" CACHE FILEPATH "Python 3 with fontTools, derives the UI faces")
                break()
            endif()
        endif()
    endforeach()
endif()
if(NOT NOLQ_FONTTOOLS_PYTHON)
    message(FATAL_ERROR "No python3 with fontTools found: install python3-fonttools (scripts/setup.sh does)")
endif()

function(nolq_first_existing out)
    foreach(path IN LISTS ARGN)
        if(EXISTS "${path}")
            set(${out} "${path}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "None of these faces is installed: ${ARGN} (install fonts-roboto-unhinted)")
endfunction()

nolq_first_existing(NOLQ_FACE_SOURCE_REGULAR ${NOLQ_FACE_SOURCES_REGULAR})
nolq_first_existing(NOLQ_FACE_SOURCE_BOLD ${NOLQ_FACE_SOURCES_BOLD})

set(NOLQ_FACES_DIR "${CMAKE_CURRENT_BINARY_DIR}/faces")
set(NOLQ_FACE_REGULAR "${NOLQ_FACES_DIR}/NOLQPanelCn-Regular.ttf")
set(NOLQ_FACE_BOLD "${NOLQ_FACES_DIR}/NOLQPanelCn-Bold.ttf")
set(NOLQ_DERIVE_FACES "${CMAKE_CURRENT_SOURCE_DIR}/resources/derive_faces.py")

foreach(style IN ITEMS Regular Bold)
    string(TOUPPER "${style}" style_upper)
    add_custom_command(OUTPUT "${NOLQ_FACE_${style_upper}}"
        COMMAND "${NOLQ_FONTTOOLS_PYTHON}" "${NOLQ_DERIVE_FACES}" ${style} "${NOLQ_FACE_${style_upper}}"
            "${NOLQ_FACE_SOURCE_${style_upper}}"
        DEPENDS "${NOLQ_DERIVE_FACES}" "${NOLQ_FACE_SOURCE_${style_upper}}"
        COMMENT "Deriving NOLQ Panel Cn ${style} from ${NOLQ_FACE_SOURCE_${style_upper}}"
        VERBATIM)
endforeach()

# juce_add_binary_data wants its inputs at configure time and does not rebuild when they change,
# so the same juceaide step is spelled out here with the derived faces as real dependencies.
set(NOLQ_EMBEDDED "${NOLQ_FACE_REGULAR}" "${NOLQ_FACE_BOLD}" "${CMAKE_CURRENT_SOURCE_DIR}/resources/logo.svg")
set(NOLQ_RESOURCES_DIR "${CMAKE_CURRENT_BINARY_DIR}/nolq_resources")
set(NOLQ_RESOURCES_LIST "${NOLQ_RESOURCES_DIR}/input_file_list")
list(JOIN NOLQ_EMBEDDED "\n" nolq_embedded_lines)
file(MAKE_DIRECTORY "${NOLQ_RESOURCES_DIR}")
file(WRITE "${NOLQ_RESOURCES_LIST}" "${nolq_embedded_lines}\n")

set(NOLQ_RESOURCES_OUTPUTS "${NOLQ_RESOURCES_DIR}/NOLQBinaryData.h")
list(LENGTH NOLQ_EMBEDDED nolq_embedded_count)
foreach(index RANGE 1 ${nolq_embedded_count})
    list(APPEND NOLQ_RESOURCES_OUTPUTS "${NOLQ_RESOURCES_DIR}/BinaryData${index}.cpp")
endforeach()

add_custom_command(OUTPUT ${NOLQ_RESOURCES_OUTPUTS}
    COMMAND juce::juceaide binarydata NOLQBinaryData NOLQBinaryData.h "${NOLQ_RESOURCES_DIR}" "${NOLQ_RESOURCES_LIST}"
    DEPENDS ${NOLQ_EMBEDDED} "${NOLQ_RESOURCES_LIST}"
    COMMENT "Embedding the UI faces and the logo"
    VERBATIM)

add_library(NOLQResources STATIC ${NOLQ_RESOURCES_OUTPUTS})
target_include_directories(NOLQResources INTERFACE "${NOLQ_RESOURCES_DIR}")
target_compile_features(NOLQResources PRIVATE cxx_std_17)
# Linked into the VST3 module, which is a shared library.
set_target_properties(NOLQResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
