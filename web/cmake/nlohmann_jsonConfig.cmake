# nlohmann-json (header only) for the browser build: the host's headers, copied into the libraries' prefix.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                        "${GIANTS_WEB_PREFIX}/include")
endif()
set(nlohmann_json_FOUND TRUE)
