# Debian splits OpenCV into per-module -dev packages and ships the CMake
# package files only with the all-modules libopencv-dev, so the three modules
# we use are found directly and offered as one imported target.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(korvane_opencv INTERFACE)
foreach(module core imgproc imgcodecs)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  target_link_libraries(korvane_opencv INTERFACE ${OPENCV_${module}_LIBRARY})
endforeach()
target_include_directories(korvane_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
add_library(OpenCV::Korvane ALIAS korvane_opencv)

# QR codes: forumsim draws them with the encoder (the client reads them with
# zxing-cpp: Debian's objdetect decodes none).
find_library(OPENCV_objdetect_LIBRARY opencv_objdetect REQUIRED)
add_library(korvane_opencv_objdetect INTERFACE)
target_link_libraries(korvane_opencv_objdetect INTERFACE korvane_opencv ${OPENCV_objdetect_LIBRARY})
add_library(OpenCV::KorvaneObjdetect ALIAS korvane_opencv_objdetect)
