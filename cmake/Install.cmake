# Installing and packaging the viewer.
#
# The layout is fixed: the executable in <prefix>/bin and its shared files in
# <prefix>/share/brevolta. At start-up the program recognises exactly this pair as an installed
# program and keeps its settings in the player's own folders; anywhere else it is a program
# folder of its own (src/platform/program_folders.cpp).
#
#   cmake --install build --prefix /usr/local     # or DESTDIR=... for a staging tree
#   make package                                  # build/brevolta_<version>_<arch>.deb

set(BREVOLTA_APP_ID example.valmora.Brevolta)
set(BREVOLTA_ICON_SIZES 16 32 48 128 256)
set(BREVOLTA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
# The metainfo's release is the project's version: the file is made from its template at
# configure time, and what is installed and validated is the one made.
set(BREVOLTA_METAINFO ${PROJECT_BINARY_DIR}/generated/${BREVOLTA_APP_ID}.metainfo.xml)
configure_file(${BREVOLTA_PACKAGING_DIR}/${BREVOLTA_APP_ID}.metainfo.xml.in ${BREVOLTA_METAINFO}
    @ONLY)

install(TARGETS brevolta RUNTIME DESTINATION bin)
# The reference page's browser module, where the program looks for it (program_folders.cpp).
# A module is no program: read-only, as Debian wants its shared objects.
if(TARGET brevolta_web_engine)
    install(TARGETS brevolta_web_engine LIBRARY DESTINATION lib/brevolta
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/base/ DESTINATION share/brevolta/base)
install(FILES ${BREVOLTA_PACKAGING_DIR}/${BREVOLTA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${BREVOLTA_METAINFO} DESTINATION share/metainfo)
foreach(size IN LISTS BREVOLTA_ICON_SIZES)
    install(FILES ${CMAKE_SOURCE_DIR}/src/resources/icons/app${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME ${BREVOLTA_APP_ID}.png)
endforeach()

# The Debian package: `make package` or the `package` target.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevolta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Valmora)
set(CPACK_PACKAGE_CONTACT "Valmora <brevolta@valmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour viewer for a role-playing game's chat logs")
# The long description, in lines of the width Debian's tools show.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Brevolta shows the chat logs that an online role-playing game's client\n"
    "writes into a folder as .log files, every line coloured by its kind: clan,\n"
    "private, group, say, war, info, system and magic messages. The view can be\n"
    "narrowed to any set of kinds or to the lines that contain a text, and the\n"
    "lines shown can be saved as a new log. The interface is in Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://valmora.example)
# Without the translations Qt's own dialogs and buttons stay in English. Without Liberation
# Sans, the face with Arial's metrics, the default message font "Arial" is drawn in a wider
# face than the program is laid out for. Both only change the look; everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2")
# The libraries' packages come from what the executable and the browser module link, found
# by dpkg-shlibdeps when cpack starts (cmake/DebianDependencies.cmake.in): the executable's
# are Depends, the module's only Recommends. An install without Qt WebEngine, over 600 MB of
# packages, is then possible, and the reference page uses its text browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(BREVOLTA_DEB_PROGRAMS "$<TARGET_FILE:brevolta>")
set(BREVOLTA_DEB_MODULES "$<$<TARGET_EXISTS:brevolta_web_engine>:$<TARGET_FILE:brevolta_web_engine>>")
configure_file(${CMAKE_SOURCE_DIR}/cmake/DebianDependencies.cmake.in
    ${PROJECT_BINARY_DIR}/generated/DebianDependencies.cmake.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/DebianDependencies.cmake
    INPUT ${PROJECT_BINARY_DIR}/generated/DebianDependencies.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/generated/DebianDependencies.cmake)
# The package holds the viewer alone: `make package` builds that first, not the whole tree.
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
include(CPack)

if(BREVOLTA_TESTS)
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
    find_program(APPSTREAMCLI appstreamcli REQUIRED)
    add_test(NAME packaging.desktop_entry
        COMMAND ${DESKTOP_FILE_VALIDATE} ${BREVOLTA_PACKAGING_DIR}/${BREVOLTA_APP_ID}.desktop)
    add_test(NAME packaging.metainfo
        COMMAND ${APPSTREAMCLI} validate --no-net ${BREVOLTA_METAINFO})
    add_test(NAME packaging.debian_package
        COMMAND ${CMAKE_SOURCE_DIR}/tests/packaging/check_package.sh
            ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/tests/packaging/package_files.txt)
    set_tests_properties(packaging.debian_package PROPERTIES TIMEOUT 300)
endif()

# The end-to-end tests install this tree into a staging prefix of their own.
if(TARGET e2e_tests)
    target_compile_definitions(e2e_tests PRIVATE
        BREVOLTA_CMAKE_COMMAND="${CMAKE_COMMAND}" BREVOLTA_BUILD_DIR="${CMAKE_BINARY_DIR}")
endif()
