# The module's windows: settings dialogs, state, log and about windows, installation and
# removal. A static library over the engine's framework and protocol, so that it never
# depends on the module's own library.

add_library(velt_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DrvValEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevicePropertyEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvTerminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvAbout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvInstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VeltDialogs.cpp)
target_include_directories(velt_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velt_dialogs PUBLIC drv_protocol drv_framework drv_block kit_dialogs kovcore kovplatform Qt6::Widgets)

kov_add_test(NAME velt_dialogs_tests QT_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DrvValEditorTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DevicePropertyEditorTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvSetupTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvTerminalTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvLogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvAboutTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvInstallTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/VeltDialogsTest.cpp
  LIBS velt_dialogs Qt6::Test)
