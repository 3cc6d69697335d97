#include "base/con_array.h"

#include "base/con_list_dll.h"
#include "base/con_pool.h"
#include "base/mos_string.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(Arrays, FirstCapacities)
{
    CON_Array1D<char, 1> bytes;
    bytes.Array_Append('x');
    EXPECT_EQ(bytes.Array_GetCapacity(), 200);
    CON_Array1D<char16_t, 1> units;
    units.Array_Append(u'x');
    EXPECT_EQ(units.Array_GetCapacity(), 100);
    CON_DynamicAllocator<void*> big, small;
    big.EnsureCapacity(30, 0);
    small.EnsureCapacity(3, 0);
    EXPECT_EQ(big.DynamicAllocator_GetCapacity(), 30);
    EXPECT_EQ(small.DynamicAllocator_GetCapacity(), 25);
    struct Pair16
    {
        uint64_t a, b;
    };
    CON_DynamicAllocator<Pair16> pairs;
    pairs.EnsureCapacity(1, 0);
    EXPECT_EQ(pairs.DynamicAllocator_GetCapacity(), 12);
    CON_DynamicAllocator<MOS_StringT<24, 1>> strings;
    strings.EnsureCapacity(1, 0);
    EXPECT_EQ(strings.DynamicAllocator_GetCapacity(), 2);
}

TEST(Arrays, GrowthDoublesThenStepsByAMillion)
{
    struct Case
    {
        int from;
        int request;
        int capacity;
    };
    const Case cases[] = {
        {25, 26, 50},
        {524288, 524289, 1048576},
        {1048576, 1048577, 2048576},
        {600000, 1500000, 2200000},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.from);
        CON_DynamicAllocator<void*> a;
        a.EnsureCapacity(k.from, 0);
        ASSERT_EQ(a.DynamicAllocator_GetCapacity(), k.from);
        a.DynamicAllocator_GetItems()[k.from - 1] = &a;
        a.EnsureCapacity(k.request, k.from);
        EXPECT_EQ(a.DynamicAllocator_GetCapacity(), k.capacity);
        EXPECT_EQ(a.DynamicAllocator_GetItems()[k.from - 1], &a);
    }
}

TEST(Arrays, AppendPastAMillionKeepsEveryElement)
{
    CON_Array1D<int32_t, 1> a;
    for (int32_t i = 0; i < 1000001; ++i) a.Array_Append(i);
    EXPECT_EQ(a.Array_GetCapacity(), 1638400); // 50 doubled to 1,638,400
    a.Resize(2700000, 1);
    EXPECT_EQ(a.Array_GetCapacity(), 3638400);
    bool ok = true;
    for (int32_t i = 0; i < 1000001; ++i) ok = ok && a[i] == i;
    EXPECT_TRUE(ok);
}

TEST(Arrays, RetainRules)
{
    CON_DynamicAllocator<int32_t> a;
    a.EnsureCapacity(4, 0);
    for (int i = 0; i < 4; ++i) a.DynamicAllocator_GetItems()[i] = i + 1;
    a.EnsureCapacity(200, 1000); // retain beyond the old block keeps only what existed
    EXPECT_EQ(a.DynamicAllocator_GetItems()[3], 4);

    CON_Array1D<MOS_StringT<24, 1>> s;
    s.Array_Append(MOS_StringT<24, 1>(u"first string that is long enough for the heap"));
    s.Array_Append(MOS_StringT<24, 1>(u"second"));
    s.Array_Append(s[0]);
    EXPECT_EQ(s.Array_GetCapacity(), 4);
    EXPECT_TRUE(s[0] == u"first string that is long enough for the heap");
    EXPECT_TRUE(s[1] == u"second");
    EXPECT_TRUE(s[2] == s[0]);
    s.Resize(1, 0);
    EXPECT_EQ(s.Array_GetCount(), 1);
}

TEST(Arrays, Array2DReconstruct)
{
    CON_Array2D<uint8_t> g;
    g.Reconstruct(4, 2);
    uint8_t* block = g.Array2D_GetData();
    g.Reconstruct(2, 4);
    EXPECT_EQ(g.Array2D_GetData(), block);
    EXPECT_EQ(g.Array2D_GetSizeX(), 2);
    g.Reconstruct(3, 3);
    EXPECT_EQ(g.Array2D_GetElementCount(), 9);
    uint8_t outside[6] = {};
    g.Reconstruct(3, 2, outside);
    EXPECT_EQ(g.Array2D_GetData(), outside);
    EXPECT_EQ(g.Array2D_OwnsData(), 0);
    g.Reconstruct(0, 5);
    EXPECT_EQ(g.Array2D_GetData(), nullptr);
}

