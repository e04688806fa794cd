# The device descriptions and the Modbus-TCP protocol classes, over the framework; their
# formulas use the evaluator's device function set.
add_library(drv_protocol STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DrvXmlTools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Modbus_Protocol.cpp)
target_include_directories(drv_protocol PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(drv_protocol PUBLIC drv_framework foundation_xml foundation_eval kovplatform)

kov_add_test(NAME drv_protocol_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DrvXmlToolsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ModbusProtocolTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ModbusLibmodbusTest.cpp
  LIBS drv_protocol modbus)
target_compile_definitions(drv_protocol_tests PRIVATE
  DRV_PROTOCOL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
