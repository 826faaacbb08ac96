# AddressSanitizer and UndefinedBehaviorSanitizer for the sanitizer build.
add_library(brevolta_sanitizers INTERFACE)
if(BREVOLTA_SANITIZE)
    target_compile_options(brevolta_sanitizers INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(brevolta_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
