/*
 * Checks how a poke is built from its description and the files beside it, from single values up
 * to a full request. The duration test parses text in memory and calls the reader directly, while
 * the PokeFolder tests write real files and run only loading step 0 over them. Two further tests
 * look at the asset object and at its texture with no files at all. The last fixture serves
 * archives from the loopback host, waits for the request to settle and then inspects the poke, its
 * sample and the visual it asked for.
 */
#include "asset/kinds/sga_poke.h"

#include "asset/kinds/sga_sound_world.h"
#include "data/des_file.h"
#include "support/des_binary_encode.h"
#include "render/dre_texture.h"
#include "render/render_painter.h"

#include <gtest/gtest.h>

namespace
{
using Text = MOS_StringT<24, 1>;
using Poke = SGA_Poke::Data;
namespace fs = std::filesystem;

// A description in the binary form: the key "3d" cannot be written as DES text.
std::string PokeTestFlagsBinary()
{
    // The cursor is reset before writing, and the section opened here has to be closed again
    // before the data is encoded.
    DES_Data data;
    data.Data_ResetCursor();
    data.Data_OpenSection(MOS_StringTemp(u"poke"));
    // Billboard is written as 0 because a description without the key leaves it on; a missing key
    // would therefore not show that the value was read.
    data.Data_AddS32(MOS_StringTemp(u"billboard"), 0);
    data.Data_AddS32(MOS_StringTemp(u"3d"), 1);
    data.Data_AddF32(MOS_StringTemp(u"sizeX"), 2.0f);
    data.Data_CloseSection();
    const std::vector<uint8_t> bytes = DesBinaryEncoder().Encode(data);
    // Building the string from a pair of iterators keeps zero bytes, which a binary description
    // may contain and which a C string would cut off.
    return std::string(bytes.begin(), bytes.end());
}

// A poke folder: its files written, then step 0 run over them.
class PokeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Switches.m_Values["-SGA_Poke"] = "w,e";
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process share the path, so it has to be emptied between them.
        m_Folder = fs::temp_directory_path() / ("tarvo_poke_" + std::to_string(::getpid()));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    int32_t Step0(Poke& data, const std::vector<std::pair<std::string, std::string>>& contents)
    {
        // The folder is emptied first, so a file of the previous table row cannot be picked up by
        // the next one. Errors go to a local code because the folder may not exist yet.
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : contents)
        {
            SoundWorldWrite(m_Folder / name, bytes);
            // The names keep the order given by the caller. This matters where the loader takes
            // the first file that fits, as in the rows without a description.
            names.push_back(name);
        }
        SGA_AssetFiles files = SoundWorldFiles(m_Folder, names);
        return data.LoadData_Load(0, files);
    }
    LogCapture m_Log;
    SwitchTable m_Switches;
    fs::path m_Folder;
};
} // namespace

TEST(PokeDurations, KeysAndTheRulesThatCompleteThem)
{
    // Flight falls back to 0.75 and the total to 10, and hover is what the total leaves after
    // flight: 10 - 0.75 = 9.25. If only hover is given, flight takes the rest, 5 - 3 = 2, but for
    // 2 - 3 = -1 it goes back to 0.75 and the total stays 2. If flight and hover are both given,
    // their sum replaces the duration, 1 + 1 = 2. Aim is added on top at the end: 4 - 1.5 = 2.5
    // for hover, then 4 + 1 = 5 for the total.
    const struct
    {
        const char* keys;
        float aim, flight, hover, total;
    } cases[] = {
        {"", 0.0f, 0.75f, 9.25f, 10.0f},
        {"duration = 5\n", 0.0f, 0.75f, 4.25f, 5.0f},
        {"duration = 5\ndurationHover = 3\n", 0.0f, 2.0f, 3.0f, 5.0f},
        {"duration = 5\ndurationFlight = 1\ndurationHover = 1\n", 0.0f, 1.0f, 1.0f, 2.0f},
        {"duration = 2\ndurationHover = 3\n", 0.0f, 0.75f, 3.0f, 2.0f},
        {"durationAim = 0.5\n", 0.5f, 0.75f, 9.25f, 10.5f},
        {"duration = 4\ndurationFlight = 1.5\ndurationAim = 1\n", 1.0f, 1.5f, 2.5f, 5.0f},
        {"durationHover = 2\n", 0.0f, 0.75f, 2.0f, 2.75f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        // The reorder key is appended to every case, so the text is never an empty section, and
        // reading it must not disturb the other four values. Shrink is never written and must keep
        // its default of 0.3.
        const std::string text = std::string("[poke]\n{\n") + c.keys + "durationReorder = 1\n}\n";
        DES_File file;
        DES_Section root, poke;
        ASSERT_TRUE(file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), MOS_StringTemp(u"p.des"),
                              &root, 0));
        ASSERT_TRUE(root.Section_FindSection(MOS_StringTemp(u"poke"), poke, 0));
        Poke data;
        data.Data_ReadDurations(poke);
        EXPECT_FLOAT_EQ(data.m_Durations[Poke::DURATION_AIM], c.aim);
        EXPECT_FLOAT_EQ(data.m_Durations[Poke::DURATION_FLIGHT], c.flight);
        EXPECT_FLOAT_EQ(data.m_Durations[Poke::DURATION_HOVER], c.hover);
        EXPECT_FLOAT_EQ(data.m_Durations[Poke::DURATION_TOTAL], c.total);
        EXPECT_FLOAT_EQ(data.m_Durations[Poke::DURATION_REORDER], 1.0f);
        EXPECT_FLOAT_EQ(data.m_Durations[Poke::DURATION_SHRINK], 0.3f);
    }
}

