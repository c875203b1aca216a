# The client-API reader and the forum context with its moderation requests.
korvane_add_test(forumlink_client_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ClientPostPageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientRequestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperateSetTiebaTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperateModerationTest.cpp
  LIBS Forumlink PkgConfig::HTTPLIB)
