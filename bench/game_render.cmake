# Level 0 in play, drawn and headless in one run.
giants_add_bench(game_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_render_bench.cpp
  ${CMAKE_SOURCE_DIR}/app/giants/Autoplay.cpp DEPS giants_game giants_platform_app giants_test_support)
