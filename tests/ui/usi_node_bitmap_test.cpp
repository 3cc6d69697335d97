// Bitmap storage without a render device (and the pictures it shares by file), bitmap nodes
// (resources, hit test, extent, the debug substitute, Validate, layouts and archives) and the
// nine-part layout of scalable bitmaps, on TGA files written into a temporary folder.
#include "ui/usi_node_bitmap.h"

#include "files/rti_archive.h"
#include "ui/ui_picture_support.h"
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>

using namespace ui_test;

namespace
{

// Fixture for tests that load small TGA pictures through storages and nodes without a GPU. A test
// writes its files into the temporary folder, builds nodes that carry only a name and a file, and
// calls CreateResources when it wants the picture read. Nodes come back as raw pointers, so a test
// hands each one to Own or inserts it into a parent. The folder is a member and so outlives the
// locals of a test body.
class BitmapTest : public UiTest
{
protected:
    // Debug_NoBitmap is static and outlives the test that sets it. Left at 1, it would make later
    // tests load the substitute picture instead of their own files.
    void TearDown() override
    {
        USI_Node::Debug_NoBitmap = 0;
        UiTest::TearDown();
    }
    // Sets the file name but reads nothing: the picture is loaded by a later CreateResources(1).
    // The caller takes over the returned node, through Own or InsertChild.
    USI_Node_Bitmap* Bitmap(const char* name, const MOS_FileName& file)
    {
        auto* bitmap = Make<USI_Node_Bitmap>("Bitmap", name);
        bitmap->FileName = file;
        return bitmap;
    }
    static std::string Full(const MOS_FileName& name) { return Narrow(name.FileName_GetFullName()); }
    // A node of the file with its resources made, and the device's clone of it.
    struct ClonedBitmap
    {
        // These two own the nodes; the raw pointers below are views into them. Moving the struct
        // moves the owners but not the nodes, so the views stay valid after CloneOfLoaded returns.
        std::unique_ptr<USI_Node> originalNode, cloneNode;
        USI_Node_Bitmap* original = nullptr;
        USI_Node_Bitmap* clone = nullptr;
    };
    // The original gets its resources before it is cloned, so that there is a decoded picture for
    // the clone to take. In the other order the tests could not tell a shared picture from a
    // second load.
    ClonedBitmap CloneOfLoaded(const MOS_FileName& file)
    {
        ClonedBitmap made;
        made.originalNode = Own(Bitmap("pic", file));
        made.original = USI_Node_Bitmap::DynamicCast(made.originalNode.get());
        made.original->CreateResources(1);
        made.cloneNode = Own(m_Device->CloneObject(made.original));
        // The cast can give null, so tests check clone before they use it.
        made.clone = USI_Node_Bitmap::DynamicCast(made.cloneNode.get());
        return made;
    }

    TempFolder m_Folder;
};

// ---- bitmap storage ----

TEST_F(BitmapTest, TheKeysLastDigitIsTheDepthKindAndTheNameIsComparedWithoutCase)
{
    USI_BitmapStorage storage;
    EXPECT_EQ(storage.GetDepthKind(), USI_BitmapStorage::DEPTH_NONE);
    // The setter splits the key: "gui\pic.tga1" gives the name "gui\pic.tga" and the kind 1. It
    // only marks a load as pending and does not open the file, which does not exist here.
    EXPECT_EQ(storage.SetFileName(MOS_FileName("gui\\pic.tga1")), 1);
    EXPECT_EQ(Full(storage.GetFileName()), "gui\\pic.tga");
    EXPECT_EQ(storage.GetDepthKind(), 1);
    EXPECT_EQ(storage.IsPending(), 1);

    // The same name in other letters with another digit: nothing to reload, the kind stays.
    storage.ClearPending();
    // The result is 1 although nothing changed: it tells that the key names a file, not that a
    // load is due. The pending flag, cleared just before, tells the latter.
    EXPECT_EQ(storage.SetFileName(MOS_FileName("GUI\\Pic.TGA0")), 1);
    EXPECT_EQ(storage.GetDepthKind(), 1);
    EXPECT_EQ(storage.IsPending(), 0);
    EXPECT_EQ(Full(storage.GetFileName()), "gui\\pic.tga");

    // A key that is only the digit names no file.
    EXPECT_EQ(storage.SetFileName(MOS_FileName("3")), 0);
    EXPECT_EQ(storage.GetDepthKind(), 3);
    EXPECT_EQ(storage.IsPending(), 1);
}

TEST_F(BitmapTest, WithoutARenderDeviceAFileGivesItsSizeButNoGpuBitmap)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 12, 6);
    // The same bytes under an extension that no reader takes, and a file that is not there.
    std::filesystem::copy_file(m_Folder.Path("pic.tga"), m_Folder.Path("pic.xyz"));
    struct Case
    {
        // File name within the temporary folder, without the depth digit, and the picture size
        // expected after the load.
        std::string leaf;
        PIG_Point size;
    } cases[] = {{"pic.tga", {12, 6}}, {"pic.xyz", {0, 0}}, {"gone.tga", {0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.leaf);
        USI_BitmapStorage storage;
        // The appended "1" is the depth digit and not part of the file name; without it the setter
        // would take the last letter of the extension as the digit.
        storage.SetFileName(MOS_FileName((m_Folder.Path(c.leaf) + "1").c_str()));
        storage.ClearPending();
        storage.LoadBitmap();
        // The picture size comes from decoding the file, while the bitmap and the size in its
        // reference belong to the render device. So "pic.tga" gives 12 x 6 here and still 0 x 0 in
        // the reference.
        EXPECT_EQ(storage.GetPictureSize(), c.size);
        EXPECT_EQ(storage.GetBitmap(), nullptr);
        EXPECT_EQ(storage.GetBitmapRef().size, (PIG_Point{0, 0}));
    }
}

