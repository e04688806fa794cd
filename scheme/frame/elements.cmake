# The element base with the common element record, the element list with the tag links,
# and the hot areas.
add_library(frame_elements STATIC
  Element.cpp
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

# The scheme writer of the tests builds files from the elements' own records.
add_library(frame_scheme_writer STATIC tests/SchemeWriter.cpp)
target_include_directories(frame_scheme_writer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frame_scheme_writer PUBLIC frame_elements)

kov_add_test(NAME frame_elements_tests
  QT_MAIN SOURCES tests/ElementTest.cpp tests/ElemListTest.cpp tests/HotAreaTest.cpp tests/SchemeWriterTest.cpp
  LIBS frame_elements frame_scheme_writer)
