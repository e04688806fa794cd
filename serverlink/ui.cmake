# The link's CRC and settings file (no windows: the protocol and the exports use them),
# and its settings dialog and terminal window.
add_library(serverlink_tools STATIC CrcTools.cpp KVTR_Settings.cpp)
target_include_directories(serverlink_tools PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(serverlink_tools PUBLIC kovplatform)

add_library(serverlink_ui STATIC KVTR_Setup.cpp KVTR_Terminal.cpp)
target_include_directories(serverlink_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(serverlink_ui PUBLIC serverlink_tools kit_dialogs kit_setupkit kit_rtfview kit_maprule kovcore kovplatform Qt6::Widgets)

kov_add_test(NAME serverlink_ui_tests
  QT_MAIN SOURCES tests/CrcToolsTest.cpp tests/KVTR_SettingsTest.cpp
          tests/KVTR_SetupTest.cpp tests/KVTR_TerminalTest.cpp
  LIBS serverlink_ui)

# The short instructions travel beside the module, where the host's install copies them from.
add_custom_command(TARGET serverlink_ui POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/Brisvane.rtf ${KOV_BIN_DIR}/Brisvane.rtf
  VERBATIM)
