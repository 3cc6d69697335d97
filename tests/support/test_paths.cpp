/*
 * Each function returns a string macro the build defines for this source.
 */
#include "support/test_paths.h"

namespace tarvo_test
{

const char* FixturesFolder()
{
    return TARVO_TEST_FIXTURES_FOLDER;
}

const char* GeneratedContentFolder()
{
    return TARVO_GENERATED_CONTENT_FOLDER;
}

} // namespace tarvo_test
