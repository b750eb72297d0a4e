# The browser build (CMAKE_TOOLCHAIN_FILE=web/toolchain.cmake, run by `make web`):
# the game as WebAssembly with WebGL2, its page and its packed assets, written
# to GIANTS_WEB_OUT:
#   index.html, giants-page.js   the page: canvas, touch, fullscreen, storage, arguments
#   giants.js, giants.wasm, giants.worker.js   the program and its threads' worker
#   giants.data                  the packed assets (shipped, generated sounds and
#                                pictures, the CJK font)
#   scripts/                     scripted runs for ?script=NAME
# Included by the top CMakeLists.txt after the library folders; no tests,
# tools or servers are built here.

set(GIANTS_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the browser build puts the page")
set(GIANTS_WEB_ASSETS "" CACHE PATH
    "An assets folder with the generated sounds and sprites (the release build's; make web builds it)")
if(NOT GIANTS_WEB_ASSETS OR NOT EXISTS "${GIANTS_WEB_ASSETS}/sounds" OR NOT EXISTS "${GIANTS_WEB_ASSETS}/sprites")
  message(FATAL_ERROR "the browser build packs the generated sounds and pictures: -DGIANTS_WEB_ASSETS=<build>/assets "
                      "of a desktop build that made them (make web builds them in build/release)")
endif()
set(GIANTS_WEB_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" CACHE FILEPATH "The CJK font packed with the page")

# The renderer waits for the pictures the desktop build draws, and the game for
# its sounds; here both come with GIANTS_WEB_ASSETS.
add_custom_target(giants_sprites)
add_custom_target(giants_sounds)

include(${CMAKE_SOURCE_DIR}/app/giants.cmake)
set_target_properties(giants PROPERTIES OUTPUT_NAME giants SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${GIANTS_WEB_OUT}")

# What the page packs: the shipped assets with the generated ones, laid out as
# the game finds them (--assets /assets), and the font at its installed path.
set(_pack_dir ${CMAKE_BINARY_DIR}/web-pack)
file(GLOB_RECURSE _pack_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/* ${GIANTS_WEB_ASSETS}/sounds/*
     ${GIANTS_WEB_ASSETS}/sprites/*)
add_custom_command(
  OUTPUT ${_pack_dir}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_pack_dir}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${_pack_dir}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${GIANTS_WEB_ASSETS}/sounds ${_pack_dir}/assets/sounds
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${GIANTS_WEB_ASSETS}/sprites ${_pack_dir}/assets/sprites
  COMMAND ${CMAKE_COMMAND} -E touch ${_pack_dir}/stamp
  DEPENDS ${_pack_inputs}
  COMMENT "Gathering the assets the page packs")
add_custom_target(giants_web_pack DEPENDS ${_pack_dir}/stamp)
add_dependencies(giants giants_web_pack)

# Plain library names (stb) are found among the built libraries.
target_link_directories(giants PRIVATE ${GIANTS_WEB_PREFIX}/lib)
target_link_options(giants PRIVATE
  -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=10 -sPTHREAD_POOL_SIZE_STRICT=0
  -sINITIAL_MEMORY=268435456 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824 -Wno-pthreads-mem-growth
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','addRunDependency','removeRunDependency']"
  # What SDL2's own emscripten code calls (emscripten's SDL2 port adds the same).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-functions.json"
  "SHELL:--preload-file ${_pack_dir}/assets@/assets"
  "SHELL:--preload-file ${GIANTS_WEB_FONT}@${GIANTS_WEB_FONT}")
set_property(TARGET giants APPEND PROPERTY LINK_DEPENDS ${_pack_dir}/stamp)

# The page itself and the scripted runs it can play.
file(GLOB _web_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/scripts/*.txt)
add_custom_command(
  OUTPUT ${GIANTS_WEB_OUT}/index.html ${GIANTS_WEB_OUT}/giants-page.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GIANTS_WEB_OUT}/scripts
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/giants-page.js
          ${GIANTS_WEB_OUT}/
  COMMAND ${CMAKE_COMMAND} -E copy ${_web_scripts} ${GIANTS_WEB_OUT}/scripts/
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/giants-page.js ${_web_scripts}
  COMMENT "Copying the page into ${GIANTS_WEB_OUT}")
add_custom_target(giants_web_page ALL DEPENDS ${GIANTS_WEB_OUT}/index.html ${GIANTS_WEB_OUT}/giants-page.js)
