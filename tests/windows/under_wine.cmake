# The tests built for Windows run under Wine: GoogleTest is built here from Debian's source
# (package googletest), and every test program runs through run_under_wine.sh, which finds
# Qt's and the compiler's DLLs and keeps a Wine prefix of the build tree's own.
set(BREVOLTA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source")
if(NOT EXISTS ${BREVOLTA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's source is not in ${BREVOLTA_GOOGLETEST_SOURCE}: "
        "install googletest (scripts/install-deps.sh windows)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${BREVOLTA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own build names its targets GTest::gtest and GTest::gmock as well.

find_program(BREVOLTA_WINE wine REQUIRED)
set(BREVOLTA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
list(JOIN BREVOLTA_WINDOWS_DLL_DIRS ":" wine_dll_dirs)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh ${BREVOLTA_WINE_PREFIX} ${wine_dll_dirs})
