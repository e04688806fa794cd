# Pelistor.agn: the agent's exports, connections, agent thread, value buffer, error
# object and settings, on top of the engine library.
add_library(agent_module STATIC
  MBusConf.cpp
  MBus_Err.cpp
  MBusBuffer.cpp
  MBusComm.cpp
  MBusThrd.cpp)
target_include_directories(agent_module PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(agent_module PUBLIC kit_errors agent_engine kovcore kovplatform Qt6::Core)

kov_add_module(NAME Pelistor SUFFIX .agn SOURCES MBusAgent.cpp LIBS agent_module kit_errors agent_engine kovcore kovplatform)

kov_add_test(NAME agent_module_tests
  QT_MAIN SOURCES tests/SettingsTest.cpp tests/ErrorsTest.cpp tests/BufferTest.cpp
          tests/EndToEndTest.cpp tests/ExportsTest.cpp
  LIBS agent_module Qt6::Widgets modbus ${CMAKE_DL_LIBS})
add_dependencies(agent_module_tests Pelistor kovhost)

# The agent's dialogs, each group in a file of its own that adds a static library,
# links it into Pelistor and adds its tests.
include(dialogs_setup.cmake)
include(dialogs_state.cmake)
