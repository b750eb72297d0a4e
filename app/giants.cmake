file(GLOB _giants_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/giants/*.cpp)
add_executable(giants ${_giants_sources})
target_include_directories(giants PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(giants PRIVATE ${GIANTS_WARNINGS})
target_link_libraries(giants PRIVATE giants_game giants_sdk_test giants_sdk_analytics giants_sdk_binding giants_services_account giants_services_params giants_services_rating giants_services_bundles giants_services_http giants_platform_web giants_platform_app giants_platform_audio
  giants_platform_services giants_platform_settings giants_platform_core)
# The game plays the clips giants-synth makes: building the game alone makes them too.
add_dependencies(giants giants_sounds)
