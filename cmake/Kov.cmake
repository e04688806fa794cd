# The shared main of test programs (see testing/KovTestMain.cpp), as object code so that
# it takes the place of GoogleTest's own main.
add_library(kov_test_main OBJECT ${PROJECT_SOURCE_DIR}/testing/KovTestMain.cpp)
target_include_directories(kov_test_main PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(kov_test_main PRIVATE Qt6::Widgets GTest::gtest)

# What tests and the standalone benchmarks share: a temporary folder, a free loopback
# port, kovhost as a child process spoken to through its line protocol.
add_library(kov_testing STATIC
  ${PROJECT_SOURCE_DIR}/testing/HostProcess.cpp
  ${PROJECT_SOURCE_DIR}/testing/LoopbackPort.cpp)
target_include_directories(kov_testing PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kov_testing PUBLIC Qt6::Core Qt6::Widgets)

# The scripted answerer of windows (testing/ScriptedUi.h) that tests put in the host's place.
add_library(kov_scripted_ui STATIC ${PROJECT_SOURCE_DIR}/testing/ScriptedUi.cpp)
target_include_directories(kov_scripted_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kov_scripted_ui PUBLIC kovcore Qt6::Widgets GTest::gtest)

# kov_add_test(NAME name [QT_MAIN] SOURCES ... LIBS ...)
# One GoogleTest executable; its cases are registered with CTest at test time.
# Tests that show windows use Qt's offscreen platform. QT_MAIN runs the tests inside a Qt
# application under machine-wide names of their own (the shared test main), with the
# shared test helpers (kov_testing) at hand.
function(kov_add_test)
  cmake_parse_arguments(T "QT_MAIN" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT_MAIN)
    target_sources(${T_NAME} PRIVATE $<TARGET_OBJECTS:kov_test_main>)
    target_link_libraries(${T_NAME} PRIVATE kovplatform kov_testing kov_scripted_ui Qt6::Widgets)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES
      TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# kov_add_module(NAME name SUFFIX .dlm SOURCES ... LIBS ...)
# A module the host dlopens: a shared library that keeps its original file name.
function(kov_add_module)
  cmake_parse_arguments(M "" "NAME;SUFFIX" "SOURCES;LIBS" ${ARGN})
  add_library(${M_NAME} SHARED ${M_SOURCES})
  set_target_properties(${M_NAME} PROPERTIES PREFIX "" SUFFIX "${M_SUFFIX}"
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/ModuleExports.map)
  # Only the entry points of its kind leave the module (see cmake/ModuleExports.map). A
  # loaded module stays mapped until the process ends: what it handed to the core and to
  # the event loop (panel makers, callbacks, queued calls) stays valid after it is freed.
  target_link_options(${M_NAME} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/ModuleExports.map
    -Wl,-z,nodelete)
  target_include_directories(${M_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${M_NAME} PRIVATE ${M_LIBS})
endfunction()

# kov_check_exports(TARGET module EXPORTS name...)
# A test that the module exports exactly the listed entry points.
function(kov_check_exports)
  cmake_parse_arguments(E "" "TARGET" "EXPORTS" ${ARGN})
  list(JOIN E_EXPORTS "," expected)
  add_test(NAME exports_${E_TARGET} COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${E_TARGET}>
    -DEXPECTED=${expected} -DNM=${CMAKE_NM} -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()