TEST_F(BitmapTest, ReleaseForgetsTheNameSoThatTheSameKeyLoadsAgain)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 8, 4);
    const MOS_FileName key((Full(file) + "0").c_str());
    USI_BitmapStorage storage;
    storage.SetFileName(key);
    storage.ClearPending();
    storage.LoadBitmap();
    // The release empties the stored name. Otherwise the key set again below would compare equal
    // to it and, as in the key test above, no load would become pending.
    storage.ReleaseBitmap();
    // Kind and picture size stay; no load is armed by the release.
    EXPECT_EQ(storage.IsPending(), 0);
    EXPECT_EQ(storage.GetDepthKind(), 0);
    EXPECT_EQ(storage.GetPictureSize(), (PIG_Point{8, 4}));
    EXPECT_EQ(storage.SetFileName(key), 1);
    EXPECT_EQ(storage.IsPending(), 1);
}

// ---- pictures shared without a render device ----

// Loads key (a file name and the depth digit) into a storage as a node does.
void LoadSharedStorageKey(USI_BitmapStorage& storage, const std::string& key)
{
    storage.SetFileName(MOS_FileName(key.c_str()));
    storage.ClearPending();
    storage.LoadBitmap();
}

TEST_F(BitmapTest, StoragesOfOneFileShareOneDecodedPictureThatLivesWhileOneUsesIt)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 6, 4, {10, 20, 30});
    const std::string full = Full(file);
    std::string other = full;
    // toupper is defined only for values of unsigned char (and EOF), so a path byte above 127 must
    // be cast before the call, as char may be signed.
    for (char& c : other) c = char(std::toupper(static_cast<unsigned char>(c)));

    auto first = std::make_unique<USI_BitmapStorage>();
    LoadSharedStorageKey(*first, full + "1");
    // The tests compare addresses, not pixels: two storages that give the same pointer share one
    // decoded picture, whereas equal pixels could also come from a second decode.
    const PIG_Bitmap32* pixels = first->GetDecodedPicture();
    ASSERT_NE(pixels, nullptr);
    // Another spelling of the name and another depth: the same picture, no second decode.
    USI_BitmapStorage second;
    LoadSharedStorageKey(second, other + "0");
    EXPECT_EQ(second.GetDecodedPicture(), pixels);
    EXPECT_EQ(second.GetPictureSize(), (PIG_Point{6, 4}));

    // The first user goes; the picture stays whole for the second (read under AddressSanitizer).
    first.reset();
    ASSERT_EQ(second.GetDecodedPicture(), pixels);
    // Index 23 is the last of the 6 x 4 = 24 pixels, so the read reaches the end of the buffer.
    // The red value 10 is the one given to WriteTga.
    EXPECT_EQ(pixels->Bitmap_GetPixels()[23].r, 10);
    // A storage that comes after the first user has gone still finds the picture, because second
    // keeps it alive.
    USI_BitmapStorage third;
    LoadSharedStorageKey(third, full + "1");
    EXPECT_EQ(third.GetDecodedPicture(), pixels);

    // A memory picture and a release each let go of it.
    PIG_Bitmap32 memory;
    memory.Reconstruct(2, 2);
    // The storage now draws from memory instead of a file. Once the load has run it has no decoded
    // file picture, so GetDecodedPicture gives null although a source is set.
    third.SetPicture(&memory, nullptr, 0, PIG_Point::GetStaticUndefined());
    third.ClearPending();
    third.LoadBitmap();
    EXPECT_EQ(third.GetDecodedPicture(), nullptr);
    second.ReleaseBitmap();
    EXPECT_EQ(second.GetDecodedPicture(), nullptr);
}

