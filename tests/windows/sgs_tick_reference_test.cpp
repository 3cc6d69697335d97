#include "windows/sgs_tick_reference.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class TickTarget : public RTTI_Node
{
    RTTI_DECLARE_CLASS(TickTarget)
};
RTTI_DEFINE_CLASS(TickTarget, "T_TickTarget", RTTI_Node)

class TickOther : public RTTI_Node
{
    RTTI_DECLARE_CLASS(TickOther)
};
RTTI_DEFINE_CLASS(TickOther, "T_TickOther", RTTI_Node)

// The reference names its target after every change to what it refers to, as a plain reference
// would: set, set to a node of another class, the target's death, a node made after that death,
// the references moved to another node and released by it.
TEST(TickReference, FollowsEveryChangeOfItsTarget)
{
    auto a = std::make_unique<TickTarget>();
    auto b = std::make_unique<TickTarget>();
    auto c = std::make_unique<TickTarget>();
    TickOther other;
    SGS_TickReference<TickTarget> ref;
    EXPECT_EQ(ref.Get(), nullptr);
    enum Step
    {
        SET_A,
        SET_B,
        SET_OTHER,
        DELETE_B,
        REMAKE_B,
        MOVE_A_TO_C,
        RELEASE_C,
        SET_NULL,
    };
    enum Target
    {
        NONE,
        A,
        B,
        C,
    };
    const struct
    {
        Step step;
        Target target;
    } rows[] = {{SET_A, A},        {SET_A, A},       {SET_B, B},        {DELETE_B, NONE}, {REMAKE_B, NONE},
                {SET_B, B},        {DELETE_B, NONE}, {SET_OTHER, NONE}, {SET_A, A},       {MOVE_A_TO_C, C},
                {RELEASE_C, NONE}, {SET_A, A},       {SET_NULL, NONE}};
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(index++);
        switch (row.step)
        {
        case SET_A:
            ref = a.get();
            break;
        case SET_B:
            ref = b.get();
            break;
        case SET_OTHER:
            ref = &other;
            break;
        case DELETE_B:
            b.reset();
            break;
        case REMAKE_B:
            b = std::make_unique<TickTarget>();
            break;
        case MOVE_A_TO_C:
            RTTI_Node::Node_MoveReferences(c.get(), a.get(), 0, 0);
            break;
        case RELEASE_C:
            c->Node_ReleaseReferences();
            break;
        case SET_NULL:
            ref = nullptr;
            break;
        }
        const TickTarget* wanted = row.target == A   ? a.get()
                                   : row.target == B ? b.get()
                                   : row.target == C ? c.get()
                                                     : nullptr;
        // Twice: the second read answers from what the first kept.
        EXPECT_EQ(ref.Get(), wanted);
        EXPECT_EQ(ref.Get(), wanted);
    }
}
} // namespace
