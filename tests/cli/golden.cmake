# Pinned results of smo-run on the example models: the report, the JSON, the CSV of a factor
# experiment and the file saved after each run, compared byte for byte with tests/cli/golden/.
#
#   cmake -DSMO_RUN=... -DEXAMPLES=... -DGOLDEN=... -DWORK=... -DEXAMPLE=mm1 [-DWRITE=ON]
#         [-DONLY=saved] -P golden.cmake
#
# Without WRITE it checks one example (EXAMPLE) and fails on the first byte that differs; with WRITE
# it writes the golden files of every example named in EXAMPLE (a ;-list), only the saved files when
# ONLY=saved. scripts/regenerate-goldens.sh says when writing them is legitimate.

cmake_policy(SET CMP0007 NEW)

foreach(var SMO_RUN EXAMPLES GOLDEN WORK EXAMPLE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "golden.cmake: ${var} is not set")
    endif()
endforeach()

# The runs of one example: golden file name, what it holds (out = standard output, saved = the file
# given to --save) and the arguments after the model file.
function(golden_runs name out)
    set(runs "${name}.report.txt|out|"
             "${name}.json|out|--json"
             "${name}.saved.qsf|saved|--save,@FILE@")
    if(name STREQUAL "factor_devices")
        list(APPEND runs "${name}.factor.csv|out|--factor"
                         "${name}.factor.qsf|saved|--factor,--save,@FILE@")
    endif()
    set(${out} "${runs}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK}")
set(failed "")
foreach(name IN LISTS EXAMPLE)
    golden_runs(${name} runs)
    foreach(run IN LISTS runs)
        string(REPLACE "|" ";" fields "${run}")
        list(GET fields 0 file)
        list(GET fields 1 kind)
        list(LENGTH fields count)
        set(args "")
        if(count GREATER 2)
            list(GET fields 2 args)
            string(REPLACE "," ";" args "${args}")
        endif()
        if(WRITE AND ONLY STREQUAL "saved" AND NOT kind STREQUAL "saved")
            continue()
        endif()
        set(produced "${WORK}/${file}")
        file(REMOVE "${produced}")
        set(stdout_file "${WORK}/${file}.stdout")
        if(kind STREQUAL "out")
            set(stdout_file "${produced}")
        endif()
        string(REPLACE "@FILE@" "${produced}" args "${args}")
        execute_process(COMMAND "${SMO_RUN}" "${EXAMPLES}/${name}.qsf" ${args}
                        OUTPUT_FILE "${stdout_file}" ERROR_VARIABLE err RESULT_VARIABLE status)
        # A run of an example that ends normally says nothing on standard error.
        if(NOT status EQUAL 0 OR NOT err STREQUAL "")
            message(SEND_ERROR "smo-run ${name}.qsf ${args}: status ${status}, ${err}")
            list(APPEND failed ${file})
            continue()
        endif()
        if(WRITE)
            file(COPY_FILE "${produced}" "${GOLDEN}/${file}")
            message(STATUS "wrote ${GOLDEN}/${file}")
            continue()
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${produced}" "${GOLDEN}/${file}"
                        RESULT_VARIABLE differs)
        if(NOT differs EQUAL 0)
            message(SEND_ERROR "smo-run ${name}.qsf ${args}\n  gives ${produced}\n"
                               "  which differs from ${GOLDEN}/${file}")
            list(APPEND failed ${file})
        endif()
    endforeach()
endforeach()
if(failed)
    message(FATAL_ERROR "differing results: ${failed}")
endif()
