# Online services: concurrent GETs against a loopback server, each reply handed to the main thread.
giants_add_bench(online SOURCES ${CMAKE_CURRENT_LIST_DIR}/online_bench.cpp
  DEPS giants_services_http giants_sdk_core giants_test_http giants_platform_core)
