# Device connections, the poll and command cycles, and the polling threads.
#
# The connection and the cycles are operations of the framework's device and device list,
# so they build into the framework library itself; the threads are a library of their own
# over the framework.
target_sources(drv_framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PingHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrvCycles.cpp)
# The connection's socket work is the kit's bounded TCP client.
target_link_libraries(drv_framework PUBLIC kit_tcpclient)

add_library(drv_threads STATIC ${CMAKE_CURRENT_LIST_DIR}/DrvThreads.cpp)
target_include_directories(drv_threads PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(drv_threads PUBLIC drv_framework drv_block kovplatform)

kov_add_test(NAME drv_threads_tests QT_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DrvConnectionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvCyclesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/DrvThreadsTest.cpp
  LIBS drv_threads drv_protocol modbus)
# The tests name only the device settings they change (designated initialisers).
target_compile_options(drv_threads_tests PRIVATE -Wno-missing-field-initializers)
