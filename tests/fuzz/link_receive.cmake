vrk_fuzz(link_receive link_receive.cpp DEPS link)
# The seeds' recorder (built on demand, see record_link_seeds.cpp).
if(NOT VRK_FUZZ)
  add_executable(record_link_seeds EXCLUDE_FROM_ALL record_link_seeds.cpp)
  target_link_libraries(record_link_seeds PRIVATE link vrk5sim_core sim_streams)
  target_include_directories(record_link_seeds PRIVATE ${PROJECT_SOURCE_DIR})
endif()
