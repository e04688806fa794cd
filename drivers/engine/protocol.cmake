# The device descriptions and the Modbus-TCP protocol classes. The device server and the
# driver module each carry their own build: drv_add_protocol(<target> FRAMEWORK <lib>
# EVAL <lib>) makes one static library over the framework and evaluator builds given.
# drv_protocol is the device server's build (framework drv_framework, evaluator with
# IsBitSet); the module makes its own with its framework build and foundation_eval.
function(drv_add_protocol name)
  cmake_parse_arguments(P "" "FRAMEWORK;EVAL" "" ${ARGN})
  add_library(${name} STATIC
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DrvXmlTools.cpp
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Modbus_Protocol.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${P_FRAMEWORK} foundation_xml ${P_EVAL} kovplatform)
endfunction()

drv_add_protocol(drv_protocol FRAMEWORK drv_framework EVAL foundation_eval_devsrv)

kov_add_test(NAME drv_protocol_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DrvXmlToolsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ModbusProtocolTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ModbusLibmodbusTest.cpp
  LIBS drv_protocol modbus)
target_compile_definitions(drv_protocol_tests PRIVATE
  DRV_PROTOCOL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
