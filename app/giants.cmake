add_executable(giants ${CMAKE_CURRENT_LIST_DIR}/giants/main.cpp ${CMAKE_CURRENT_LIST_DIR}/giants/SettingsCommand.cpp)
target_compile_options(giants PRIVATE ${GIANTS_WARNINGS})
target_link_libraries(giants PRIVATE giants_platform_app giants_platform_settings giants_platform_core)
