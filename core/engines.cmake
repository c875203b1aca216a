# The acting half of the core: the operation engine and the scan engine.
target_sources(KorvaneCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNOperate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNOperateActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNOperateLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNOperatePace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNScanThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNScanFloors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KVNScanPosts.cpp
)
