# pitlane_library(<name> <dir> [DEPS targets...])
# One static library per folder; every .cpp file of the folder belongs to it, so adding a
# file pair needs no edit here.
function(pitlane_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    # A folder whose first file pair has not landed yet still gives a linkable library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// no sources yet\n")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE pitlane_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# pitlane_test(<name> <dir> [DEPS targets...]): one GoogleTest program per test folder.
function(pitlane_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE pitlane_test_support ${ARG_DEPS} GTest::gmock GTest::gtest_main pitlane_warnings)
  # NO_PRETTY_VALUES: the case names come from each suite's name generator, not from printing
  # its parameter (raw bytes for most structs).
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
