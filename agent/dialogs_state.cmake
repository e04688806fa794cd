# The agent's state window and extended-data editor with batch import.
add_library(agent_dialogs_state STATIC
  MBusStat.cpp
  MBusPaketImport.cpp
  MBusExtendEditor.cpp)
target_include_directories(agent_dialogs_state PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(agent_dialogs_state PUBLIC agent_module agent_engine kit_dialogs kit_painters kovcore kovplatform Qt6::Widgets)
target_link_libraries(Pelistor PRIVATE agent_dialogs_state)

kov_add_test(NAME agent_dialogs_state_tests
  QT_MAIN SOURCES tests/MBusStatTest.cpp tests/TagSelectorTest.cpp tests/MBusPaketImportTest.cpp tests/MBusExtendEditorTest.cpp
  LIBS agent_dialogs_state Qt6::Widgets)
