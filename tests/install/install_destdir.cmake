cmake_minimum_required(VERSION 3.25)
# Installs the build tree under ROOT as a package would lay it out (prefix /usr), afresh each time
# so a file dropped from the install rules does not linger.
file(REMOVE_RECURSE ${ROOT})
set(ENV{DESTDIR} ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
