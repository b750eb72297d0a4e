giants_add_bench(settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp DEPS giants_platform_settings)
