# The action setup dialogs: the events dialog of an action table, the action setup of one
# action and the yes/no question they ask with.
add_library(frame_actdlg STATIC
  YesNoDlg.cpp
  ActnGen.cpp
  ActSetup.cpp)
target_include_directories(frame_actdlg PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_actdlg PUBLIC frame_actions frame_code frame_model frame_dialogs kovcore
  kovplatform Qt6::Widgets)

if(TARGET Skarnel)
  target_link_libraries(Skarnel PRIVATE frame_actdlg)
endif()

kov_add_test(NAME frame_actdlg_tests
  QT_MAIN SOURCES tests/YesNoDlgTest.cpp tests/ActnGenTest.cpp tests/ActSetupTest.cpp
  LIBS frame_actdlg Qt6::Test)
