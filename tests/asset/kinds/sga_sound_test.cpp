/*
 * Follows sounds from a served file or archive to a sample node that can be played. Most cases
 * request an SGA_Sound by file name, wait until it settles and then compare the sample's name,
 * group, blocking interval and volume. The last two tests call the load steps themselves on local
 * files: step 0 chooses the file and its settings, and step 1 makes the sample and is called again
 * until its load is answered.
 */
#include "asset/kinds/sga_sound.h"

#include "asset/kinds/sga_sound_world.h"

#include <gtest/gtest.h>

namespace
{
using Text = MOS_StringT<24, 1>;
namespace fs = std::filesystem;
} // namespace

// Adds nothing to the shared world; it gives these tests a suite name of their own.
class SoundAssets : public SoundAssetWorld
{
};

TEST_F(SoundAssets, SingleOggFromTheHostPlaysAndStopsWithItsData)
{
    m_Server.serveFile("/sound/x.ogg", SoundWorldOgg());
    SGA_Sound* sound = RequestKind<SGA_Sound>(u"SGA_Sound", "x.ogg");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Sound_GetSample(), nullptr); // not loaded yet
    ASSERT_EQ(Settle(sound), SGA_Asset::ASSET_STATE::loaded);

    // Named by the main file's full name, grouped under it, blocking 0.1 s, full volume.
    const Text mainFile = sound->m_RemoteFile.localFile.FileName_GetFullName();
    // An empty name would make the search by name below meaningless.
    ASSERT_FALSE(mainFile.StringMemory_IsEmpty());
    SGB_Sample* sample = SampleNamed(mainFile);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sound->Sound_GetSample(), sample);
    EXPECT_EQ(sample->Node_GetParent(), m_Samples);
    EXPECT_EQ(SoundWorldUtf8(sample->Sample_GetGroup()), SoundWorldUtf8(mainFile));
    EXPECT_FLOAT_EQ(sample->Sample_GetInterval(), 0.1f);
    // Holds a reference of its own, so the state can still be read after the sound's data has let
    // go of the sample.
    RTTI_Reference<APP_Sample> playing(sample->Sample_GetSample());
    ASSERT_NE(playing.Get(), nullptr);
    EXPECT_FLOAT_EQ(playing->Sample_GetVolume(), 1.0f);
    EXPECT_EQ(playing->Sample_GetState(), APP_Sample::STATE_READY);

    // It plays on the dummy driver; destroying the data stops it and deletes the sample's node.
    sample->Sample_Play(-1, -1.0f);
    EXPECT_EQ(playing->Sample_GetState(), APP_Sample::STATE_PLAYING);
    // Dropping the data is the only stop in this test; Sample_Stop or the like is not called.
    sound->Asset_SetLoadData(nullptr);
    EXPECT_NE(playing->Sample_GetState(), APP_Sample::STATE_PLAYING);
    // The node is looked for after the collection, which completes the deletion; the count of
    // children below then has to be 0 again.
    m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(SampleNamed(mainFile), nullptr);
    EXPECT_EQ(m_Samples->Node_GetNumOfChildren(), 0);
}