TEST_F(PokeFolder, DescriptionSizeAndPicture)
{
    const std::string picture = SoundWorldPng(90, 60);
    // A size of 0 is computed from the picture, 90 * 2 / 3 = 60 and 60 * 2 / 3 = 40, whereas a
    // missing size key leaves 1.0 for that axis alone. In the flags, bit 0 appears once a poke
    // description was read, bit 1 is on unless billboard is 0, and bit 2 follows the key "3d".
    // That gives 0x3 for a plain description, 0x2 without one and 0x5 for the binary one.
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int32_t result;
        float sizeX, sizeY;
        uint32_t flags; // bits 0 to 2
        int32_t width;  // of the picture read
    } cases[] = {
        {"zero size: two thirds of the picture",
         {{"p.des", "[poke]\n{\nimage = \"pic.png\"\nsizeX = 0\nsizeY = 0\n}\n"}, {"pic.png", picture}},
         0, 60.0f, 40.0f, 0x3, 90},
        {"no size keys", {{"p.des", "[poke]\n{\nimage = \"pic.png\"\n}\n"}, {"pic.png", picture}}, 0, 1.0f, 1.0f, 0x3, 90},
        {"no description: the first file that reads", {{"a.ogg", "x"}, {"pic.png", picture}}, 0, 1.0f, 1.0f, 0x2, 90},
        {"flags and a description after one of another kind",
         {{"a.des", "[sound]\n{\n}\n"}, {"b.DES", "[other]\n{\n}\n"}, {"b.DES~", PokeTestFlagsBinary()},
          {"pic.png", picture}},
         0, 2.0f, 1.0f, 0x5, 90},
        {"a description without picture still loads", {{"p.des", "[poke]\n{\nmodel = \"ball\"\n}\n"}}, 0, 1.0f, 1.0f,
         0x3, 0},
        {"no description and no picture", {{"a.ogg", "x"}}, 2, 1.0f, 1.0f, 0x2, 0},
        {"a named picture that does not read", {{"p.des", "[poke]\n{\nimage = \"gone.png\"\n}\n"}, {"pic.png", picture}},
         2, 1.0f, 1.0f, 0x3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Poke data;
        ASSERT_EQ(Step0(data, c.files), c.result);
        // After a failed step only the result counts; the size, flag and width columns of those
        // rows are not compared.
        if (c.result != 0) continue;
        EXPECT_FLOAT_EQ(data.m_Size[0], c.sizeX);
        EXPECT_FLOAT_EQ(data.m_Size[1], c.sizeY);
        EXPECT_EQ(data.m_Flags & 0x7u, c.flags);
        EXPECT_EQ(data.m_Picture.Bitmap_GetWidth(), c.width);
    }
}

