# The whole game played headless by the autoplay, and a shooting frame's heap use.
giants_add_bench(game_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_sim_bench.cpp
  ${CMAKE_SOURCE_DIR}/app/giants/Autoplay.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp DEPS giants_game)
if(TARGET bench_game_sim)
  target_include_directories(bench_game_sim PRIVATE ${CMAKE_SOURCE_DIR})
endif()