TEST_F(SoundAssets, ArchivesFromTheHost)
{
    // A valid description that has a section, but not "sound", so the search has to move on to the
    // next one.
    const std::string noSection = "[poke]\n{\nsound = \"a.ogg\"\n}\n";
    // A description without a "sound" section is skipped, and extensions match in any case, as
    // "b.DES" and "c.MP3" show. Once a file is described there is no falling back: with
    // "missing.ogg" the sound is corrupted although "d.ogg" lies beside it. `group` is null where
    // the main file's name is expected, and `logged` is null where no particular line is.
    const struct
    {
        const char* name;
        std::vector<RarEntry> entries;
        int32_t state;
        const char* group; // of a loaded sound
        float blocking;
        float volume;
        const char* logged;
    } cases[] = {
        {"a description with its section after one without",
         {{"a.des", noSection},
          {"b.DES", "[sound]\n{\nsound = \"b.mp3\"\ngroup = \"g\"\nblocking = 2\nvolume = 0.5\n}\n"},
          {"a.ogg", SoundWorldOgg()},
          {"b.mp3", SoundWorldMp3()}},
         SGA_Asset::ASSET_STATE::loaded, "g", 2.0f, 0.5f, nullptr},
        {"no description: the first .ogg or .mp3", {{"c.txt", "x"}, {"c.MP3", SoundWorldMp3()}},
         SGA_Asset::ASSET_STATE::loaded, nullptr, 0.1f, 1.0f, nullptr},
        {"a described file that is missing",
         {{"d.des", "[sound]\n{\nsound = \"missing.ogg\"\n}\n"}, {"d.ogg", SoundWorldOgg()}},
         SGA_Asset::ASSET_STATE::corrupted, nullptr, 0, 0, nullptr},
        {"no sound file", {{"e.des", noSection}, {"e.wav.txt", "x"}}, SGA_Asset::ASSET_STATE::corrupted, nullptr, 0,
         0, nullptr},
        {"a sound file that does not decode", {{"f.ogg", "OggS but not really"}}, SGA_Asset::ASSET_STATE::corrupted,
         nullptr, 0, 0, nullptr},
        {"a drive name", {{"g.des", "[sound]\n{\nsound = \"C:\\\\x.ogg\"\n}\n"}, {"g.ogg", SoundWorldOgg()}},
         SGA_Asset::ASSET_STATE::corrupted, nullptr, 0, 0, "file name outside the asset's folder: C:\\x.ogg"},
        {"a name that climbs out", {{"h.des", "[sound]\n{\nsound = \"../h.ogg\"\n}\n"}, {"h.ogg", SoundWorldOgg()}},
         SGA_Asset::ASSET_STATE::corrupted, nullptr, 0, 0, "file name outside the asset's folder: ../h.ogg"},
    };
    // Gives each row its own archive name, s0.rar, s1.rar and so on, so no row asks for a file
    // that an earlier one has requested.
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = "s" + std::to_string(index++) + ".rar";
        ServeRar("/sound/" + file, c.entries);
        SGA_Sound* sound = RequestKind<SGA_Sound>(u"SGA_Sound", file);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(Settle(sound), c.state);
        if (c.logged)
        {
            EXPECT_TRUE(m_Log.Has(c.logged));
        }
        // A sound that failed has no sample to compare.
        if (c.state != SGA_Asset::ASSET_STATE::loaded) continue;
        auto* sample = static_cast<SGB_Sample*>(sound->Sound_GetSample());
        ASSERT_NE(sample, nullptr);
        const std::string mainFile = SoundWorldUtf8(sound->m_RemoteFile.localFile.FileName_GetFullName());
        // The node carries the name of the archive, not that of the sound file inside it.
        EXPECT_EQ(SoundWorldUtf8(sample->Node_GetName()), mainFile);
        // Without "group" in a description the group is the main file's name too.
        EXPECT_EQ(SoundWorldUtf8(sample->Sample_GetGroup()), c.group ? c.group : mainFile);
        EXPECT_FLOAT_EQ(sample->Sample_GetInterval(), c.blocking);
        EXPECT_FLOAT_EQ(sample->Sample_GetSample()->Sample_GetVolume(), c.volume);
        EXPECT_EQ(sample->Sample_GetSample()->Sample_GetState(), APP_Sample::STATE_READY);
    }
}

// The steps called one by one on local files: step 1 waits for the sample's load and answers it.
TEST_F(SoundAssets, StepOneWaitsForTheSampleAndAnswersItsLoad)
{
    const fs::path folder = m_Folder / "local";
    SoundWorldWrite(folder / "good.ogg", SoundWorldOgg());
    SoundWorldWrite(folder / "bad.ogg", "not a sound at all");
    // 0 ends the load well and 2 ends it as failed. The broken file passes step 0 like the good
    // one, because its content is looked at only when the sample loads.
    for (const auto& [file, answer] : {std::pair{"good.ogg", 0}, std::pair{"bad.ogg", 2}})
    {
        SCOPED_TRACE(file);
        SGA_AssetFiles files = SoundWorldFiles(folder, {file});
        SGA_Sound::Data data;
        ASSERT_EQ(data.LoadData_Load(0, files), 0);
        EXPECT_EQ(SoundWorldUtf8(data.m_Group), SoundWorldUtf8(files.m_MainFile.FileName_GetFullName()));
        // 3 means that the step has to be called again: the sample exists now, but its load has
        // not been answered.
        ASSERT_EQ(data.LoadData_Load(1, files), 3);
        ASSERT_NE(data.m_Sample.SampleHolder_Get(), nullptr);
        EXPECT_EQ(data.LoadData_Load(1, files), 3); // nothing arrived yet: no second sample either
        // The handler has no event left once the sample's answer has arrived. Asking step 1 before
        // that would just give 3 again.
        ASSERT_TRUE(Frames([&] { return data.m_SampleHandler.Handler_GetEventCount() == 0; }));
        EXPECT_EQ(data.LoadData_Load(1, files), answer);
    }
}

// Without the application's sound samples no sample can be made and the sound fails.
TEST_F(SoundAssets, WithoutTheSoundNodeNothingIsMade)
{
    const fs::path folder = m_Folder / "quiet";
    SoundWorldWrite(folder / "x.ogg", SoundWorldOgg());
    // The call returns the node that was set before, which has to be put back at the end for
    // whatever uses it afterwards.
    SGA_SoundSamples* samples = SGA_SetSoundSamples(nullptr);
    SGA_AssetFiles files = SoundWorldFiles(folder, {"x.ogg"});
    SGA_Sound::Data data;
    // Choosing the file needs no sound node, so the failure appears in step 1. These checks are
    // EXPECT and not ASSERT, because an early return would skip putting the node back.
    EXPECT_EQ(data.LoadData_Load(0, files), 0);
    EXPECT_EQ(data.LoadData_Load(1, files), 2);
    SGA_SetSoundSamples(samples);
    EXPECT_EQ(m_Samples->Node_GetNumOfChildren(), 0);
}
