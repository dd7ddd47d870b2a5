# zorvex_library(NAME dir... [EXCLUDE dir...])
# A static library made of every .cpp under the given folders (sources are found by glob, so
# adding a file needs no edit here), minus the excluded folders. The project root is the
# include root: code includes "platform/engine.h", "platform/json/json.h" and so on.
function(zorvex_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    else()
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}.cpp)
    endif()
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}(/|\\.cpp$)")
  endforeach()
  if(sources STREQUAL "")
    # An empty folder still gives a usable target while it is being built up.
    set(stub ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZORVEX_WARNINGS})
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

# zorvex_test(NAME folder libs...): one GoogleTest program made of every *_test.cpp under
# tests/<folder>, registered with CTest.
function(zorvex_test name folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(found STREQUAL "")
    return()
  endif()
  add_executable(${name} ${found})
  target_compile_options(${name} PRIVATE ${ZORVEX_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ZORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# zorvex_floor_check(library): links every object of a floor's library into a program with
# nothing but the floors it links, so a use of anything above it fails to link. (A program
# pulls from a static library only the objects it needs; this one takes them all.)
function(zorvex_floor_check name)
  set(main ${CMAKE_BINARY_DIR}/floor_check_main.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "int main() { return 0; }\n")
  endif()
  add_executable(${name}_floor_check ${main})
  target_link_libraries(${name}_floor_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()
