# Warnings shared by every target of the project.
add_library(brevolta_warnings INTERFACE)
target_compile_options(brevolta_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
# GCC 12 warns falsely of overlapping copies inside std::string's operator+ when it inlines
# it deeply (-O3, the Windows program's Release build): its bug 105329, mended in GCC 13.
# Only there: clang-tidy reads the Linux build's flags and knows no such option.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(brevolta_warnings INTERFACE -Wno-restrict)
endif()
if(BREVOLTA_WERROR)
    target_compile_options(brevolta_warnings INTERFACE -Werror)
endif()
target_compile_definitions(brevolta_warnings INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY)
