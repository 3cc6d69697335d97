# Configures a release tree with the memory system as the global allocator, builds test_base in it
# and runs it. Called by ctest in trees that use the C library's allocator.
# Arguments: -DSOURCE=<source dir> -DBINARY=<build dir> -DGENERATOR=<generator>
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
          "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" -DTARVO_SANITIZE=OFF -DTARVO_TSAN=OFF
          -DTARVO_SYSTEM_ALLOCATOR=OFF -DTARVO_TESTS=ON -DTARVO_BENCH=OFF -DTARVO_UNITY=OFF
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring ${BINARY} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target test_base RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building test_base in ${BINARY} failed")
endif()
execute_process(COMMAND ${BINARY}/test_base --gtest_brief=1 RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "test_base on the memory system failed")
endif()
