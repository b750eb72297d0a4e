# The layer check: reads every tracked source's #include lines and fails on
# an include that points the wrong way. Run as a test (ctest -R layer_check):
#
#   cmake -DSOURCE_DIR=<repo> -DFOLDERS="<GIANTS_LIBRARY_FOLDERS>"
#         [-DLINKS_FILE=<build>/giants-layer-links.txt] -P cmake/CheckLayers.cmake
#
# The rules (README, "Layers"):
#   1. platform/ includes nothing above it: no game/, sdk/, services/, app/.
#   2. The game (game/*) and the service layer (sdk/*, services/*) never
#      include each other.
#   3. app/ is on top: it may include anything, nothing includes it.
#   4. Nothing outside platform/ includes an SDL, Bullet, Recast/Detour or
#      OpenGL/epoxy header.
#   5. Within platform/, within game/, and within services/ + sdk/, a folder
#      includes only folders listed before it in GIANTS_LIBRARY_FOLDERS (or
#      itself).
#   7. Within game/, no two classes include each other (A's files include
#      B.h and B's files include A.h): one of them talks to the other through
#      events or a reference wired from above.
#   6. With LINKS_FILE: a library folder that includes another folder's
#      header links that folder's target (directly or through its deps).
# Tests (tests/<folder>/...) obey rules 1, 2 and 4 for the folder they test
# (a test sits above it, so it may use later folders of the same group,
# except in game/, where a folder's tests use only that folder and those
# below it, so each game folder is tested alone) and may include tests/. bench/, tools/ and fuzz/ are on top, like app/.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT FOLDERS)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR and -DFOLDERS")
endif()
string(REPLACE " " ";" FOLDERS "${FOLDERS}")

# --- The tracked sources ---------------------------------------------------
set(_files "")
find_program(_git git)
if(_git AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${_git} -C ${SOURCE_DIR} ls-files -- "*.h" "*.hpp" "*.cpp" "*.c" "*.inl"
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_rc EQUAL 0)
    string(REPLACE "\n" ";" _files "${_out}")
  endif()
endif()
if(NOT _files)
  # Not a git checkout (an unpacked archive): every source under the tree.
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp
       ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.inl)
  list(FILTER _files EXCLUDE REGEX "^build/")
endif()

# --- Links declared in CMake -----------------------------------------------
# Each line: "<folder>: <folder> <folder> ..." (the folders whose targets it links, transitively).
set(_have_links OFF)
if(LINKS_FILE AND EXISTS ${LINKS_FILE})
  set(_have_links ON)
  file(STRINGS ${LINKS_FILE} _link_lines)
  foreach(_line IN LISTS _link_lines)
    if(_line MATCHES "^([^:]+):(.*)$")
      string(STRIP "${CMAKE_MATCH_2}" _deps)
      string(REPLACE " " ";" _deps "${_deps}")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" _key)
      set(_links_${_key} "${_deps}")
      set(_linked_${_key} ON)
    endif()
  endforeach()
endif()

# --- Helpers ---------------------------------------------------------------
# The library folder ("platform/core") a repository path belongs to, or "".
function(_folder_of path out)
  set(_result "")
  foreach(f IN LISTS FOLDERS)
    string(LENGTH "${f}/" _n)
    string(SUBSTRING "${path}" 0 ${_n} _head)
    if(_head STREQUAL "${f}/")
      set(_result "${f}")
    endif()
  endforeach()
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

# The group of a library folder: platform, game, service.
function(_group_of folder out)
  if(folder MATCHES "^platform/")
    set(${out} platform PARENT_SCOPE)
  elseif(folder MATCHES "^game/")
    set(${out} game PARENT_SCOPE)
  else()
    set(${out} service PARENT_SCOPE)
  endif()
endfunction()

set(_problems "")
set(_game_edges "")
macro(_problem text)
  string(REPLACE ";" "," _text "${text}")
  list(APPEND _problems "${_text}")
endmacro()

set(_third_party_regex
    "^(SDL2?/|SDL[_.]|SDL\\.h|btBulletDynamicsCommon|btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|recastnavigation/|Recast|Detour|DetourCrowd|epoxy/|GL/|GLES[0-9]*/|glad/)")