TEST(Arrays, Array3DReconstructZeroesAndLaysOutXFastest)
{
    CON_Array3D<uint16_t> a;
    a.Reconstruct(3, 2, 4);
    EXPECT_EQ(a.Array3D_GetPlane(), 6);
    EXPECT_EQ(a.Array3D_GetTotal(), 24);
    for (int32_t i = 0; i < 24; ++i) a[i] = uint16_t(i + 1);
    EXPECT_EQ(a.At(2, 1, 3), 24);
    EXPECT_EQ(a.At(1, 1, 0), 5);
    // A new size drops the contents.
    a.Reconstruct(2, 2, 2);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(a[i], 0);
    a.Reconstruct(4, 0, 4);
    EXPECT_EQ(a.Array3D_GetData(), nullptr);
    EXPECT_EQ(a.Array3D_GetTotal(), 0);
}

struct ChecksFixture : ::testing::Test
{
    void SetUp() override
    {
        MOS_CheckFlag = 1;
        MOS_Terminate_SetHooks(MOS_TerminateHooks{});
        MOS_RecoveryPoint_Set();
    }
    void TearDown() override
    {
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
    }
};

TEST_F(ChecksFixture, NegativeSizesStopOnceThenGoOn)
{
    struct Case
    {
        void (*call)();
        const char16_t* where;
        const char16_t* message;
    };
    const Case cases[] = {
        {[]
         {
             CON_Array1D<int> a;
             a.Resize(-1, 1);
         },
         u"CON_Array1::Resize()", u"Negative size not allowed"},
        {[]
         {
             CON_DynamicAllocator<int> a;
             a.EnsureCapacity(-2, 0);
         },
         u"CON_DynamicAllocator::EnsureCapacity()", u"_Capacity negativ"},
        {[]
         {
             CON_DynamicAllocator<int> a;
             a.EnsureCapacity(2, -1);
         },
         u"CON_DynamicAllocator::EnsureCapacity()", u"_NumOfRetain negativ"},
        {[]
         {
             CON_Array2D<int> a;
             a.Reconstruct(-1, 1);
         },
         u"CON_Array2D::Reconstruct()", u"SizeX of array must be >= 0."},
        {[]
         {
             CON_Array2D<int> a;
             a.Reconstruct(1, -1);
         },
         u"CON_Array2D::Reconstruct()", u"SizeY of array must be >= 0."},
        {[]
         {
             CON_Array3D<int> a;
             a.Reconstruct(-1, 1, 1);
         },
         u"CON_Array3D::Reconstruct()", u"SizeX of array must be >= 0."},
        {[]
         {
             CON_Array3D<int> a;
             a.Reconstruct(1, -1, 1);
         },
         u"CON_Array3D::Reconstruct()", u"SizeY of array must be >= 0."},
        {[]
         {
             CON_Array3D<int> a;
             a.Reconstruct(1, 1, -1);
         },
         u"CON_Array3D::Reconstruct()", u"SizeZ of array must be >= 0."},
        {[]
         {
             CON_ListDLL<int> a, b;
             a = b;
         },
         u"CON_ListDLL()", u"no assign operator possible"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::u16string(k.message).size());
        MOS_CheckFlag = 1;
        EXPECT_THROW(k.call(), MOS_TerminateException);
        EXPECT_EQ(MOS_CheckFlag.load(), 0);
        EXPECT_EQ(std::u16string(MOS_TerminateWhereText), k.where);
        EXPECT_EQ(std::u16string(MOS_TerminateMessageText), k.message);
        // With the flag clear the same call goes on.
        EXPECT_NO_THROW(k.call());
    }
    CON_Array1D<int> a;
    a.Resize(-5, 1);
    EXPECT_EQ(a.Array_GetCount(), 0);
}

TEST_F(ChecksFixture, PoolElementsComeFromTheFreeStackAndTheStepGrowsIt)
{
    CON_PoolD<std::string> pool;
    EXPECT_EQ(pool.Take(), nullptr); // no step, nothing free
    pool.Reset(2, 3);
    std::string* a = pool.Take();
    std::string* b = pool.Take();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(pool.GetNumOfFree(), 0);
    *a = "kept";
    std::string* c = pool.Take(); // a new block of the step
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.GetCapacity(), 5);
    EXPECT_EQ(pool.GetNumOfFree(), 2);
    EXPECT_EQ(*a, "kept");

    // An extension goes below the elements already free.
    pool.Extend(4);
    std::string* d = pool.Take();
    EXPECT_EQ(d, c + 1);
    EXPECT_EQ(pool.GetNumOfFree(), 5);

    pool.Reset(1, 0);
    EXPECT_EQ(pool.GetCapacity(), 1);
    EXPECT_NE(pool.Take(), nullptr);
    EXPECT_EQ(pool.Take(), nullptr);
}

TEST_F(ChecksFixture, APoolExtensionByNothingStops)
{
    CON_PoolD<int> pool;
    EXPECT_THROW(pool.Extend(0), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateWhereText), u"CON_PoolD::Extend()");
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Extension size of array must be > 0.");
    MOS_CheckFlag = 0;
    pool.Extend(0);
    EXPECT_EQ(pool.GetCapacity(), 0);
}

} // namespace
