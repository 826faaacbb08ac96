# The program's version, from project(): version.h for the code and the tests that show or
# look for it (the metainfo's release is made from it too, in Install.cmake). Link
# brevolta_version to include "version.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/version.h
    @ONLY)
add_library(brevolta_version INTERFACE)
target_include_directories(brevolta_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
