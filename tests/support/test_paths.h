#pragma once

// Folders of the tree the tests run from. The build sets them in one source (test_paths.cpp), not on
// every test's compile line, so that trees at different places share the compiler cache.
namespace tarvo_test
{
const char* FixturesFolder();
const char* GeneratedContentFolder();
} // namespace tarvo_test

#define TARVO_TEST_FIXTURES (::tarvo_test::FixturesFolder())
#define TARVO_GENERATED_CONTENT (::tarvo_test::GeneratedContentFolder())