TEST_F(PokeFolder, DescriptionItems)
{
    Poke data;
    // Step 0 alone has to fill all of these members, so they are checked without running step 1 or
    // having a render device.
    ASSERT_EQ(Step0(data, {{"p.des", "[poke]\n{\ngroup = \"pokes\"\nsound = \"s.ogg\"\nblocking = 2\nvolume = 0.25\n"
                                      "image = \"pic.png\"\nmodel = \"ball\"\nsourceSlot = \"hand\"\n"
                                      "targetSlot = \"head\"\n}\n"},
                           {"pic.png", SoundWorldPng(3, 3)}}),
              0);
    EXPECT_EQ(SoundWorldUtf8(data.m_Group), "pokes");
    EXPECT_EQ(SoundWorldUtf8(data.m_SoundFile), "s.ogg");
    EXPECT_FLOAT_EQ(data.m_Blocking, 2.0f);
    EXPECT_FLOAT_EQ(data.m_Volume, 0.25f);
    EXPECT_EQ(SoundWorldUtf8(data.m_ModelName), "ball");
    EXPECT_EQ(SoundWorldUtf8(data.m_SourceSlot), "hand");
    EXPECT_EQ(SoundWorldUtf8(data.m_TargetSlot), "head");
    EXPECT_EQ(data.m_Texture.Get(), nullptr); // with a model the texture waits for its first use
}

// Picture names that leave the poke's folder count as missing and are never opened.
TEST_F(PokeFolder, PictureNamesOutsideTheFolderFail)
{
    // A readable picture is placed beside the poke's folder, so for the two names that climb out
    // of it a result of 2 cannot simply mean that the file was absent.
    SoundWorldWrite(m_Folder.parent_path() / "tarvo_poke_outside.png", SoundWorldPng(2, 2));
    // DES text has its own escape, so four backslashes in the source are two in the description
    // and one in the name that is finally read.
    for (const char* name : {"..\\\\tarvo_poke_outside.png", "../tarvo_poke_outside.png", "C:\\\\x.png", "/etc/x.png"})
    {
        SCOPED_TRACE(name);
        Poke data;
        EXPECT_EQ(Step0(data, {{"p.des", std::string("[poke]\n{\nimage = \"") + name + "\"\n}\n"},
                               {"pic.png", SoundWorldPng(3, 3)}}),
                  2);
        EXPECT_TRUE(m_Log.Has("file name outside the asset's folder: "));
    }
    // TearDown removes only the poke's own folder, so this file next to it has to be deleted here.
    std::error_code ignored;
    fs::remove(m_Folder.parent_path() / "tarvo_poke_outside.png", ignored);
}

TEST(PokeAsset, AnswersBeforeItsData)
{
    // Until load data is set, the asset must answer size 0 and an empty model name instead of
    // reaching into data it does not have. Afterwards the same getters answer from the object
    // handed over.
    SGA_Poke poke;
    EXPECT_EQ(poke.Poke_GetSize().x, 0.0f);
    EXPECT_EQ(poke.Poke_GetSize().y, 0.0f);
    EXPECT_TRUE(poke.Poke_GetModelName().StringMemory_IsEmpty());
    EXPECT_EQ(poke.Asset_GetKind(), SGA_Asset::KIND_POKE);
    auto* data = static_cast<Poke*>(poke.Asset_CreateLoadData());
    EXPECT_EQ(data->LoadData_GetStepCount(), 2);
    // Step 0 may run on a worker thread and step 1 may not, so work moved between the two steps
    // changes the thread it runs on.
    EXPECT_TRUE(data->LoadData_IsStepThreaded(0));
    EXPECT_FALSE(data->LoadData_IsStepThreaded(1));
    data->m_ModelName = Text("ball");
    data->m_Size[0] = 3.0f;
    poke.Asset_SetLoadData(data);
    EXPECT_EQ(SoundWorldUtf8(poke.Poke_GetModelName()), "ball");
    EXPECT_EQ(poke.Poke_GetSize().x, 3.0f);
}

// The picture's texture on the render device.
class PokeTexture : public render_test::DeviceTest
{
};

TEST_F(PokeTexture, MadeOnceWithItsFlagWord)
{
    Create();
    Poke data;
    EXPECT_EQ(data.Data_GetTexture(), nullptr); // no picture
    // The first call without a picture must not settle the answer for good: once the bitmap has a
    // size, the next call makes the texture, and later calls return that same pointer.
    data.m_Picture.Bitmap_ReconstructToSize(PIG_Point{6, 4});
    DRE_Texture* texture = data.Data_GetTexture();
    ASSERT_NE(texture, nullptr);
    // Only the low 20 bits are compared; whatever the texture keeps above them is left open.
    EXPECT_EQ(texture->m_Flags & 0xFFFFFu, 0x80739u | DRE_Texture::FLAG_LOADED);
    EXPECT_EQ(texture->Texture_GetChainCount(), 1);
    EXPECT_EQ(data.Data_GetTexture(), texture);
    EXPECT_TRUE(data.LoadData_Finish());
}

