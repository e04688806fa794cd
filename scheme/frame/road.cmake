# The scheme road: the scheme panel that reads a scheme file, the scheme window (service 0)
# with its setup dialog, and the screen copy (service 1).
add_library(frame_road STATIC
  GDBPanel.cpp
  GDBDialogBox.cpp
  GDBSetupDialog.cpp
  CopyScreenDialog.cpp
  CopyScreenProc.cpp)
target_include_directories(frame_road PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_road PUBLIC frame_elements frame_actions frame_model frame_kit frame_painters kovcore
  kovplatform Qt6::Widgets)

if(TARGET Skarnel)
  target_link_libraries(Skarnel PRIVATE frame_road)
endif()

kov_add_test(NAME frame_road_tests
  QT_MAIN SOURCES tests/GDBPanelTest.cpp tests/GDBDialogBoxTest.cpp tests/CopyScreenTest.cpp
  LIBS frame_road scheme_testkit Qt6::Test)
