# Warning flags for every target of the project; dependencies stay untouched.
add_library(pitlane_warnings INTERFACE)
target_compile_options(pitlane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(PITLANE_WERROR)
  target_compile_options(pitlane_warnings INTERFACE -Werror)
endif()

if(PITLANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
