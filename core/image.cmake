# The picture condition and the picture cache.
target_sources(KorvaneCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/ImageUrls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ImageCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ImageDownloadWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ImageCompare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ImageCondition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/PerceptualHash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/QRCodeReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/QRCodeCondition.cpp)
# The condition's header holds an OpenCV matrix.
target_link_libraries(KorvaneCore PUBLIC OpenCV::Korvane PRIVATE ZXing::ZXing)
