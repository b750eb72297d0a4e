giants_add_bench(navigation SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigation_bench.cpp DEPS giants_platform_navigation)
