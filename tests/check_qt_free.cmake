# Fails when a source of a Qt-free layer (the core library, the study layer, the report's document
# and the command-line runner) includes a Qt header.
file(GLOB_RECURSE sources ${ROOT}/src/stat/* ${ROOT}/src/stream/* ${ROOT}/src/engine/*
     ${ROOT}/src/files/* ${ROOT}/src/edit/* ${ROOT}/src/analysis/* ${ROOT}/src/study/*
     ${ROOT}/src/report/*
     ${ROOT}/src/cli/*)
foreach(f IN LISTS sources)
    file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*<Q")
    if(hits)
        message(FATAL_ERROR "${f} includes Qt: ${hits}")
    endif()
endforeach()
