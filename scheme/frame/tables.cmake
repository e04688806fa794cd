# The value tables of the elements and their editors: value-to-text, colour list,
# value-to-brush, value-to-colour and value-to-state.
add_library(frame_tables STATIC
  DLinkLst.cpp
  DtaEdit.cpp
  DtaToStr.cpp
  ColorDlg.cpp
  ValueToBrushEditor.cpp
  DcdClExt.cpp
  StateEditorEx.cpp
  ColorStateItemExt2.cpp
  ClEdtExt.cpp
  ColorStateEditorExt2.cpp
  StateItm.cpp
  StateEdt.cpp
  CountDlg.cpp)
target_include_directories(frame_tables PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_tables PUBLIC frame_model frame_kit frame_painters foundation_collections kovcore
  kovplatform Qt6::Widgets)

if(TARGET Skarnel)
  target_link_libraries(Skarnel PRIVATE frame_tables)
endif()

kov_add_test(NAME frame_tables_tests
  QT_MAIN SOURCES tests/DLinkLstTest.cpp tests/DtaToStrTest.cpp tests/ColorDlgTest.cpp tests/ValueToBrushEditorTest.cpp tests/ClEdtExtTest.cpp tests/StateEdtTest.cpp
  LIBS frame_tables Qt6::Test)