foreach(_file IN LISTS _files)
  # Which rules apply: the file's own place, or the folder a test mirrors.
  set(_subject "${_file}")
  set(_is_test OFF)
  if(_file MATCHES "^tests/(.*)$")
    set(_subject "${CMAKE_MATCH_1}")
    set(_is_test ON)
  endif()
  if(_subject MATCHES "^(app|bench|tools|fuzz)/" OR _file MATCHES "^(app|bench|tools|fuzz)/")
    set(_top ON)
  else()
    set(_top OFF)
  endif()
  _folder_of("${_subject}" _from)
  if(_from)
    _group_of("${_from}" _from_group)
    list(FIND FOLDERS "${_from}" _from_rank)
  else()
    set(_from_group "")
  endif()
  set(_outside_platform ON)
  if(_subject MATCHES "^platform/")
    set(_outside_platform OFF)
  endif()

  file(STRINGS ${SOURCE_DIR}/${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_inc IN LISTS _includes)
    if(NOT _inc MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(_header "${CMAKE_MATCH_1}")

    # Rule 4: third-party engine headers stay inside platform/.
    if(_outside_platform AND _header MATCHES "${_third_party_regex}")
      _problem("${_file}: includes <${_header}>: only platform/ may include SDL, Bullet, Recast/Detour or OpenGL headers")
      continue()
    endif()

    if(NOT _header MATCHES "^(platform|game|sdk|services|app|tests|bench|tools)/")
      continue() # a library or system header
    endif()
    if(_header MATCHES "^tests/")
      if(NOT _is_test AND NOT _file MATCHES "^bench/")
        _problem("${_file}: includes ${_header}: only tests and benchmarks include test support")
      elseif(_is_test AND _from_group STREQUAL "game" AND _header MATCHES "^tests/(game/.*)$")
        # A game folder's fixtures follow the folder order too: a fixture of a
        # folder above would bring that folder into these tests.
        _folder_of("${CMAKE_MATCH_1}" _to)
        list(FIND FOLDERS "${_to}" _to_rank)
        if(_to AND _to_rank GREATER _from_rank)
          _problem("${_file}: includes ${_header}: the tests of ${_from} use only fixtures of ${_from} and the folders before it")
        endif()
      endif()
      continue()
    endif()
    if(_header MATCHES "^app/")
      if(NOT _top)
        _problem("${_file}: includes ${_header}: app/ is on top, nothing below includes it")
      endif()
      continue()
    endif()
    if(_top OR NOT _from)
      continue()
    endif()

    _folder_of("${_header}" _to)
    if(NOT _to)
      _problem("${_file}: includes ${_header}, which lies in no folder of GIANTS_LIBRARY_FOLDERS")
      continue()
    endif()
    if(_from_group STREQUAL "game" AND NOT _is_test AND _header MATCHES "^game/")
      string(REGEX REPLACE "\\.[^./]*$" "" _from_class "${_file}")
      string(REGEX REPLACE "\\.[^./]*$" "" _to_class "${_header}")
      if(NOT _from_class STREQUAL _to_class)
        list(APPEND _game_edges "${_from_class}>${_to_class}")
      endif()
    endif()
    if(_to STREQUAL _from)
      continue()
    endif()
    _group_of("${_to}" _to_group)
    list(FIND FOLDERS "${_to}" _to_rank)

    if(_from_group STREQUAL "platform" AND NOT _to_group STREQUAL "platform")
      _problem("${_file}: includes ${_header}: platform/ includes nothing above it")
      continue()
    endif()
    if(_from_group STREQUAL "game" AND _to_group STREQUAL "service")
      _problem("${_file}: includes ${_header}: the game never includes the service layer")
      continue()
    endif()
    if(_from_group STREQUAL "service" AND _to_group STREQUAL "game")
      _problem("${_file}: includes ${_header}: the service layer never includes the game")
      continue()
    endif()
    # A test sits above the folder it tests: it may use later folders of its
    # group, but a game folder's tests stay within that folder and those below.
    if((NOT _is_test OR _from_group STREQUAL "game") AND _from_group STREQUAL _to_group
       AND _to_rank GREATER _from_rank)
      _problem("${_file}: includes ${_header}: ${_from} comes before ${_to} in GIANTS_LIBRARY_FOLDERS, so it may not include it")
      continue()
    endif()

    # Rule 6: the include is backed by a link (library sources only; tests link what they test).
    if(_have_links AND NOT _is_test)
      string(MAKE_C_IDENTIFIER "${_from}" _key)
      if(_linked_${_key})
        list(FIND _links_${_key} "${_to}" _found)
        if(_found EQUAL -1)
          _problem("${_file}: includes ${_header} but the target of ${_from} does not link the target of ${_to}")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

# Rule 7: no two game classes include each other.
if(_game_edges)
  list(REMOVE_DUPLICATES _game_edges)
  foreach(_edge IN LISTS _game_edges)
    string(REPLACE ">" ";" _pair "${_edge}")
    list(GET _pair 0 _a)
    list(GET _pair 1 _b)
    if(_a STRLESS _b)
      list(FIND _game_edges "${_b}>${_a}" _back)
      if(NOT _back EQUAL -1)
        _problem("${_a} and ${_b} include each other: one of them must reach the other through events or a wired reference")
      endif()
    endif()
  endforeach()
endif()

list(LENGTH _files _count)
if(_problems)
  list(LENGTH _problems _n)
  foreach(p IN LISTS _problems)
    message("layer check: ${p}")
  endforeach()
  message(FATAL_ERROR "layer check: ${_n} include(s) break the layer rules (see README, \"Layers\")")
endif()
message(STATUS "layer check: ${_count} sources follow the layer rules")