TEST_F(BitmapTest, AChangedOrUnreadableFileIsDecodedAgainAndOldUsersKeepTheirPicture)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 6, 4);
    WriteTga(m_Folder, "wide.tga", 10, 2);
    WriteTga(m_Folder, "tall.tga", 3, 9);
    const std::string key = Full(file) + "1";
    // Holds the first picture through all the cases. That also keeps its address in use, so a
    // later decode cannot land on the same address and make the comparison with old meaningless.
    USI_BitmapStorage holder;
    LoadSharedStorageKey(holder, key);
    const PIG_Bitmap32* old = holder.GetDecodedPicture();
    ASSERT_NE(old, nullptr);

    // The cases run in order on one file and build on each other: each change starts from what the
    // case before it left in "pic.tga".
    struct Case
    {
        const char* what;
        std::function<void()> change;
        // Expected size after the change. 0 x 0 stands for a failed load, and the loop then also
        // expects no decoded picture.
        PIG_Point size;
    } cases[] = {
        {"rewritten through the file layer", [&] { WriteTga(m_Folder, "pic.tga", 8, 8); }, {8, 8}},
        {"replaced behind the file layer's back",
         [&]
         {
             // The standard library writes the file here, so the file layer is not told of the
             // change; it has to be noticed from the file itself. The overwrite option is needed
             // because copy_file otherwise fails when the target exists.
             std::filesystem::copy_file(m_Folder.Path("wide.tga"), m_Folder.Path("pic.tga"),
                                        std::filesystem::copy_options::overwrite_existing);
         },
         {10, 2}},
        {"made unreadable",
         [&] {
             // Three bytes are fewer than the 18 of a TGA header, so the file exists but cannot be
             // decoded.
             m_Folder.Write("pic.tga", {1, 2, 3});
         },
         {0, 0}},
        {"deleted", [&] { std::filesystem::remove(m_Folder.Path("pic.tga")); }, {0, 0}},
        // A failed load left nothing behind: the next good file is read.
        {"readable again",
         [&] { std::filesystem::copy_file(m_Folder.Path("tall.tga"), m_Folder.Path("pic.tga")); },
         {3, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        // A new storage for each case, since one that already held this name would see the same
        // key and mark no load as pending.
        USI_BitmapStorage fresh;
        LoadSharedStorageKey(fresh, key);
        EXPECT_EQ(fresh.GetPictureSize(), c.size);
        EXPECT_EQ(fresh.GetDecodedPicture() != nullptr, c.size.x > 0);
        EXPECT_NE(fresh.GetDecodedPicture(), old);
        // The first user still has its own picture.
        ASSERT_EQ(holder.GetDecodedPicture(), old);
        EXPECT_EQ(old->Bitmap_GetSize(), (PIG_Point{6, 4}));
        // The last of the 6 x 4 pixels still has the green of the first file, so the old buffer
        // was neither freed nor decoded over.
        EXPECT_EQ(old->Bitmap_GetPixels()[23].g, 255);
    }
}

TEST_F(BitmapTest, AClonedNodeTakesTheDecodedPictureOfItsOriginal)
{
    const ClonedBitmap made = CloneOfLoaded(WriteTga(m_Folder, "pic.tga", 12, 6));
    USI_Node_Bitmap* original = made.original;
    USI_Node_Bitmap* clone = made.clone;
    ASSERT_NE(clone, nullptr);
    // The device's clone already has its picture; making the resources again must keep it and not
    // decode a second copy.
    clone->CreateResources(1);
    ASSERT_NE(original->Storage.GetDecodedPicture(), nullptr);
    EXPECT_EQ(clone->Storage.GetDecodedPicture(), original->Storage.GetDecodedPicture());
    MAT_Vector2 offset, size;
    EXPECT_EQ(clone->GetExtent(offset, size), 1);
    EXPECT_EQ(size.x, 12.0f);
    EXPECT_EQ(size.y, 6.0f);
}

// A clone's name is its original's, full name included. Its resources keep the picture it took,
// and log the name at debug level 2; a name of other parts but the same full name (trimmed) names
// the same file too.
TEST_F(BitmapTest, AClonesResourcesKeepThePictureItTookUnderItsOriginalsName)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 12, 6);
    const std::string full = Full(file);
    const std::string reuse = "reusing bitmap: " + full;
    // Four passes: the plain and the spaced name, each at debug levels 0 and 2. The clone must
    // keep its picture in all of them; only the log line depends on the level.
    for (const bool spaced : {false, true})
        for (const int32_t level : {0, 2})
        {
            SCOPED_TRACE(std::to_string(level) + (spaced ? " spaced" : ""));
            const ClonedBitmap made = CloneOfLoaded(file);
            ASSERT_NE(made.clone, nullptr);
            EXPECT_EQ(Full(made.clone->FileName), full);
            // The leading space makes a name of other parts whose trimmed full name is unchanged.
            // A comparison by parts would see a new file here and load it again.
            if (spaced) made.clone->FileName = MOS_FileName((" " + full).c_str());
            // Keeps the address of the storage's name, not its text. A reload would end with equal
            // text, so only the address can show that the name object was left alone.
            const MOS_FileName* held = &made.clone->Storage.GetFileName();
            // The level is raised only after the clone has been made, so the captured log holds
            // the output of this one CreateResources call. It is static and is set back at once,
            // before the next pass builds its nodes.
            USI_Node::Debug_Level = level;
            LogCapture log;
            made.clone->CreateResources(1);
            USI_Node::Debug_Level = 0;
            EXPECT_EQ(log.Has(reuse), level == 2);
            EXPECT_EQ(&made.clone->Storage.GetFileName(), held);
            EXPECT_EQ(made.clone->Storage.IsPending(), 0);
            EXPECT_EQ(made.clone->Storage.GetDecodedPicture(), made.original->Storage.GetDecodedPicture());
            EXPECT_EQ(Full(made.clone->FileName), full);
            MAT_Vector2 offset, size;
            EXPECT_EQ(made.clone->GetExtent(offset, size), 1);
            EXPECT_EQ(size.x, 12.0f);
        }
}

