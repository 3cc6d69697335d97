// Strings and arrays on the process's memory system: their heap blocks keep the right owner through
// copies, assignments and growth, so that a compaction that moves them rewrites the right field.
#include "base/con_array.h"
#include "base/mos_string.h"
#include "platform/app_memorys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{


// The characters repeat every 23 places, so text that was moved by a wrong offset or cut short
// does not compare equal. For the first characters used here none is zero, so the text never ends
// early.
std::u16string Pattern(char16_t first, int length)
{
    std::u16string s;
    for (int i = 0; i < length; ++i) s += char16_t(first + i % 23);
    return s;
}

// A growing string keeps its block when the block is the last of its chunk.
TEST(MemoryOwners, StringGrowsInPlaceAtTheChunkEnd)
{
    if (!APP_MemoryS::MemoryS_IsGlobal()) GTEST_SKIP() << "linked with the C library's allocator";
    MOS_StringT<24, 1> s(Pattern(u'a', 300).c_str());
    const char16_t* before = s.StringMemory_GetText();
    // The text is taken to begin 56 bytes after its Block. A change to the size of what lies
    // between them has to change this number too.
    const auto* block = reinterpret_cast<const APP_MovableAllocator::Block*>(
        reinterpret_cast<const unsigned char*>(before) - 56);
    // Checked before block->next is read, because the header can only be trusted to be there when
    // the text lies in a live block.
    ASSERT_EQ(APP_MemoryS::MemoryS_GetInstance()->MemoryS_GetMovable().MovableAllocator_IsLiveBlock(before), 1);
    // Noted before the string grows, since the growth may change the chain. When the block is not
    // the last one, the address is left open and only the text is checked.
    const bool last = block->next == nullptr;
    s += Pattern(u'b', 250).c_str();
    s += Pattern(u'c', 120).c_str();
    if (last)
    {
        EXPECT_EQ(s.StringMemory_GetText(), before);
    }
    EXPECT_EQ(std::u16string(s.StringMemory_GetText()), Pattern(u'a', 300) + Pattern(u'b', 250) + Pattern(u'c', 120));
}

// Builds owners by copy, assignment, growth and shrinking, frees blocks between them, compacts,
// then compares contents and uses the owners again. A block still registered to the wrong owner
// would leave its real owner pointing at the old place.
TEST(MemoryOwners, CompactionKeepsStringsAndArrays)
{
    if (!APP_MemoryS::MemoryS_IsGlobal()) GTEST_SKIP() << "linked with the C library's allocator";
    APP_MemoryS* memory = APP_MemoryS::MemoryS_GetInstance();
    APP_MovableAllocator& movable = memory->MemoryS_GetMovable();

    // Holes first, so that the blocks below move when compacted.
    std::vector<std::unique_ptr<MOS_StringT<24, 1>>> holes;
    for (int i = 0; i < 40; ++i)
        holes.push_back(std::make_unique<MOS_StringT<24, 1>>(Pattern(u'h', 300 + i).c_str()));

    auto a = std::make_unique<MOS_StringT<24, 1>>(Pattern(u'a', 700).c_str());
    // The source is destroyed before the compaction, so both this copy and the assigned string
    // must have registered themselves as owners of their own blocks.
    auto copied = std::make_unique<MOS_StringT<24, 1>>(*a);
    MOS_StringT<24, 1> assigned;
    assigned = *a;
    MOS_StringT<24, 1> grown(Pattern(u'g', 500).c_str());
    // Takes the text from 500 to 3500 characters one at a time, so that ownership has to survive
    // repeated growth.
    for (int i = 0; i < 3000; ++i) grown.StringMemory_AppendChar(char16_t(u'0' + i % 10));
    std::u16string grownExpected = Pattern(u'g', 500);
    for (int i = 0; i < 3000; ++i) grownExpected += char16_t(u'0' + i % 10);
    MOS_StringT<24, 1> shrunk(Pattern(u's', 900).c_str());
    shrunk.StringMemory_SetLength(450, 1, 0);
    CON_Array1D<int32_t, 1> numbers;
    for (int i = 0; i < 5000; ++i) numbers.Array_Append(i * 7);
    CON_Array2D<uint16_t> grid;
    grid.Reconstruct(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) grid.At(x, y) = uint16_t(x * 100 + y);
    // Without these two checks the test could pass on blocks the compaction never handles.
    ASSERT_EQ(movable.MovableAllocator_IsLiveBlock(a->StringMemory_GetText()), 1);
    ASSERT_EQ(movable.MovableAllocator_IsLiveBlock(numbers.Array_GetItems()), 1);

    const void* before[] = {copied->StringMemory_GetText(), assigned.StringMemory_GetText(),
                            grown.StringMemory_GetText(), numbers.Array_GetItems()};
    // Releasing the holes and the source before compacting opens the gaps that later blocks can
    // slide into.
    holes.clear();
    a.reset();
    const uint64_t moved = movable.MovableAllocator_Compact();
    EXPECT_GT(moved, 0u);

    const void* after[] = {copied->StringMemory_GetText(), assigned.StringMemory_GetText(),
                           grown.StringMemory_GetText(), numbers.Array_GetItems()};
    int changed = 0;
    // Only the addresses are compared; the old ones may no longer be read. One change is enough,
    // as a block with no gap before it can stay put.
    for (int i = 0; i < 4; ++i) changed += before[i] != after[i];
    EXPECT_GT(changed, 0);
    EXPECT_EQ(std::u16string(copied->StringMemory_GetText()), Pattern(u'a', 700));
    EXPECT_EQ(std::u16string(assigned.StringMemory_GetText()), Pattern(u'a', 700));
    EXPECT_EQ(std::u16string(grown.StringMemory_GetText()), grownExpected);
    EXPECT_EQ(std::u16string(shrunk.StringMemory_GetText()), Pattern(u's', 450));
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(numbers.Array_GetItems()[i], i * 7);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(grid.At(x, y), uint16_t(x * 100 + y));
    EXPECT_TRUE(memory->Memory_IsValidBlock(grown.StringMemory_GetText()));

    // The moved blocks are still owned: growth and release go through the rewritten fields.
    grown.StringMemory_AppendChar(u'!');
    numbers.Array_Append(-1);
    EXPECT_EQ(numbers.Array_GetItems()[5000], -1);
    copied.reset();
    // Replaces a long text whose block has moved, so the old block is given up through the
    // rewritten field.
    assigned = u"short";
}

} // namespace
