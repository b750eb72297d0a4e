giants_add_bench(core SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp DEPS giants_platform_core)
