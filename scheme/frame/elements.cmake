# The element base with the common element record, the element classes by type code, the
# element list with the tag links, and the hot areas.
add_library(frame_elements STATIC
  Element.cpp
  ElementClasses.cpp
  ElemList.cpp
  HotArea.cpp)
target_include_directories(frame_elements PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_elements PUBLIC frame_model frame_painters kovcore kovplatform Qt6::Widgets)
if(TARGET frame_actions)
  target_link_libraries(frame_elements PUBLIC frame_actions)
endif()
# The events dialog of EditActions.
if(TARGET frame_actdlg)
  target_link_libraries(frame_elements PUBLIC frame_actdlg)
endif()

if(TARGET Skarnel)
  target_link_libraries(Skarnel PRIVATE frame_elements)
endif()

kov_add_test(NAME frame_elements_tests
  QT_MAIN SOURCES tests/ElementTest.cpp tests/ElementClassesTest.cpp tests/ElemListTest.cpp tests/HotAreaTest.cpp
  LIBS frame_elements scheme_testkit)
