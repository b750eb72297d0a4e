find_package(SDL2 REQUIRED)
giants_add_bench(ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp
  DEPS giants_platform_render giants_platform_animation giants_platform_ui giants_platform_input SDL2::SDL2)
