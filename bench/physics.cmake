giants_add_bench(physics SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp DEPS giants_platform_physics)
