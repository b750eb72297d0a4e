# giants-devserver: the reference server. Its parts are a library of their
# own (giants_devserver) so the tests start the same DevServer in-process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIANTS_DEVSERVER_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
find_package(nlohmann_json 3.11 REQUIRED)

file(GLOB _devserver_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/giants-devserver/*.cpp)
list(FILTER _devserver_sources EXCLUDE REGEX "/main\\.cpp$")
add_library(giants_devserver STATIC ${_devserver_sources})
target_include_directories(giants_devserver PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(giants_devserver PRIVATE ${GIANTS_WARNINGS})
target_link_libraries(giants_devserver PUBLIC giants_platform_core PkgConfig::GIANTS_DEVSERVER_HTTPLIB
                      nlohmann_json::nlohmann_json Threads::Threads)

add_executable(giants-devserver ${CMAKE_CURRENT_LIST_DIR}/giants-devserver/main.cpp)
target_compile_options(giants-devserver PRIVATE ${GIANTS_WARNINGS})
target_link_libraries(giants-devserver PRIVATE giants_devserver giants_platform_app giants_platform_core)
