# Dependencies of the browser build. Debian ships these libraries only as native binaries, so
# scripts/web-deps.sh builds them for wasm from Debian's source packages into the build tree
# (once; later configures find them cached) and they are declared here under the same target
# names the native build gets from find_package, so no other CMake file needs to know.
set(PITLANE_WEB_DEPS ${CMAKE_BINARY_DIR}/deps/prefix)
set(web_libraries zlib libpng1.6 libjpeg-turbo sqlite3 pugixml fmtlib bullet)
set(web_missing "")
foreach(lib IN LISTS web_libraries)
  if(NOT EXISTS ${PITLANE_WEB_DEPS}/.built-${lib})
    list(APPEND web_missing ${lib})
  endif()
endforeach()
if(web_missing)
  message(STATUS "Building the wasm libraries from Debian source packages: ${web_missing}")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/web-deps.sh ${CMAKE_BINARY_DIR} ${web_missing}
                  RESULT_VARIABLE web_deps_result)
  if(NOT web_deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/web-deps.sh failed (see ${CMAKE_BINARY_DIR}/deps/log)")
  endif()
endif()

function(pitlane_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(paths "")
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND paths ${PITLANE_WEB_DEPS}/lib/lib${lib}.a)
  endforeach()
  set(includes ${PITLANE_WEB_DEPS}/include)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes ${dir})
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                             INTERFACE_LINK_LIBRARIES "${paths}")
endfunction()

pitlane_web_library(SQLite::SQLite3 LIBS sqlite3)
pitlane_web_library(fmt::fmt LIBS fmt)
pitlane_web_library(pugixml::pugixml LIBS pugixml)
pitlane_web_library(PNG::PNG LIBS png16 z)
pitlane_web_library(JPEG::JPEG LIBS jpeg)
# Bullet's headers include each other from its own folder.
pitlane_web_library(pitlane_bullet LIBS BulletDynamics BulletCollision LinearMath
                    INCLUDES ${PITLANE_WEB_DEPS}/include/bullet)

# The page has no threads of its own and downloads through the browser's fetch.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
add_library(pitlane_curl_headers INTERFACE)

# Header-only packages: only their own folders, never the native /usr/include.
add_library(pitlane_tweeny INTERFACE)
target_include_directories(pitlane_tweeny SYSTEM INTERFACE /usr/include/tweeny)
add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)

# The browser's C++ library keeps the coroutine machinery under std::experimental (see
# platform/engine/coroutine.h); the compiler's note about that is not ours to fix.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
# EM_ASM blocks name their arguments $0, $1, ... (after -Wpedantic, which would warn).
target_compile_options(pitlane_warnings INTERFACE -Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions)
