# The formula evaluator, one build for every deliverable; the device engine's formulas ask
# for its larger function set (IsBitSet) when they construct it.
add_library(foundation_eval STATIC ${CMAKE_CURRENT_LIST_DIR}/Evaluations.cpp)
target_include_directories(foundation_eval PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(foundation_eval PUBLIC kovplatform)

kov_add_test(NAME foundation_eval_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/EvaluationsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/EvaluationsDeviceServerTest.cpp
  LIBS foundation_eval)
