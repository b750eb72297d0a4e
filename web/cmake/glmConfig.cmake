# GLM (header only) for the browser build: the host's headers, copied into the libraries' prefix.
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${GIANTS_WEB_PREFIX}/include")
endif()
set(glm_FOUND TRUE)
