# The formula evaluator in its two builds: the device server's build offers IsBitSet, the
# others do not. Each deliverable links the build it carries.
add_library(foundation_eval STATIC ${CMAKE_CURRENT_LIST_DIR}/Evaluations.cpp)
target_include_directories(foundation_eval PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(foundation_eval PUBLIC kovplatform)

add_library(foundation_eval_devsrv STATIC ${CMAKE_CURRENT_LIST_DIR}/Evaluations.cpp)
target_include_directories(foundation_eval_devsrv PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(foundation_eval_devsrv PUBLIC KOV_EVAL_DEVICE_SERVER)
target_link_libraries(foundation_eval_devsrv PUBLIC kovplatform)

# One test program holds both builds: the device server's build is linked without its
# compile definition, which only the test source for that build sets.
kov_add_test(NAME foundation_eval_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/EvaluationsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/EvaluationsDeviceServerTest.cpp
  LIBS foundation_eval $<LINK_ONLY:foundation_eval_devsrv>)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/EvaluationsDeviceServerTest.cpp
  TARGET_DIRECTORY foundation_eval_tests
  PROPERTIES COMPILE_DEFINITIONS KOV_EVAL_DEVICE_SERVER)
