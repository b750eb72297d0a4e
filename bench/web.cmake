# The engine's web request: concurrent GETs awaited by frame routines against a loopback server.
giants_add_bench(web SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp
  DEPS giants_platform_web giants_test_http giants_platform_core)
