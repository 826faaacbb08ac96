# Where a program built for Windows finds its DLLs: Qt's own folder, and the compiler's for
# its C++ run-time. BREVOLTA_WINDOWS_DLL_DIRS lists them, for the program folder and for the
# tests run under Wine.
get_target_property(qt_core_dll Qt6::Core LOCATION)
get_filename_component(qt_dll_dir ${qt_core_dll} DIRECTORY)
set(BREVOLTA_WINDOWS_DLL_DIRS ${qt_dll_dir})
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
        message(FATAL_ERROR "The compiler's ${dll} was not found (${CMAKE_CXX_COMPILER})")
    endif()
    get_filename_component(dll_dir ${dll_path} DIRECTORY)
    get_filename_component(dll_dir ${dll_dir} REALPATH)
    list(APPEND BREVOLTA_WINDOWS_DLL_DIRS ${dll_dir})
endforeach()
list(REMOVE_DUPLICATES BREVOLTA_WINDOWS_DLL_DIRS)
