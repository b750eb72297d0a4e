giants_add_bench(media SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_bench.cpp
  DEPS giants_platform_audio giants_platform_render giants_platform_services)
