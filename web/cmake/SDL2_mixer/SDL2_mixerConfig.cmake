# SDL2_mixer for the browser build: the static library built from Debian's
# source, under the target name the desktop's package gives.
include("${GIANTS_WEB_PREFIX}/lib/cmake/SDL2_mixer/SDL2_mixerConfig.cmake")
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
  set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_mixer::SDL2_mixer-static)
endif()