// A clone's storage names its original's file; whatever the original's storage does next (another
// file, a memory picture, a release) leaves the clone's name and picture as they were.
TEST_F(BitmapTest, AClonesFileNameStaysWhenItsOriginalChangesFile)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 12, 6);
    const MOS_FileName other = WriteTga(m_Folder, "other.tga", 4, 4);
    const std::string expected = Full(file);
    PIG_Bitmap32 memory;
    memory.Bitmap_ReconstructToSize(PIG_Point{2, 2});
    // The three ways in which a storage can leave its file. The lambdas hold other and memory by
    // reference, and both outlive the loop.
    const std::function<void(USI_BitmapStorage&)> changes[] = {
        [&](USI_BitmapStorage& s)
        {
            MOS_StringT<24, 1> key(other.FileName_GetFullName());
            // The storage takes the last character as the depth digit, so one is added to the
            // plain file name.
            key += u"1";
            s.SetFileName(MOS_FileName(key));
        },
        [&](USI_BitmapStorage& s) { s.SetPicture(&memory, nullptr, 0, PIG_Point::GetStaticUndefined()); },
        [](USI_BitmapStorage& s) { s.ReleaseBitmap(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i)
    {
        SCOPED_TRACE(i);
        const ClonedBitmap made = CloneOfLoaded(file);
        USI_Node_Bitmap* original = made.original;
        USI_Node_Bitmap* clone = made.clone;
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(Full(clone->Storage.GetFileName()), expected);
        const PIG_Bitmap32* picture = clone->Storage.GetDecodedPicture();
        ASSERT_NE(picture, nullptr);

        changes[i](original->Storage);
        // A release leaves no load pending, so in that case there is nothing to carry out. The
        // changes that do mark one are completed here, so that the clone is checked after the
        // original has really loaded something else.
        if (original->Storage.IsPending())
        {
            original->Storage.ClearPending();
            original->Storage.LoadBitmap();
        }
        EXPECT_NE(Full(original->Storage.GetFileName()), expected);
        EXPECT_EQ(Full(clone->Storage.GetFileName()), expected);
        EXPECT_EQ(clone->Storage.GetDecodedPicture(), picture);
        EXPECT_EQ(clone->Storage.GetPictureSize(), (PIG_Point{12, 6}));
        // And the other way round: the clone's release leaves the original's name.
        const std::string now = Full(original->Storage.GetFileName());
        clone->Storage.ReleaseBitmap();
        EXPECT_EQ(Full(clone->Storage.GetFileName()), "");
        EXPECT_EQ(Full(original->Storage.GetFileName()), now);
    }
}

// A relative name, as layouts give them: a clone takes its original's picture, but a name changed
// before its resources and a file rewritten since each load what the name says now.
TEST_F(BitmapTest, AClonedNodeOfARelativeFileTakesThePictureOnlyWhileNameAndFileAreTheSame)
{
    // The current folder belongs to the whole process. The destructor sets it back even when an
    // ASSERT leaves the test early, and does so before the fixture removes the temporary folder,
    // which Windows refuses while it is the current one.
    struct Back
    {
        std::filesystem::path folder;
        ~Back() { std::filesystem::current_path(folder); }
    } back{std::filesystem::current_path()};
    std::filesystem::current_path(m_Folder.m_Path);
    WriteTga(m_Folder, "pic.tga", 12, 6);
    WriteTga(m_Folder, "wide.tga", 10, 2);
    auto node = Own(Bitmap("pic", MOS_FileName("pic.tga")));
    auto* original = USI_Node_Bitmap::DynamicCast(node.get());
    original->CreateResources(1);
    ASSERT_NE(original->Storage.GetDecodedPicture(), nullptr);
    // The result of GetExtent can be ignored here: a node without resources reports 0 x 0, so a
    // load that did not happen shows up as a wrong size.
    const auto sizeOf = [](USI_Node_Bitmap* bitmap)
    {
        MAT_Vector2 offset, size;
        bitmap->GetExtent(offset, size);
        return size;
    };

    auto same = Own(m_Device->CloneObject(original));
    auto* sameClone = USI_Node_Bitmap::DynamicCast(same.get());
    ASSERT_NE(sameClone, nullptr);
    EXPECT_EQ(sameClone->Storage.GetDecodedPicture(), original->Storage.GetDecodedPicture());
    EXPECT_EQ(sizeOf(sameClone).x, 12.0f);

    // The same file in other letters names the same file: the clone keeps the picture it took.
    auto upper = Own(original->Clone());
    auto* upperClone = USI_Node_Bitmap::DynamicCast(upper.get());
    ASSERT_NE(upperClone, nullptr);
    upperClone->FileName = MOS_FileName("PIC.TGA");
    upperClone->CreateResources(1);
    EXPECT_EQ(upperClone->Storage.GetDecodedPicture(), original->Storage.GetDecodedPicture());
    // The storage keeps the spelling it was first given, because a name that differs only in case
    // counts as unchanged and is not stored again.
    EXPECT_EQ(Full(upperClone->Storage.GetFileName()), "pic.tga");

    auto renamed = Own(original->Clone());
    auto* renamedClone = USI_Node_Bitmap::DynamicCast(renamed.get());
    ASSERT_NE(renamedClone, nullptr);
    // The name is changed between Clone and CreateResources. The clone comes from a node showing
    // the 12 x 6 picture, but at CreateResources the name decides, so the 10 x 2 file is read.
    renamedClone->FileName = MOS_FileName("wide.tga");
    renamedClone->CreateResources(1);
    EXPECT_EQ(sizeOf(renamedClone).x, 10.0f);
    EXPECT_EQ(sizeOf(renamedClone).y, 2.0f);

    // Rewritten while the original still holds the 12 x 6 picture. The name is the same, so only a
    // check of the file itself can tell the clone to decode the 8 x 8 picture.
    WriteTga(m_Folder, "pic.tga", 8, 8);
    auto rewritten = Own(m_Device->CloneObject(original));
    auto* rewrittenClone = USI_Node_Bitmap::DynamicCast(rewritten.get());
    ASSERT_NE(rewrittenClone, nullptr);
    EXPECT_EQ(sizeOf(rewrittenClone).x, 8.0f);
    EXPECT_EQ(sizeOf(rewrittenClone).y, 8.0f);
}

// ---- bitmap nodes ----

TEST_F(BitmapTest, ANodeWithoutResourcesDrawsBoxesPicksAndMeasuresNothing)
{
    // The file exists and could be read, so the empty results below come from the missing
    // CreateResources call and not from a missing picture.
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 20, 10);
    auto node = Own(Bitmap("pic", file));
    auto* bitmap = USI_Node_Bitmap::DynamicCast(node.get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(USI_Node_Bitmap::DynamicCast(nullptr), nullptr);
    auto group = Own(Make("Group", "g"));
    EXPECT_EQ(USI_Node_Bitmap::DynamicCast(group.get()), nullptr);

    m_Device->Device_GetRenderer()->BeginFrame({100, 100});
    bitmap->Render();
    GEO_Box box;
    // The box starts with one point so that it is a real box and not an empty one. The byte
    // comparison below then catches any change, however small.
    box.Box_SetEmpty();
    box.Box_ExtendByPoint({0, 0, 0});
    const GEO_Box before = box;
    EXPECT_EQ(bitmap->ComputeBoundingBox(MAT_CoordinateSystem::GetStaticIdentity(), box), 0);
    EXPECT_EQ(std::memcmp(&box, &before, sizeof box), 0);
    // A force of 1 skips the PerformHitTest flag but cannot make a node without resources
    // pickable.
    EXPECT_EQ(bitmap->PickNode({0, 0, 0}, 1), nullptr);
    // Starting at 7 shows that GetExtent writes zeros even when it returns 0, so callers that
    // ignore the result do not read stale values.
    MAT_Vector2 offset{7, 7}, size{7, 7};
    EXPECT_EQ(bitmap->GetExtent(offset, size), 0);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
    EXPECT_EQ(bitmap->ActiveStorage, nullptr);
}

TEST_F(BitmapTest, TheHitRectangleIsThePictureCentredOnTheOriginWithItsEdges)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 20, 10);
    auto node = Own(Bitmap("pic", file));
    auto* bitmap = static_cast<USI_Node_Bitmap*>(node.get());
    bitmap->m_Scale = {3, 3, 1}; // the pick works in the node's own space
    bitmap->CreateResources(1);
    // A 20 x 10 picture reaches from -10 to 10 and from -5 to 5, edges included: (10, 5) hits and
    // 10.01 misses. Were the scale of 3 applied, 10.01 would still be inside. With PerformHitTest
    // 0 even the centre misses unless force is 1, and force does not widen the rectangle.
    struct Case
    {
        MAT_Vector3 point;
        int32_t performHitTest;
        uint32_t force;
        bool hit;
    } cases[] = {
        {{0, 0, 0}, 1, 0, true},      {{10, 5, 0}, 1, 0, true},      {{-10, -5, 0}, 1, 0, true},
        {{10, -5, 0}, 1, 0, true},    {{10.01f, 0, 0}, 1, 0, false}, {{-10.01f, 0, 0}, 1, 0, false},
        {{0, 5.01f, 0}, 1, 0, false}, {{0, -5.01f, 0}, 1, 0, false}, {{0, 0, 0}, 0, 0, false},
        {{10, 5, 0}, 0, 1, true},     {{10.01f, 5, 0}, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " hit test " << c.performHitTest
                                        << " force " << c.force);
        bitmap->PerformHitTest = c.performHitTest;
        EXPECT_EQ(bitmap->PickNode(c.point, c.force), c.hit ? bitmap : nullptr);
    }
}

