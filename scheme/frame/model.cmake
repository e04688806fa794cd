# The extension frame and the data model that every element stands on: stream blocks,
# value-range tables, bound tags, timer list, geometry, property sets, parameter readers.
add_library(frame_model STATIC
  Streamer.cpp
  ColorIndex.cpp
  VarBase.cpp
  TimerLst.cpp
  GraphMat.cpp
  BaseProperty.cpp
  Lib_Init.cpp
  BackgroundForm.cpp
  ExtServices.cpp
  ServiceRunner.cpp)
target_include_directories(frame_model PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_model PUBLIC frame_kit frame_dialogs foundation_collections kovcore kovplatform
  Qt6::Widgets)

kov_add_module(NAME Skarnel SUFFIX .Ext SOURCES Skarnel.cpp
  LIBS frame_model frame_kit frame_dialogs frame_painters foundation_eval foundation_collections kovcore
       kovplatform Qt6::Widgets)

kov_add_test(NAME frame_model_tests
  QT_MAIN SOURCES tests/StreamerTest.cpp tests/ColorIndexTest.cpp tests/VarBaseTest.cpp
          tests/TimerLstTest.cpp tests/GraphMatTest.cpp tests/BasePropertyTest.cpp tests/Lib_InitTest.cpp
          tests/ExtServicesTest.cpp tests/SkarnelTest.cpp
  LIBS frame_model)
target_compile_definitions(frame_model_tests PRIVATE
  FRAME_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures" KOV_BIN_DIR="${KOV_BIN_DIR}")
target_link_libraries(frame_model_tests PRIVATE ${CMAKE_DL_LIBS})
# The exports are tested on the module itself, and kovhost's tests load it.
add_dependencies(frame_model_tests Skarnel)
if(TARGET host_tests)
  add_dependencies(host_tests Skarnel)
endif()
