# giants-sdk: the service layer's operations from a terminal.
set(_giants_sdk_deps
  giants_sdk_binding giants_services_account giants_services_params giants_services_http
  giants_services_bundles giants_services_rating giants_platform_web giants_platform_app)
file(GLOB _giants_sdk_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/giants-sdk/*.cpp)
add_executable(giants-sdk ${_giants_sdk_sources})
target_include_directories(giants-sdk PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(giants-sdk PRIVATE ${GIANTS_WARNINGS})
target_link_libraries(giants-sdk PRIVATE ${_giants_sdk_deps})
