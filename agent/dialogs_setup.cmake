# The agent's setup dialog (its message boxes are the kit's).
add_library(agent_dialogs_setup STATIC MBusSetup.cpp)
target_include_directories(agent_dialogs_setup PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(agent_dialogs_setup PUBLIC kit_setupkit kit_rtfview agent_module agent_engine kit_dialogs kovcore kovplatform Qt6::Widgets)
target_link_libraries(Pelistor PRIVATE agent_dialogs_setup)

# The help note travels beside the module, where the host's install copies it from.
add_custom_command(TARGET Pelistor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/Pelistor.rtf ${KOV_BIN_DIR}/Pelistor.rtf
  VERBATIM)

kov_add_test(NAME agent_dialogs_setup_tests
  QT_MAIN SOURCES tests/RtfViewTest.cpp tests/MBusSetupTest.cpp
  LIBS agent_dialogs_setup Qt6::Widgets Qt6::Test)
