# Warning flags for every target of the project; dependencies stay untouched.
add_library(pitlane_warnings INTERFACE)
target_compile_options(pitlane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(pitlane_warnings INTERFACE -Wshadow=local)
else()
  target_compile_options(pitlane_warnings INTERFACE -Wshadow-uncaptured-local)
endif()
if(PITLANE_WERROR)
  target_compile_options(pitlane_warnings INTERFACE -Werror)
endif()
# g++ 12 at -O2 reports -Wrestrict inside std::string's own assignment of short literals (GCC bug
# 105329, a false positive in libstdc++ code, not ours). -Wnull-dereference is left out for the
# same reason: at -O2 it fires inside libstdc++'s string and stream headers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pitlane_warnings INTERFACE -Wno-restrict)
endif()

# float-cast-overflow is not part of "undefined" in GCC: without it a float-to-integer conversion
# of a value that does not fit (a NaN or 1e300 from a settings file) would pass unseen.
if(PITLANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
