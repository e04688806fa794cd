# The device server program VeltmarkSrv (installed beside its driver as <driver>.srv), its
# status window and its remote-access channel.
add_library(drv_server STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DrvRemoteAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvSrvMainWindow.cpp)
target_include_directories(drv_server PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(drv_server PUBLIC drv_threads drv_protocol drv_framework drv_block
  foundation_eval foundation_xml kovplatform Qt6::Widgets)

add_executable(VeltmarkSrv ${CMAKE_CURRENT_LIST_DIR}/VeltmarkSrv.cpp)
set_target_properties(VeltmarkSrv PROPERTIES OUTPUT_NAME VeltmarkSrv RUNTIME_OUTPUT_DIRECTORY ${KOV_BIN_DIR})
target_link_libraries(VeltmarkSrv PRIVATE drv_server)

kov_add_test(NAME drv_server_tests QT_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/VeltmarkSrvTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvSrvMainWindowTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvRemoteAccessTest.cpp
  LIBS drv_server modbus)
add_dependencies(drv_server_tests VeltmarkSrv)
target_compile_options(drv_server_tests PRIVATE -Wno-missing-field-initializers)
