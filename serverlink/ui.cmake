# The link's CRC and settings file (no windows: the protocol and the exports use them),
# and its settings dialog and terminal window.
add_library(serverlink_tools STATIC CrcTools.cpp KVTR_Settings.cpp)
target_include_directories(serverlink_tools PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(serverlink_tools PUBLIC kovplatform)

kov_add_test(NAME serverlink_ui_tests
  QT_MAIN SOURCES tests/CrcToolsTest.cpp tests/KVTR_SettingsTest.cpp
  LIBS serverlink_tools)
