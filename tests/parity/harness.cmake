# The parity check's harness: scripts/check-parity copies this folder into each tree it compares, as
# tests/zz_parity/ with this file as its CMakeLists.txt (here it has none, so no build makes it).
vrk_tests(zz_parity DEPS vrkwin_program vrk5sim_core sim_streams vrk_qt_gtest_main Qt6::Test)
target_sources(test_zz_parity PRIVATE ${PROJECT_SOURCE_DIR}/tests/mainwin/mainwin_test_util.cpp)
target_include_directories(test_zz_parity PRIVATE ${PROJECT_SOURCE_DIR}/tests/mainwin
                                                  ${PROJECT_SOURCE_DIR}/tests/vrkwin)
set_target_properties(test_zz_parity PROPERTIES EXCLUDE_FROM_ALL ON)
