# The code text model, the code text viewer and the code line editor.
add_library(frame_code STATIC
  EdtLists.cpp
  RMSelctn.cpp
  RMViewer.cpp
  EditUndo.cpp
  RMEditor.cpp)
target_include_directories(frame_code PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_code PUBLIC foundation_collections kovcore kovplatform Qt6::Widgets)

kov_add_test(NAME frame_code_tests
  QT_MAIN SOURCES tests/EdtListsTest.cpp tests/RMSelctnTest.cpp tests/RMViewerTest.cpp
          tests/RMEditorTest.cpp
  LIBS frame_code Qt6::Test)
