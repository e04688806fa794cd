# Lock conditions, element actions and their events, the pop-up menu tree and its editor,
# the on/off state table and its dialog.
add_library(frame_actions STATIC
  CondCtrl.cpp
  ActnData.cpp
  TTrees.cpp
  MenuData.cpp
  MenuClas.cpp
  OnOffStateDialog.cpp)
target_include_directories(frame_actions PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_actions PUBLIC frame_model frame_kit foundation_eval foundation_collections kovcore
  kovplatform Qt6::Widgets)

if(TARGET Skarnel)
  target_link_libraries(Skarnel PRIVATE frame_actions)
endif()

# An extension library whose one service journals its parameters: a service action runs
# it through the extension-library manager.
kov_add_module(NAME FrameTestService SUFFIX .Ext SOURCES tests/ServiceExtension.cpp LIBS kovcore kovplatform)

kov_add_test(NAME frame_actions_tests
  QT_MAIN SOURCES tests/CondCtrlTest.cpp tests/ActnDataTest.cpp tests/MenuDataTest.cpp
          tests/MenuClasTest.cpp tests/OnOffStateDialogTest.cpp
  LIBS frame_actions ${CMAKE_DL_LIBS})
target_compile_definitions(frame_actions_tests PRIVATE KOV_BIN_DIR="${KOV_BIN_DIR}")
add_dependencies(frame_actions_tests FrameTestService)
