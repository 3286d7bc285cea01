# orvo_add_test(NAME name LABEL label SOURCES ... LIBS ...)
# One GoogleTest executable, discovered by ctest and labelled with its folder.
function(orvo_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main orvo_warnings)
  target_compile_definitions(${T_NAME} PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              ORVO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()
