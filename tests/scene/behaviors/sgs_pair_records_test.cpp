// The class records of the pair-animation behaviour's line: built lazily, parents first, so the
// first request for the pair-animation record builds the whole chain in order.
#include "runtime/rtti_class.h"
#include "scene/behaviors/sgs_behavior.h"
#include "scene/behaviors/sgs_user_follow.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/behaviors/sgs_user_walk.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string RecordsNarrow(const MOS_StringT<24, 1>& text)
{
    return std::string(text.StringMemory_GetText(),
                       text.StringMemory_GetText() + text.StringMemory_GetLength());
}

// In a fresh process: the names of the records the first pair-animation request builds, in table
// order, on stderr; exits 0.
[[noreturn]] void RecordsBuildPairAnimFirst()
{
    CON_Array1D<RTTI_Class*, 0>* table = RTTI_Class::GetStaticClassTable();
    const int32_t before = table->Array_GetCount();
    SGS_UserPairAnim::GetStaticClass();
    std::string built = "built:";
    for (int32_t i = before; i < table->Array_GetCount(); ++i)
        built += " " + RecordsNarrow((*table)[i]->Class_GetName());
    std::fprintf(stderr, "%s.\n", built.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}
} // namespace

// The program is started again for the statement: no record of the line exists before it.
TEST(PairAnimRecordsDeathTest, TheFirstRequestBuildsBehaviourWalkFollowAndPairAnimInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RecordsBuildPairAnimFirst(), ::testing::ExitedWithCode(0),
                "built:( [A-Za-z_]+)* SGS_Behavior SGS_UserWalk SGS_UserFollow SGS_UserPairAnim\\.");
}

// In a process where the records exist already, the chain is still ordered by index and parent.
TEST(PairAnimRecords, IndicesAndParentsFollowTheLine)
{
    RTTI_Class* const line[] = {SGS_Behavior::GetStaticClass(), SGS_UserWalk::GetStaticClass(),
                                SGS_UserFollow::GetStaticClass(), SGS_UserPairAnim::GetStaticClass()};
    const char* const names[] = {"SGS_Behavior", "SGS_UserWalk", "SGS_UserFollow", "SGS_UserPairAnim"};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(RecordsNarrow(line[i]->Class_GetName()), names[i]);
        if (i == 0) continue;
        EXPECT_EQ(line[i]->Class_GetParent(), line[i - 1]);
        EXPECT_LT(line[i - 1]->Class_GetIndex(), line[i]->Class_GetIndex());
        EXPECT_TRUE(line[i]->Class_IsKindOf(line[0]));
        EXPECT_FALSE(line[i - 1]->Class_IsKindOf(line[i]));
    }
}
