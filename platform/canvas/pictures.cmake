# Bitmaps, BMP/JPEG/PNG pictures, colour-keyed and transformed drawing, 3D frames.
target_sources(kovplatform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BmpCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Frames.cpp)
kov_add_test(NAME platform_pictures_tests QT_MAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/BmpCodecTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/BitmapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/PicturesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FramesTest.cpp
  LIBS kovplatform)
