# The Windows program folder, its zip and its per-user installer.
#
#   cmake --build build-windows --target windows_packages
#
# gives build-windows/Brevolta/ (brevolta.exe, the DLLs and Qt plugins it loads and no others,
# base/, Qt's Russian translation and the qt.conf that points Qt at them), and in
# BREVOLTA_PACKAGE_DIR brevolta-<version>-win64.zip (that folder) and
# brevolta-<version>-setup.exe (NSIS).

set(BREVOLTA_PACKAGE_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Where the zip and the installer are written")
set(BREVOLTA_WINDOWS_FOLDER ${CMAKE_BINARY_DIR}/Brevolta)
set(BREVOLTA_WINDOWS_ZIP ${BREVOLTA_PACKAGE_DIR}/brevolta-${PROJECT_VERSION}-win64.zip)
set(BREVOLTA_INSTALLER ${BREVOLTA_PACKAGE_DIR}/brevolta-${PROJECT_VERSION}-setup.exe)

# Qt's Russian texts for its own dialogs: the translation files are the same on every system,
# so the host's package gives them.
find_file(BREVOLTA_QTBASE_RU qtbase_ru.qm
    PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT BREVOLTA_QTBASE_RU)
    message(FATAL_ERROR "qtbase_ru.qm was not found: install qt6-translations-l10n")
endif()
find_program(BREVOLTA_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
find_program(BREVOLTA_STRIP x86_64-w64-mingw32-strip REQUIRED)
find_program(BREVOLTA_MAKENSIS makensis)

# The windowed program, its look (the system's own style) and nothing else of Qt's plugins:
# it shows no JPEG, GIF or icon file of its own.
set(windows_plugins
    "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>"
    "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>")
install(TARGETS brevolta RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/base/ DESTINATION base)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows/qt.conf DESTINATION .)
install(FILES ${BREVOLTA_QTBASE_RU} DESTINATION translations)
install(FILES "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>" DESTINATION plugins/platforms)
install(FILES "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>" DESTINATION plugins/styles)
# The DLLs the program and its plugins load, found in Qt's and the compiler's folders; those
# of the system itself are not found there and are left out. The names the program imports
# are matched without regard to case, as Windows finds them ("Qt6Core.dll" in any spelling).
# Every binary is stripped: the compiler's run-time comes with its debugging information.
install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${BREVOLTA_OBJDUMP}\")
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES \"$<TARGET_FILE:brevolta>\"
        MODULES ${windows_plugins}
        DIRECTORIES ${BREVOLTA_WINDOWS_DLL_DIRS}
        PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
        RESOLVED_DEPENDENCIES_VAR dlls
        UNRESOLVED_DEPENDENCIES_VAR unresolved)
    foreach(dir ${BREVOLTA_WINDOWS_DLL_DIRS})
        file(GLOB present \"\${dir}/*.dll\")
        foreach(dll IN LISTS present)
            get_filename_component(name \"\${dll}\" NAME)
            string(TOLOWER \"\${name}\" name)
            list(FIND unresolved \"\${name}\" found)
            if(found GREATER -1)
                list(APPEND dlls \"\${dll}\")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES dlls)
    foreach(dll IN LISTS dlls)
        file(INSTALL \"\${dll}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
    endforeach()
    file(GLOB_RECURSE binaries \"\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\${CMAKE_INSTALL_PREFIX}/*.exe\")
    execute_process(COMMAND \"${BREVOLTA_STRIP}\" --strip-unneeded \${binaries}
        COMMAND_ERROR_IS_FATAL ANY)
")

# The folder is made anew each time, so nothing of an earlier build stays in it.
add_custom_target(windows_folder
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${BREVOLTA_WINDOWS_FOLDER}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${BREVOLTA_WINDOWS_FOLDER}
    COMMENT "Making the Windows program folder ${BREVOLTA_WINDOWS_FOLDER}"
    VERBATIM)
add_dependencies(windows_folder brevolta)

add_custom_target(windows_zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BREVOLTA_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${BREVOLTA_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${BREVOLTA_WINDOWS_ZIP} --format=zip Brevolta
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing ${BREVOLTA_WINDOWS_ZIP}"
    VERBATIM)
add_dependencies(windows_zip windows_folder)

add_custom_target(windows_installer
    COMMAND ${CMAKE_COMMAND}
        -DFOLDER=${BREVOLTA_WINDOWS_FOLDER}
        -DWORK=${CMAKE_BINARY_DIR}/installer
        -DTEMPLATE=${CMAKE_SOURCE_DIR}/packaging/windows/brevolta.nsi.in
        -DINSTALLER=${BREVOLTA_INSTALLER}
        -DICON=${CMAKE_SOURCE_DIR}/src/resources/icons/app.ico
        -DVERSION=${PROJECT_VERSION}
        -DMAKENSIS=${BREVOLTA_MAKENSIS}
        -P ${CMAKE_SOURCE_DIR}/cmake/windows_installer.cmake
    COMMENT "Making ${BREVOLTA_INSTALLER}"
    VERBATIM)
add_dependencies(windows_installer windows_folder)

add_custom_target(windows_packages)
add_dependencies(windows_packages windows_zip windows_installer)
