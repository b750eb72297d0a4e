# Build helpers shared by every folder.
#
#   giants_add_library(NAME [DEPS targets...] [SYSTEM_DEPS targets...])
#       One library per folder from every .cpp in the folder. Includes are
#       written from the repository root: #include "platform/core/World.h".
#   giants_add_test(NAME [DEPS targets...] [TSAN] [LABELS l...])
#       One GoogleTest executable from every .cpp in the folder; each test case
#       becomes a ctest test. TSAN also builds and runs it in the tsan preset.
#   giants_add_bench(NAME [DEPS targets...])
#       A Google Benchmark executable bench_NAME from the listed SOURCES.
#   giants_check_targets()
#       Called once at the end of the top-level CMakeLists.txt: every project
#       target (giants_*) that something links must exist, or configuring
#       fails; and writes the links the layer check compares includes with.

find_package(Threads REQUIRED)
if(NOT EMSCRIPTEN) # the browser build has no tests or benchmarks
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()

set(GIANTS_WARNINGS -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict inside std::string's own code when optimising
# (a known false positive of that release), which -Werror would turn into a
# broken release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND GIANTS_WARNINGS -Wno-restrict)
endif()
if(GIANTS_WERROR)
  list(APPEND GIANTS_WARNINGS -Werror)
endif()

if(GIANTS_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(GIANTS_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Where the shipped assets live; executables look here unless --assets says otherwise.
add_compile_definitions(GIANTS_SOURCE_ASSETS="${CMAKE_SOURCE_DIR}/assets")

function(giants_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY GIANTS_LIBRARY_TARGETS ${name})
  set_property(GLOBAL PROPERTY GIANTS_FOLDER_OF_${name} ${_folder})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A folder's *Browser.cpp files are its browser build's side of a seam: they
  # replace the files named in GIANTS_DESKTOP_ONLY_SOURCES there, and the
  # desktop never compiles them.
  if(EMSCRIPTEN)
    foreach(_desktop IN LISTS GIANTS_DESKTOP_ONLY_SOURCES)
      list(REMOVE_ITEM _sources ${CMAKE_SOURCE_DIR}/${_desktop})
    endforeach()
  else()
    list(FILTER _sources EXCLUDE REGEX "Browser\\.cpp$")
  endif()
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${GIANTS_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  endif()
endfunction()

function(giants_add_test name)
  cmake_parse_arguments(ARG "TSAN" "" "DEPS;LABELS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_target test_${name})
  add_executable(${_target} ${_sources})
  target_compile_options(${_target} PRIVATE ${GIANTS_WARNINGS})
  target_link_libraries(${_target} PRIVATE ${ARG_DEPS} giants_test_support GTest::gtest_main GTest::gmock Threads::Threads)
  set(_labels ${ARG_LABELS})
  if(ARG_TSAN)
    list(APPEND _labels tsan)
    set_property(GLOBAL APPEND PROPERTY GIANTS_TSAN_TESTS ${_target})
  endif()
  if(GIANTS_SANITIZE STREQUAL "thread" AND NOT ARG_TSAN)
    set_target_properties(${_target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  # One label text: gtest_discover_tests (CMake 3.25) splits a list value into
  # separate arguments, which dropped every label after the first and the
  # TIMEOUT. ctest -L matches a regular expression, so "-L tsan" still works.
  set(_all_labels ${name} ${_labels})
  list(JOIN _all_labels "," _label_text)
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${_label_text}" TIMEOUT 300)
endfunction()

function(giants_add_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${GIANTS_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  if(GIANTS_SANITIZE)
    set_target_properties(bench_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# Every target defined under `dir`, recursively.
function(_giants_targets_under dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _giants_targets_under(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# The project targets a target links: LINK_LIBRARIES, or INTERFACE_LINK_LIBRARIES for an interface library.
function(_giants_links_of target out)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(_links ${target} LINK_LIBRARIES)
  endif()
  set(_result "")
  if(_links)
    foreach(_l IN LISTS _links)
      if(_l MATCHES "^giants" AND NOT _l MATCHES "::|\\$<")
        list(APPEND _result ${_l})
      endif()
    endforeach()
  endif()
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

function(giants_check_targets)
  # A missing dependency is an error here, not a target silently left out.
  _giants_targets_under(${CMAKE_SOURCE_DIR} _all)
  set(_missing "")
  foreach(_t IN LISTS _all)
    _giants_links_of(${_t} _links)
    foreach(_l IN LISTS _links)
      if(NOT TARGET ${_l})
        list(APPEND _missing "${_t} links ${_l}, which no folder defines")
      endif()
    endforeach()
  endforeach()
  if(_missing)
    list(JOIN _missing "\n  " _text)
    message(FATAL_ERROR "missing dependencies:\n  ${_text}")
  endif()

  # For the layer check: each library folder and the folders whose targets it links, transitively.
  get_property(_libs GLOBAL PROPERTY GIANTS_LIBRARY_TARGETS)
  set(_lines "")
  foreach(_lib IN LISTS _libs)
    get_property(_folder GLOBAL PROPERTY GIANTS_FOLDER_OF_${_lib})
    set(_seen "")
    set(_queue ${_lib})
    while(_queue)
      list(POP_FRONT _queue _t)
      _giants_links_of(${_t} _links)
      foreach(_l IN LISTS _links)
        if(NOT _l IN_LIST _seen)
          list(APPEND _seen ${_l})
          list(APPEND _queue ${_l})
        endif()
      endforeach()
    endwhile()
    set(_folders "")
    foreach(_t IN LISTS _seen)
      get_property(_f GLOBAL PROPERTY GIANTS_FOLDER_OF_${_t})
      if(_f)
        list(APPEND _folders ${_f})
      endif()
    endforeach()
    list(JOIN _folders " " _folder_text)
    string(APPEND _lines "${_folder}: ${_folder_text}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/giants-layer-links.txt "${_lines}")
endfunction()
