# The guard folder that ctest gives the test programs as their home and XDG folders.
#   cmake -DGUARD=<folder> -DMODE=setup -P test_home_guard.cmake   makes it anew, empty
#   cmake -DGUARD=<folder> -DMODE=check -P test_home_guard.cmake   fails when anything was put there
# The test main moves every program to a fresh home of its own before a test runs, so whatever
# appears in the guard came from a test that found its way back to the home it was started with.
cmake_minimum_required(VERSION 3.25)
if(NOT GUARD)
  message(FATAL_ERROR "GUARD not given")
endif()
if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE "${GUARD}")
  file(MAKE_DIRECTORY "${GUARD}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE found LIST_DIRECTORIES true "${GUARD}/*" "${GUARD}/.*")
  if(found)
    list(JOIN found "\n  " shown)
    message(FATAL_ERROR "tests wrote into the home folder they were started with:\n  ${shown}")
  endif()
  message(STATUS "the home folder the tests were started with is untouched")
else()
  message(FATAL_ERROR "MODE must be setup or check")
endif()