// Pokes from the loopback host through the whole pipeline, with their sound on the dummy driver
// and their model visual.
class PokeRequests : public SoundAssetWorld
{
};

TEST_F(PokeRequests, SoundAndModel)
{
    const std::string picture = SoundWorldPng(9, 6);
    const std::string described = "[poke]\n{\nimage = \"p.png\"\nsound = \"s.ogg\"\nduration = 5\n}\n";
    // The way a sound fails decides the outcome. A missing file or a name outside the folder
    // leaves a loaded poke without a sample, but a file that is present and does not decode makes
    // the whole poke corrupted, as does a model that fails.
    const struct
    {
        const char* name;
        std::vector<RarEntry> entries;
        int32_t state;
        bool sample;
    } cases[] = {
        {"described sound", {{"p.des", described}, {"p.png", picture}, {"s.ogg", SoundWorldOgg()}},
         SGA_Asset::ASSET_STATE::loaded, true},
        {"no description: the first .ogg or .mp3", {{"p.png", picture}, {"t.mp3", SoundWorldMp3()}},
         SGA_Asset::ASSET_STATE::loaded, true},
        {"no sound file", {{"p.png", picture}}, SGA_Asset::ASSET_STATE::loaded, false},
        {"a sound that does not decode", {{"p.des", described}, {"p.png", picture}, {"s.ogg", "garbage"}},
         SGA_Asset::ASSET_STATE::corrupted, false},
        {"a sound name with a drive",
         {{"p.des", "[poke]\n{\nimage = \"p.png\"\nsound = \"C:\\\\x.ogg\"\n}\n"}, {"p.png", picture}},
         SGA_Asset::ASSET_STATE::loaded, false},
        {"a model that is corrupted",
         {{"p.des", "[poke]\n{\nimage = \"p.png\"\nmodel = \"broken\"\n}\n"}, {"p.png", picture}},
         SGA_Asset::ASSET_STATE::corrupted, false},
    };
    // Both spellings of the visual's address answer with rubbish, so the model fails whether or
    // not the request carries the .rar ending.
    m_Server.serveFile("/visual/broken", "not a visual");
    m_Server.serveFile("/visual/broken.rar", "not a visual");
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new archive name per row makes each request a new asset, not one already settled by an
        // earlier row.
        const std::string file = "k" + std::to_string(index++) + ".rar";
        ServeRar("/poke/" + file, c.entries);
        SGA_Poke* poke = RequestKind<SGA_Poke>(u"SGA_Poke", file);
        ASSERT_NE(poke, nullptr);
        ASSERT_EQ(Settle(poke), c.state);
        if (c.state != SGA_Asset::ASSET_STATE::loaded) continue;
        Poke* data = poke->Poke_GetData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_Picture.Bitmap_GetWidth(), 9);
        auto* sample = static_cast<SGB_Sample*>(data->m_Sample.SampleHolder_Get());
        ASSERT_EQ(sample != nullptr, c.sample);
        if (!sample) continue;
        // The sample is named after the poke's local file, not after the sound file inside the
        // archive.
        EXPECT_EQ(SoundWorldUtf8(sample->Node_GetName()),
                  SoundWorldUtf8(poke->m_RemoteFile.localFile.FileName_GetFullName()));
        EXPECT_NE(data->m_Flags & Poke::FLAG_SOUND_LOADED, 0u);
        sample->Sample_Play(-1, -1.0f);
        EXPECT_EQ(sample->Sample_GetSample()->Sample_GetState(), APP_Sample::STATE_PLAYING);
    }
    EXPECT_TRUE(m_Log.Has("file name outside the asset's folder: C:\\x.ogg"));

    // The model was asked for as a visual with flags 0 and priority 2.
    DAB_Node* visuals = List(SGA_Asset::KIND_VISUAL);
    // Only the last row names a model, so exactly one visual may have been requested over the
    // whole table.
    ASSERT_EQ(visuals->Node_GetNumOfChildren(), 1);
    auto* model = static_cast<SGA_Asset*>(visuals->Node_GetChildAt(0));
    ASSERT_TRUE(RTTI_IsKindOf(model, SGA_Visual::GetStaticClass()));
    EXPECT_EQ(SoundWorldUtf8(model->m_RequestedName), "broken");
    EXPECT_EQ(model->m_RequestFlags, 0u);
    EXPECT_EQ(model->m_RemoteFile.priority, 2);
}
