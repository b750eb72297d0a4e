# The reference server with each account database: loading, register / upload / board read under 200
# concurrent clients, a player's own rank on 1,000,000 scores, memory with 1,000 idle connections.
giants_add_bench(devserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/devserver_bench.cpp
  DEPS giants_devserver giants_services_http giants_test_support PkgConfig::GIANTS_DEVSERVER_HTTPLIB
       PkgConfig::GIANTS_DEVSERVER_PQ)
if(TARGET bench_devserver)
  target_compile_definitions(bench_devserver PRIVATE GIANTS_DEVSERVER_EXE="$<TARGET_FILE:giants-devserver>")
  add_dependencies(bench_devserver giants-devserver)
endif()
