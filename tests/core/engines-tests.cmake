# The operation and scan engines, against the forum simulator.
korvane_add_test(core_engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CoreLogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperateQueueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperateEngineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperateConfirmTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperateRetryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperatePaceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScanEngineTest.cpp
  LIBS KorvaneCore ForumSim)

# Both engines moderating a simulated forum end to end.
korvane_add_test(core_engine_e2e_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EngineEndToEndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NamelessAuthorTest.cpp
  LIBS KorvaneCore ForumSim
  LABELS e2e)

# Figures of a pass against a slow service and of the wait between passes;
# run by hand, not a test.
add_executable(engine-scan-bench ${CMAKE_CURRENT_LIST_DIR}/EngineScanBench.cpp)
target_link_libraries(engine-scan-bench PRIVATE KorvaneCore ForumSim GTest::gtest)
korvane_target(engine-scan-bench)

# Plans applied while both engines run; also run under ThreadSanitizer.
korvane_add_test(core_plan_race_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlanApplyRaceTest.cpp
  LIBS KorvaneCore ForumSim
  LABELS e2e)