TEST_F(BitmapTest, TheExtentIsTheUnscaledPictureAroundTheOrigin)
{
    // Odd sizes show that the halves are not rounded: 21 / 2 gives -10.5 and 11 / 2 gives -5.5. A
    // scaled extent would be 42 x 44.
    const MOS_FileName file = WriteTga(m_Folder, "odd.tga", 21, 11);
    auto node = Own(Bitmap("odd", file));
    auto* bitmap = static_cast<USI_Node_Bitmap*>(node.get());
    bitmap->m_Scale = {2, 4, 1};
    bitmap->CreateResources(1);
    MAT_Vector2 offset, size;
    EXPECT_EQ(bitmap->GetExtent(offset, size), 1);
    EXPECT_EQ(offset.x, -10.5f);
    EXPECT_EQ(offset.y, -5.5f);
    EXPECT_EQ(size.x, 21.0f);
    EXPECT_EQ(size.y, 11.0f);

    // A picture that cannot be read leaves an empty rectangle at the origin.
    bitmap->FileName = m_Folder.Name("gone.tga");
    // The second call on the same node reads the new name and replaces the 21 x 11 picture.
    // GetExtent still returns 1, as the node has resources, only with a picture of size zero.
    bitmap->CreateResources(1);
    EXPECT_EQ(bitmap->GetExtent(offset, size), 1);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
    // The edges count as inside, so a rectangle of size zero is still hit at exactly the origin
    // and nowhere beside it.
    EXPECT_EQ(bitmap->PickNode({0, 0, 0}, 0), bitmap);
    EXPECT_EQ(bitmap->PickNode({0.01f, 0, 0}, 0), nullptr);
}

