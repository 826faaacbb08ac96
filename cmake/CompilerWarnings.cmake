# Warnings shared by every target of the project.
add_library(brevolta_warnings INTERFACE)
target_compile_options(brevolta_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(BREVOLTA_WERROR)
    target_compile_options(brevolta_warnings INTERFACE -Werror)
endif()
target_compile_definitions(brevolta_warnings INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY)
