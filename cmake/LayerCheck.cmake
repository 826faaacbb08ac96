# brevolta_check_layer(<layer>): links every object of a layer's library, with nothing but
# the libraries it declares, into a program that is built and never run. A layer that calls
# into one it does not declare (an include it should not have) then fails to link here,
# where the program itself would have linked anyway with all layers together.
#
# The fuzz build instruments the core for libFuzzer, which only its targets link: no check.
function(brevolta_check_layer layer)
    if(BREVOLTA_FUZZ)
        return()
    endif()
    set(check ${layer}_link_check)
    add_executable(${check} ${PROJECT_SOURCE_DIR}/cmake/link_check_main.cpp)
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
    set_target_properties(${check} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_checks)
endfunction()