TEST_F(BitmapTest, NoBitmapReplacesEveryFileNameAlsoOfMemoryFedNodes)
{
    USI_Node::Debug_NoBitmap = 1;
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 4, 4);
    auto filed = Own(Bitmap("filed", file));
    // The node is given only a pointer to this picture. It is declared before the node's owner and
    // is therefore destroyed after it.
    PIG_Bitmap32 picture;
    picture.Reconstruct(4, 4);
    auto fed = Own(Bitmap("fed", MOS_FileName()));
    auto* fedBitmap = static_cast<USI_Node_Bitmap*>(fed.get());
    fedBitmap->SourceBitmap = &picture;
    fedBitmap->SourceSize = {4, 4};
    for (USI_Node* node : {filed.get(), fed.get()})
    {
        SCOPED_TRACE(Narrow(node->m_Name));
        auto* bitmap = static_cast<USI_Node_Bitmap*>(node);
        bitmap->CreateResources(1);
        EXPECT_EQ(Full(bitmap->FileName), "gui\\picture\\dbg_nobmp.tga");
        // The substitute is written into the node itself and not only passed to the storage, so
        // the FileName property shows it too.
        auto* property = static_cast<USI_Property::PropertyFile*>(bitmap->FindProperty(u"FileName"));
        EXPECT_EQ(Full(property->GetValue()), "gui\\picture\\dbg_nobmp.tga");
        EXPECT_EQ(Full(bitmap->Storage.GetFileName()), "gui\\picture\\dbg_nobmp.tga");
    }
}

TEST_F(BitmapTest, ValidateStopsOnAMissingPicture)
{
    const MOS_FileName file = WriteTga(m_Folder, "pic.tga", 4, 4);
    auto root = Own(Make("Group", "root"));
    USI_Node_Bitmap* present = Bitmap("present", file);
    USI_Node_Bitmap* missing = Bitmap("missing", m_Folder.Name("gone.tga"));
    // The nodes were not given to Own; from here on the root owns them. The parent is also needed
    // for the message below, whose "[root/missing]" is the path through the tree.
    static_cast<USI_Node_Group*>(root.get())->InsertChild(present, -1);
    static_cast<USI_Node_Group*>(root.get())->InsertChild(missing, -1);
    EXPECT_EQ(present->Validate(1), 1);
    ExpectStop([&] { missing->Validate(1); }, u"Bitmap [root/missing] Consistency Failure",
               Wide("Bitmap '" + m_Folder.Path("gone.tga") + "' not found."));
    // With the flag off a failed check no longer stops the program but comes back as a result, and
    // one missing picture makes the whole tree return 0. The flag is global, so it is set back
    // right after; EXPECT, unlike ASSERT, lets that line run even on failure.
    MOS_CheckFlag = 0;
    EXPECT_EQ(root->Validate(1), 0);
    MOS_CheckFlag = 1;
}

