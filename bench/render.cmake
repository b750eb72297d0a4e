find_package(SDL2 REQUIRED)
giants_add_bench(render SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp
  DEPS giants_platform_render giants_platform_animation giants_platform_ui SDL2::SDL2)
