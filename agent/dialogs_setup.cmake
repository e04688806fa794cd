# The reader of the help notes, which the remote link driver carries too.
add_library(agent_rtfview STATIC RtfView.cpp)
target_include_directories(agent_rtfview PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(agent_rtfview PUBLIC kovplatform Qt6::Widgets)

# What the agent's setup dialog and the remote link driver's settings dialog share: edit
# controls, the journal switches, the map grid and its painted cells, the help note page,
# "Да"/"Отмена".
add_library(agent_setupkit STATIC SetupKit.cpp)
target_include_directories(agent_setupkit PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(agent_setupkit PUBLIC agent_maprule agent_rtfview kovcore kovplatform Qt6::Widgets)
set_target_properties(agent_setupkit PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The agent's setup dialog and its message boxes.
add_library(agent_dialogs_setup STATIC MessageBoxes.cpp MBusSetup.cpp)
target_include_directories(agent_dialogs_setup PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(agent_dialogs_setup PUBLIC agent_setupkit agent_rtfview agent_module agent_engine frame_dialogs kovcore kovplatform Qt6::Widgets)
target_link_libraries(Pelistor PRIVATE agent_dialogs_setup)

# The help note travels beside the module, where the host's install copies it from.
add_custom_command(TARGET Pelistor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/Pelistor.rtf ${KOV_BIN_DIR}/Pelistor.rtf
  VERBATIM)

kov_add_test(NAME agent_dialogs_setup_tests
  QT_MAIN SOURCES tests/MessageBoxesTest.cpp tests/RtfViewTest.cpp tests/MBusSetupTest.cpp
  LIBS agent_dialogs_setup Qt6::Widgets Qt6::Test)
target_compile_definitions(agent_dialogs_setup_tests PRIVATE AGENT_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