TEST_F(BitmapTest, PropertiesLayoutTextAndArchiveRecord)
{
    auto node = Own(Bitmap("b", MOS_FileName()));
    USI_PropertyList& list = node->GetPropertyList();
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetNumOfProperties(); ++i)
        names.push_back(Narrow(list.GetProperty(i)->GetName()));
    // The node's general properties come first and the bitmap's own last. The names are also the
    // keys in layout text, joined with the type, as in "FileName_String" and "BitPerPixel_Enum".
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Position", "Rotation", "Scale", "Color",
                                               "_EditorData_", "PerformHitTest", "FileName", "BitPerPixel"}));
    auto* file = static_cast<USI_Property::PropertyFile*>(list.FindProperty(u"FileName"));
    EXPECT_EQ(file->GetType(), USI_Property::TYPE_FILE);
    EXPECT_EQ(Narrow(file->m_Filter), "Targa Images (*.tga)");
    auto* depth = static_cast<USI_Property::PropertyEnum*>(list.FindProperty(u"BitPerPixel"));
    std::vector<std::string> values;
    for (const MOS_StringT<24, 1>& v : depth->GetValueArray()) values.push_back(Narrow(v));
    // BitPerPixel is an index into this list, so the order matters: "16(dithered)" is the fourth
    // entry and is read below as 3.
    EXPECT_EQ(values, (std::vector<std::string>{"16", "32", "4", "16(dithered)"}));

    // Backslashes are escaped twice, once for C++ and once for the layout: the text holds
    // "gui\\grid.tga" and the loaded name is "gui\grid.tga".
    const std::string text =
        "[UIFile]\n{\nType = \"ScalableBitmap\"\n[Properties]\n{\nName_String = \"f\"\n"
        "Size_Vector2 = 30, 12\nGridBitmap_String = \"gui\\\\grid.tga\"\n}\n"
        "[Child0]\n{\nType = \"Bitmap\"\n[Properties]\n{\nName_String = \"0\"\n"
        "FileName_String = \"gui\\\\a.tga\"\nBitPerPixel_Enum = \"16(dithered)\"\n}\n}\n}\n";
    auto loaded = Own(LoadTree(m_Device, text));
    auto* frame = USI_Node_ScalableBitmap::DynamicCast(loaded.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Narrow(static_cast<USI_Property::PropertyFile*>(frame->FindProperty(u"GridBitmap"))->m_Filter),
              "All Files (*.*)");
    auto* piece = USI_Node_Bitmap::DynamicCast(frame->GetChild(0));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(frame->Size.x, 30.0f);
    EXPECT_EQ(frame->Size.y, 12.0f);
    EXPECT_EQ(Full(frame->GridBitmap), "gui\\grid.tga");
    EXPECT_EQ(Full(piece->FileName), "gui\\a.tga");
    EXPECT_EQ(piece->BitPerPixel, 3);
    const std::string saved = SaveTree(frame);
    EXPECT_NE(saved.find("BitPerPixel_Enum = \"16(dithered)\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("FileName_String = \"gui\\\\a.tga\""), std::string::npos) << saved;

    // Clone and archive keep Size, GridBitmap, FileName and BitPerPixel, nothing of the storage.
    auto clone = Own(frame->Clone());
    // The first pass has no buffer and only counts bytes. The second writes into a buffer of
    // exactly that size, so RTI_Serialize must visit the same fields in both modes.
    RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
    clone->RTI_Serialize(size);
    std::vector<uint8_t> bytes(size_t(size.Archive_GetByteCount()));
    RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
    clone->RTI_Serialize(out);
    // The frame's record ends with Size (8 bytes) and GridBitmap ("gui\grid.tga": 4 + 2 x 12).
    ASSERT_GE(bytes.size(), 36u);
    float tail[2];
    std::memcpy(tail, &bytes[bytes.size() - 36], 8);
    EXPECT_EQ(tail[0], 30.0f);
    EXPECT_EQ(tail[1], 12.0f);
    auto back = Own(m_Device->CreateObjectByName(u"ScalableBitmap"));
    RTI_Archive in(RTI_Archive::MODE_READ, bytes.data(), int64_t(bytes.size()));
    back->RTI_Serialize(in);
    // No bytes left means that reading took exactly what writing produced. Comparing the saved
    // text then covers the frame and its child together.
    EXPECT_EQ(in.Archive_GetBytesLeft(), 0);
    EXPECT_EQ(SaveTree(back.get()), saved);
}

// ---- nine-part frames ----

class FrameTest : public BitmapTest
{
protected:
    // Pieces "3" and "5" 20 wide, "1" and "7" 10 high, a 10 x 10 centre, corners 20 x 10; each
    // piece at a marker position. skip: a piece left out.
    USI_Node_ScalableBitmap* Frame(int32_t skip = -1, const char* centre = "centre.tga")
    {
        WriteTga(m_Folder, "corner.tga", 20, 10);
        WriteTga(m_Folder, "side.tga", 20, 10);
        WriteTga(m_Folder, "edge.tga", 10, 10);
        WriteTga(m_Folder, "centre.tga", 10, 10);
        // Index n is row * 3 + column, from 0 at the top left to 8 at the bottom right, so 4 is
        // the centre.
        const char* files[9] = {"corner.tga", "edge.tga",   "corner.tga", "side.tga",  centre,
                                "side.tga",   "corner.tga", "edge.tga",   "corner.tga"};
        auto* frame = Make<USI_Node_ScalableBitmap>("ScalableBitmap", "frame");
        for (int32_t n = 0; n < 9; ++n)
        {
            if (n == skip) continue;
            USI_Node_Bitmap* piece = Bitmap(std::to_string(n).c_str(), m_Folder.Name(files[n]));
            // No layout in these tests gives 777, so a piece that still has it in x or y was not
            // moved along that axis.
            piece->m_Position = {777, 777, 0};
            frame->InsertChild(piece, -1);
        }
        // Pieces without resources measure 0 x 0, so the pictures are loaded here, before a test
        // calls SetSize.
        frame->CreateResources(1);
        return frame;
    }
    static USI_Node* Piece(USI_Node_ScalableBitmap* frame, int32_t n)
    {
        return frame->FindNodeByName(Wide(std::to_string(n)).c_str());
    }
};

