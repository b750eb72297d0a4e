# The layer check's own test: small source trees, each with one include,
# checked by cmake/CheckLayers.cmake; each case names the verdict it expects.
#
#   cmake -DCHECKER=<repo>/cmake/CheckLayers.cmake -DWORK_DIR=<scratch dir> -P CheckLayersTest.cmake

cmake_minimum_required(VERSION 3.25)

set(_folders "platform/core platform/physics game/progress game/combat services/http sdk/core sdk/binding")

# name | file | included header | links line of the file's folder ("" : none) | expected text ("" : passes)
set(_cases
  "platform above|platform/core/A.cpp|game/progress/B.h||platform/ includes nothing above it"
  "platform order|platform/core/A.cpp|platform/physics/B.h||platform/core comes before platform/physics"
  "platform down|platform/physics/A.cpp|platform/core/B.h|platform/physics: platform/core|"
  "game to services|game/progress/A.cpp|sdk/core/B.h||the game never includes the service layer"
  "services to game|sdk/core/A.cpp|game/progress/B.h||the service layer never includes the game"
  "game down|game/combat/A.cpp|game/progress/B.h|game/combat: game/progress|"
  "game up|game/progress/A.cpp|game/combat/B.h||game/progress comes before game/combat"
  "game test up|tests/game/progress/A.cpp|game/combat/B.h||game/progress comes before game/combat"
  "game test fixture up|tests/game/progress/A.cpp|tests/game/combat/F.h||use only fixtures of game/progress"
  "service order|sdk/core/A.cpp|sdk/binding/B.h||sdk/core comes before sdk/binding"
  "SDL outside platform|game/progress/A.cpp|SDL2/SDL.h||only platform/ may include SDL"
  "Bullet outside platform|sdk/core/A.cpp|btBulletDynamicsCommon.h||only platform/ may include"
  "Recast outside platform|game/combat/A.cpp|recastnavigation/DetourNavMesh.h||only platform/ may include"
  "epoxy outside platform|app/giants/A.cpp|epoxy/gl.h||only platform/ may include"
  "SDL inside platform|platform/physics/A.cpp|SDL2/SDL.h||"
  "app below|game/progress/A.cpp|app/giants/B.h||app/ is on top"
  "app on top|app/giants/A.cpp|game/progress/B.h||"
  "include without link|sdk/binding/A.cpp|services/http/B.h|sdk/binding: sdk/core|does not link the target of services/http"
  "test above its folder|tests/sdk/core/A.cpp|sdk/binding/B.h||"
  "game test down|tests/game/combat/A.cpp|game/progress/B.h||"
  "test across groups|tests/platform/core/A.cpp|game/progress/B.h||platform/ includes nothing above it"
  "support outside tests|game/progress/A.cpp|tests/support/B.h||only tests and benchmarks include test support"
)

set(_failures "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _file)
  list(GET _parts 2 _header)
  list(GET _parts 3 _links)
  list(GET _parts 4 _expected)
  string(MAKE_C_IDENTIFIER "${_name}" _id)
  set(_root ${WORK_DIR}/${_id})
  file(REMOVE_RECURSE ${_root})
  get_filename_component(_dir ${_root}/${_file} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(WRITE ${_root}/${_file} "#include \"${_header}\"\n")
  set(_link_args "")
  if(_links)
    file(WRITE ${_root}/links.txt "${_links}\n")
    set(_link_args -DLINKS_FILE=${_root}/links.txt)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${_root} "-DFOLDERS=${_folders}" ${_link_args} -P ${CHECKER}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(_expected STREQUAL "")
    if(NOT _rc EQUAL 0)
      list(APPEND _failures "${_name}: expected to pass, got: ${_err}")
    endif()
  else()
    string(FIND "${_err}" "${_expected}" _at)
    if(_rc EQUAL 0 OR _at EQUAL -1)
      list(APPEND _failures "${_name}: expected a failure saying \"${_expected}\", got (${_rc}): ${_err}")
    endif()
  endif()
endforeach()

# Two game classes of one folder that include each other: each include alone
# points the right way, the pair is the tangle the check refuses.
set(_root ${WORK_DIR}/game_mutual)
file(REMOVE_RECURSE ${_root})
file(WRITE ${_root}/game/combat/A.cpp "#include \"game/combat/B.h\"\n")
file(WRITE ${_root}/game/combat/B.cpp "#include \"game/combat/A.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${_root} "-DFOLDERS=${_folders}" -P ${CHECKER}
                RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_QUIET)
string(FIND "${_err}" "game/combat/A and game/combat/B include each other" _at)
if(_rc EQUAL 0 OR _at EQUAL -1)
  list(APPEND _failures "game mutual include: expected a failure naming both classes, got (${_rc}): ${_err}")
endif()
list(APPEND _cases "game mutual include")

if(_failures)
  foreach(f IN LISTS _failures)
    message("${f}")
  endforeach()
  message(FATAL_ERROR "the layer check misjudged some cases")
endif()
list(LENGTH _cases _n)
message(STATUS "layer check judged all ${_n} cases right")
