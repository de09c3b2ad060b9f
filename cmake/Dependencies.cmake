# Every dependency comes from the system (Debian 12); nothing is vendored.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(pugixml REQUIRED)
find_package(CURL REQUIRED)
# libcurl's headers only: the game opens the library itself when the first download starts.
add_library(pitlane_curl_headers INTERFACE)
target_include_directories(pitlane_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
target_link_libraries(pitlane_curl_headers INTERFACE ${CMAKE_DL_LIBS})
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 REQUIRED)
find_package(SDL2_image QUIET)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

# Debian's BulletConfig.cmake carries relative paths; CMake's own module works.
find_package(Bullet REQUIRED MODULE)
add_library(pitlane_bullet INTERFACE)
target_include_directories(pitlane_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(pitlane_bullet INTERFACE ${BULLET_LIBRARIES})

# tweeny is header-only and ships no CMake file.
find_path(TWEENY_INCLUDE_DIR tweeny.h PATH_SUFFIXES tweeny REQUIRED)
add_library(pitlane_tweeny INTERFACE)
target_include_directories(pitlane_tweeny SYSTEM INTERFACE ${TWEENY_INCLUDE_DIR})

pkg_check_modules(STB IMPORTED_TARGET stb)

if(PITLANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(PITLANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