TEST_F(FrameTest, CornersGoToTheEdgesAndTheMiddlesStretch)
{
    auto owned = Own(Frame());
    auto* frame = static_cast<USI_Node_ScalableBitmap*>(owned.get());
    // The side pieces take 20 + 20 of the width and leave 60, the edge pieces 10 + 10 of the
    // height and leave 20. For the 10 x 10 centre that gives the scales 6 and 2 checked below.
    frame->SetSize(100, 40);
    EXPECT_EQ(frame->Size.x, 100.0f);
    EXPECT_EQ(frame->Size.y, 40.0f);
    // Outer edges of the corners on x = +-50 and y = +-20 (the corners are 20 x 10).
    const struct
    {
        int32_t n;
        float left, top;
    } corners[] = {{0, -50, -20}, {2, 30, -20}, {6, -50, 10}, {8, 30, 10}};
    for (const auto& c : corners)
    {
        SCOPED_TRACE(c.n);
        const USI_Node* piece = Piece(frame, c.n);
        // A position is the middle of a piece, so half the corner's 20 x 10 is taken off to get
        // its left and top edge. Piece 2 sits at x = 40, and 40 - 10 = 30.
        EXPECT_EQ(piece->m_Position.x - 10, c.left);
        EXPECT_EQ(piece->m_Position.y - 5, c.top);
        EXPECT_EQ(piece->m_Scale.x, 1.0f);
        EXPECT_EQ(piece->m_Scale.y, 1.0f);
    }
    const USI_Node* centre = Piece(frame, 4);
    EXPECT_EQ(centre->m_Scale.x, 6.0f);
    EXPECT_EQ(centre->m_Scale.y, 2.0f);
    EXPECT_EQ(centre->m_Position.x, 0.0f);
    EXPECT_EQ(centre->m_Position.y, 0.0f);
    // The edges stretch along their own side only.
    EXPECT_EQ(Piece(frame, 1)->m_Scale.x, 6.0f);
    EXPECT_EQ(Piece(frame, 1)->m_Scale.y, 1.0f);
    // Half the height less half the piece: -20 + 5 = -15. The side pieces follow in the same way
    // with -50 + 10 = -40.
    EXPECT_EQ(Piece(frame, 1)->m_Position.y, -15.0f);
    EXPECT_EQ(Piece(frame, 3)->m_Scale.y, 2.0f);
    EXPECT_EQ(Piece(frame, 3)->m_Scale.x, 1.0f);
    EXPECT_EQ(Piece(frame, 3)->m_Position.x, -40.0f);
    EXPECT_EQ(Piece(frame, 5)->m_Position.x, 40.0f);
    EXPECT_EQ(Piece(frame, 7)->m_Position.y, 15.0f);

    // The extent: the smallest piece offset, and the frame's size rather than the pieces' union.
    MAT_Vector2 offset, size;
    EXPECT_EQ(frame->GetExtent(offset, size), 1);
    EXPECT_EQ(offset.x, -50.0f);
    EXPECT_EQ(offset.y, -20.0f);
    EXPECT_EQ(size.x, 100.0f);
    EXPECT_EQ(size.y, 40.0f);

    // Smaller than its edges: negative middles, no clamping.
    frame->SetSize(30, 40);
    // The sides need 40 of the 30 units, so the middle is 30 - 40 = -10 wide, and -10 / 10 gives
    // the scale -1.
    EXPECT_EQ(centre->m_Scale.x, -1.0f);
}

TEST_F(FrameTest, AMiddlePieceWithoutWidthGetsScaleZero)
{
    // The centre's file does not exist, so its picture is 0 x 0 and there is no width to divide
    // the remaining 60 by. The scale becomes 0, while piece 1 has its own width of 10 and still
    // gets 6.
    auto owned = Own(Frame(-1, "gone.tga"));
    auto* frame = static_cast<USI_Node_ScalableBitmap*>(owned.get());
    frame->SetSize(100, 40);
    EXPECT_EQ(Piece(frame, 4)->m_Scale.x, 0.0f);
    EXPECT_EQ(Piece(frame, 4)->m_Scale.y, 0.0f);
    EXPECT_EQ(Piece(frame, 1)->m_Scale.x, 6.0f);
}

TEST_F(FrameTest, WithoutPieceZeroItsColumnAndRowKeepTheirPlaces)
{
    // Each axis has its own pass: x is set row by row and y column by column. Without piece 0, row
    // 0 (pieces 1 and 2) keeps its x and column 0 (pieces 3 and 6) keeps its y.
    auto owned = Own(Frame(0));
    auto* frame = static_cast<USI_Node_ScalableBitmap*>(owned.get());
    frame->SetSize(100, 40);
    // Column 0 of the vertical pass and row 0 of the horizontal pass are skipped.
    EXPECT_EQ(Piece(frame, 3)->m_Position.y, 777.0f);
    EXPECT_EQ(Piece(frame, 3)->m_Scale.y, 1.0f);
    EXPECT_EQ(Piece(frame, 6)->m_Position.y, 777.0f);
    EXPECT_EQ(Piece(frame, 1)->m_Position.x, 777.0f);
    EXPECT_EQ(Piece(frame, 1)->m_Scale.x, 1.0f);
    EXPECT_EQ(Piece(frame, 2)->m_Position.x, 777.0f);
    // The rest is laid out as usual.
    EXPECT_EQ(Piece(frame, 1)->m_Position.y, -15.0f);
    EXPECT_EQ(Piece(frame, 2)->m_Position.y, -15.0f);
    EXPECT_EQ(Piece(frame, 3)->m_Position.x, -40.0f);
    EXPECT_EQ(Piece(frame, 6)->m_Position.x, -40.0f);
    EXPECT_EQ(Piece(frame, 4)->m_Scale.x, 6.0f);
    EXPECT_EQ(Piece(frame, 4)->m_Scale.y, 2.0f);
    EXPECT_EQ(Piece(frame, 8)->m_Position.x, 40.0f);
    EXPECT_EQ(Piece(frame, 8)->m_Position.y, 15.0f);
}

} // namespace
