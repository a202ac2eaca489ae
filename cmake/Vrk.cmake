# Helpers shared by every folder's CMakeLists.txt.

include(GNUInstallDirs)
# The project's own run-time data (the window icon, the simulator's scenarios), from data/.
set(VRK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vrk5)
set(VRK_INSTALL_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/vrk5)

# vrk_library(<name> [DEPS <targets>...])
# A static library of every .cpp in the calling folder (recursively); the folder's parent is
# the include root, so code includes "platform/clock.h", "link/frame.h" and so on.
function(vrk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Designer forms, each next to the unit that sets it up.
  file(GLOB_RECURSE forms CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  # A subfolder with its own CMakeLists.txt is its own target (e.g. platform/qt).
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sub IN LISTS subs)
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
    list(FILTER hdrs EXCLUDE REGEX "^${subdir}/")
    list(FILTER forms EXCLUDE REGEX "^${subdir}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs} ${forms})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(forms)
      # The forms' classes are bases of the windows, so the generated ui_*.h headers are
      # part of the folder's interface.
      set_target_properties(${name} PROPERTIES AUTOUIC ON)
      get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
      if(multi)
        set(uic_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include_$<CONFIG>)
      else()
        set(uic_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
      endif()
      target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${uic_dir}>)
    endif()
  else()
    add_library(${name} INTERFACE ${hdrs})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vrk_tests(<area> [DEPS <targets>...])
# One GoogleTest executable from every .cpp in tests/<area>/; each test case becomes a CTest
# test. Qt tests run on the offscreen platform.
# In a build without Qt (VRK_FUZZ, VRK_TSAN) an area whose dependencies are not built is left out: its
# executable is declared (so the area's own additions to it still work) but never built or run.
function(vrk_tests area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${area})
  if(NOT VRK_WITH_QT)
    foreach(dep IN LISTS ARG_DEPS)
      if(NOT TARGET ${dep})
        add_executable(${exe} EXCLUDE_FROM_ALL ${srcs})
        return()
      endif()
    endforeach()
  endif()
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_DEPS MATCHES "gtest_main")
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${exe} PRIVATE VRK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                            VRK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()

# vrk_fuzz(<name> <source> [DEPS <targets>...])
# Under VRK_FUZZ a libFuzzer binary; otherwise a plain program that replays the seeds in
# tests/data/fuzz/<name>/ and a deterministic batch of random inputs, run as a CTest test.
function(vrk_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(exe fuzz_${name})
  if(VRK_FUZZ)
    add_executable(${exe} ${source})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${exe} ${source} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay.${name}
             COMMAND ${exe} ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${name})
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
