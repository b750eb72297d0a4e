giants_add_bench(sdk SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdk_bench.cpp DEPS giants_sdk_core)
