# giants-devserver: the reference server. Its parts are a library of their
# own (giants_devserver) so the tests start the same DevServer in-process.
# HTTP: Boost.Beast over Boost.Asio (headers only); accounts: SQLite or
# PostgreSQL through libpq.
find_package(PkgConfig REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(GIANTS_DEVSERVER_SQLITE REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
pkg_check_modules(GIANTS_DEVSERVER_PQ REQUIRED IMPORTED_TARGET GLOBAL libpq)
# The tests' HTTP clients (the server itself does not use it).
pkg_check_modules(GIANTS_DEVSERVER_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
find_package(nlohmann_json 3.11 REQUIRED)

file(GLOB _devserver_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/giants-devserver/*.cpp)
list(FILTER _devserver_sources EXCLUDE REGEX "/main\\.cpp$")
add_library(giants_devserver STATIC ${_devserver_sources})
target_include_directories(giants_devserver PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(giants_devserver PRIVATE ${GIANTS_WARNINGS})
# One io_context per server, strands per connection: no Asio type crosses the library's headers.
target_compile_definitions(giants_devserver PRIVATE BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
if(GIANTS_SANITIZE STREQUAL "thread")
  # ThreadSanitizer cannot follow a bare fence (GCC refuses it with -Werror). Asio's fence around a
  # handler's call only repeats on x86 what its queue's mutex already orders, and the mutex is
  # what ThreadSanitizer sees.
  target_compile_definitions(giants_devserver PRIVATE BOOST_ASIO_DISABLE_FENCED_BLOCK)
endif()
target_link_libraries(giants_devserver PUBLIC giants_platform_core nlohmann_json::nlohmann_json Threads::Threads
                      PRIVATE Boost::headers PkgConfig::GIANTS_DEVSERVER_SQLITE PkgConfig::GIANTS_DEVSERVER_PQ)

add_executable(giants-devserver ${CMAKE_CURRENT_LIST_DIR}/giants-devserver/main.cpp)
target_compile_options(giants-devserver PRIVATE ${GIANTS_WARNINGS})
target_link_libraries(giants-devserver PRIVATE giants_devserver giants_platform_app giants_platform_core)
