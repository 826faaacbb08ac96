# brevolta_check_layer(<layer> [OPTIONAL <file>...]) guards a layer's library in two ways.
#
# Every source file in the layer's folder must be listed (OPTIONAL names the ones only some
# builds list), so a file added without its line fails at configure time with its name,
# not later as a missing symbol.
#
# Every object of the library is linked, with nothing but the libraries it declares, into a
# program that is built and never run. A layer that calls into one it does not declare (an
# include it should not have) then fails to link here, where the program itself would have
# linked anyway with all layers together. The fuzz build instruments the core for
# libFuzzer, which only its targets link: it has no such program.
function(brevolta_check_layer layer)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONAL")
    get_target_property(folder ${layer} SOURCE_DIR)
    get_target_property(sources ${layer} SOURCES)
    set(listed)
    foreach(source IN LISTS sources arg_OPTIONAL)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
        list(APPEND listed ${path})
    endforeach()
    file(GLOB_RECURSE present CONFIGURE_DEPENDS
        ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
    foreach(path IN LISTS present)
        if(NOT path IN_LIST listed)
            file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${path})
            message(FATAL_ERROR "${shown} is not listed in the sources of ${layer} "
                "(${folder}/CMakeLists.txt)")
        endif()
    endforeach()

    if(BREVOLTA_FUZZ)
        return()
    endif()
    set(check ${layer}_link_check)
    add_executable(${check} ${PROJECT_SOURCE_DIR}/cmake/link_check_main.cpp)
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
    set_target_properties(${check} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_checks)
endfunction()
