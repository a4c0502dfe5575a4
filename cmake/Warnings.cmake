# Warnings and sanitizers, applied per target so third-party code is left alone.
if(XIAOSHI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(xiaoshi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor)
  if(XIAOSHI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
