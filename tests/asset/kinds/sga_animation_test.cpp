/*
 * Loads animation files through the real data job and checks which entries, pair slots, flags and
 * description values the asset ends up with. Most tests put a file or a RAR archive into a cache
 * folder, run the job on an SGA_Animation and read the result from the asset's data. Another test
 * calls the static suffix functions directly, because the pair index they compute decides which
 * table slot a partner's animation gets. The last fixture takes the longer path: the asset
 * controller requests an archive, a loopback host serves it, and a hand-driven frame loop runs the
 * loader until the asset settles.
 */
#include "asset/kinds/sga_animation.h"

#include "asset/asset_data_job.h"
#include "asset/asset_test_world.h"
#include "asset/sga_asset_data_loader.h"
#include "base/os_string_conversion.h"
#include "platform/mos_file_threaded.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "support/asset_host_stand_in.h"
#include "support/net_test_servers.h"
#include "support/rar_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace
{
using Gender = SGA_Animation::ANIM_GENDER;
using Part = SGA_Animation::PAIR_PART;
using Mirror = SGA_Animation::PAIR_MIRROR;

// A DES animation with one track per bone name.
std::string AnimDesText(const std::vector<std::string>& bones)
{
    // The sections are numbered, so two bones with the same name still get sections of their own.
    // Each has a key at time 0 and one at time 1. {"follow", "arm"} gives [B0] and [B1], which
    // load as two tracks.
    std::string text = "[Animation]\n{\n";
    for (size_t i = 0; i < bones.size(); ++i)
        text += "[B" + std::to_string(i) + "]\n{\nN = \"" + bones[i] +
                "\"\n[SV0]\n{\nT = 0.0\nP = 0.0,0.0,0.0\n}\n[SV1]\n{\nT = 1.0\nP = 1.0,0.0,0.0\n}\n}\n";
    return text + "}\n";
}

// Binary mode keeps the bytes as they are on disk, without line end conversion. A file that cannot
// be opened gives an empty string.
std::string AnimReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AnimWrite(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is therefore complete before a caller starts to load it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

// Animation assets loaded by the real data job on a data loader, from files in a cache folder.
class AnimationLoading : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        // The selection tests compare this class's "[WARN]" lines word for word, so its log switch
        // is set for the whole fixture.
        m_Switches.m_Values["-SGA_Animation"] = "w";
        m_Cache = m_Folder / "cache" / "animation";
        // Creates both folder levels. AnimWrite only opens a file and would write nothing if the
        // folder did not exist.
        fs::create_directories(m_Cache);
    }

    // The bytes of a binary animation from the real writer. Its baked form reads back only without
    // tracks: the binary reader takes the track form.
    std::string Binary()
    {
        // The animation stays as constructed, without tracks, which is why the tests expect 0
        // tracks from every file made of these bytes.
        KIN_Tree_DataByIndex animation;
        const fs::path out = m_Folder / "source.bob";
        // An EXPECT, since a fatal ASSERT can only be used in a function that returns void. After
        // a failure the test goes on with whatever the file holds.
        EXPECT_TRUE(animation.Animation_SaveBinary(out.u16string()));
        return AnimReadAll(out);
    }

    // Loads the asset from the cached file (a ".rar" is unpacked); the data job's result.
    int32_t Load(SGA_Animation& asset, const std::string& file)
    {
        // These fields are filled by hand because no loader request has done it. The plain file
        // name also matters later: the selection warnings print it in parentheses.
        asset.m_FileName = MOS_StringTemp(OS_ToTemp(fs::path(file).u16string()));
        // The comparison is case-sensitive: only a lower-case ".rar" is unpacked, and another
        // extension is loaded as a single animation file.
        asset.m_Compression = fs::path(file).extension() == ".rar" ? SGA_Asset::ASSET_COMPRESSION::RAR
                                                                   : SGA_Asset::ASSET_COMPRESSION::NONE;
        asset.m_RemoteFile.localFile = MOS_MakeFileName(OS_ToTemp((m_Cache / file).u16string()));
        return m_Jobs.Run(asset, m_Clock, 30);
    }
    // Writes the entries as an archive and loads it, so the file name has to end in ".rar". The
    // tests rely on the entry order: animations that load keep it in m_Animations.
    int32_t LoadRar(SGA_Animation& asset, const std::string& file, const std::vector<RarEntry>& entries)
    {
        const std::vector<uint8_t> bytes = RarArchive(entries);
        AnimWrite(m_Cache / file, std::string(bytes.begin(), bytes.end()));
        return Load(asset, file);
    }

    // Gives the names in loading order, or an empty list when the asset has no data.
    static std::vector<std::string> EntryNames(const SGA_Animation& asset)
    {
        std::vector<std::string> names;
        if (const SGA_Animation::Data* data = asset.Animation_GetData())
            for (const auto& entry : data->m_Animations) names.push_back(Narrow(entry->name));
        return names;
    }
    // Keeps only the lines of the pair selection, so that anything else logged during a load
    // cannot disturb an exact comparison.
    std::vector<std::string> WarnLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Log.m_Lines)
            if (line.find("SGA_Animation::Animation_GetPairAnimation") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    fs::path m_Cache;
    // Has to stay above m_Jobs, which is built from it: members are constructed in the order of
    // their declaration and destroyed in reverse.
    SGA_AssetDataLoader m_Loader{MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f};
    AssetDataJobRunner m_Jobs{m_Loader};
};

// Loads each extension on its own, with upper-case spellings among them, and checks what is
// derived from the file name: the entry name, the pair index and the skeleton modification.
TEST_F(AnimationLoading, OneFileOfEachKind)
{
    const std::string binary = Binary();
    const std::string des = AnimDesText({"arm"});
    const struct
    {
        const char* file;
        // Refers to one of the two strings above instead of copying it, so both must outlive the
        // table.
        const std::string& bytes;
        size_t tracks;
        // The position of the name's suffix among the sixteen pair suffixes, or -1 without one.
        // "-ampm-am" is 7 and a trailing "-m" adds 8, so "run-AMPM-AM-m" gives 15.
        int32_t pairIndex;
        // Compared with the animation's m_Name. A "-ma" or "-fa" tag decides before the pair
        // suffix: "sit-ma-afpf-pf" becomes male although its suffix names a female part. With both
        // tags, as in "sit-ma-fa-x", the result is female.
        const char* modification;
    } cases[] = {
        {"walk.bob", binary, 0, -1, ""}, // the binary form: the DES reader would refuse it
        {"walk.BAB", binary, 0, -1, ""},
        {"walk.boa", des, 1, -1, ""},
        {"walk.BAH", des, 1, -1, ""}, // a DES text: the binary reader would refuse it
        {"x-afpf-pf.bob", binary, 0, 0, "avatar-transformer-female-000"},
        {"run-AMPM-AM-m.bah", des, 1, 15, "avatar-transformer-male-000"},
        {"sit-ma-x.boa", des, 1, -1, "avatar-transformer-male-000"},
        {"sit-ma-fa-x.boa", des, 1, -1, "avatar-transformer-female-000"},
        {"sit-MA-ampm-pm.boa", des, 1, 3, "avatar-transformer-male-000"},
        {"sit-ma-afpf-pf.boa", des, 1, 0, "avatar-transformer-male-000"}, // the name's own tag first
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        AnimWrite(m_Cache / c.file, c.bytes);
        SGA_Animation asset;
        // Stops the whole test on a failure, because the checks below read through the data
        // pointer.
        ASSERT_EQ(Load(asset, c.file), SGA_AssetDataLoader::ADR_LOADED);
        const SGA_Animation::Data* data = asset.Animation_GetData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->m_Animations.size(), 1u);
        EXPECT_EQ(Narrow(data->m_Animations[0]->name), fs::path(c.file).stem().string());
        // The index is stored even for a lone file. It is the pair flag, checked below, that tells
        // whether the asset works as a pair.
        EXPECT_EQ(data->m_Animations[0]->pairIndex, c.pairIndex);
        KIN_Tree_DataByIndex* animation = asset.Animation_GetAnimation(0);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->m_Tracks.size(), c.tracks);
        EXPECT_EQ(Narrow(animation->m_Name), c.modification);
        // A single animation is never a pair animation and has no pair table.
        EXPECT_EQ(asset.Animation_GetFlags() & SGA_Animation::FLAG_PAIR_ANIMATION, 0u);
        EXPECT_TRUE(data->m_PairTable.empty());
        // Index 0 is the only valid one here. One past the end and a negative index both give null
        // instead of reading outside the list.
        EXPECT_EQ(asset.Animation_GetAnimation(1), nullptr);
        EXPECT_EQ(asset.Animation_GetAnimation(-1), nullptr);
    }
}

TEST_F(AnimationLoading, FilesThatDoNotLoadAreDropped)
{
    // Only a description and a picture: nothing to play.
    SGA_Animation none;
    // Neither entry becomes an animation, and an archive that yields none counts as corrupted and
    // leaves the asset without data.
    EXPECT_EQ(LoadRar(none, "none.rar", {{"a.des", "[animation]\n{\nspeedmin = 2\n}\n"}, {"b.png", "png"}}),
              SGA_AssetDataLoader::ADR_CORRUPTED);
    EXPECT_EQ(none.Animation_GetData(), nullptr);

    // A broken binary, a DES text without its section and an unknown kind go; the others load.
    const std::string binary = Binary();
    SGA_Animation some;
    // The second entry lacks its last three bytes. Of the five entries the first and the last
    // load, which is enough for the asset to count as a pair animation.
    ASSERT_EQ(LoadRar(some, "some.rar",
                      {{"a-afpf-pf.bob", binary},
                       {"b-afpf-af.bob", binary.substr(0, binary.size() - 3)},
                       {"c-ampf-pf.bah", "[Other]\n{\nx = 1\n}\n"},
                       {"d-ampf-am.txt", "text"},
                       {"e-ampm-pm.boa", AnimDesText({"leg"})}}),
              SGA_AssetDataLoader::ADR_LOADED);
    EXPECT_EQ(EntryNames(some), (std::vector<std::string>{"a-afpf-pf", "e-ampm-pm"}));
    EXPECT_NE(some.Animation_GetFlags() & SGA_Animation::FLAG_PAIR_ANIMATION, 0u);

    // The asset's state without data.
    SGA_Animation unloaded;
    EXPECT_EQ(unloaded.Animation_GetAnimation(0), nullptr);
    EXPECT_EQ(unloaded.Animation_GetFlags(), 0u);
    // -1 stands for no blending time, the same value a loaded asset reports when its description
    // does not set one.
    EXPECT_EQ(unloaded.Animation_GetBlendingTime(), -1.0f);
    EXPECT_EQ(unloaded.Animation_FindPairAnimation(Gender::female, Gender::female, Part::passive,
                                                   Mirror::not_mirrored),
              nullptr);
    EXPECT_EQ(unloaded.Asset_GetKind(), SGA_Asset::KIND_ANIMATION);
}

// Covers the way from entry names to table slots and from a selection back to an entry. Two
// entries share the suffix "-afpf-af", and one has no suffix at all.
TEST_F(AnimationLoading, PairArchiveGivesEachPartnerItsVariant)
{
    const std::string binary = Binary();
    SGA_Animation pair;
    ASSERT_EQ(LoadRar(pair, "hug.rar",
                      {{"hug-ampf-am.bob", binary},
                       {"hug-ampf-pf.boa", AnimDesText({"hip"})},
                       {"hug-ampf-am-m.bob", binary},
                       {"first-afpf-af.boa", AnimDesText({"a"})},
                       {"second-afpf-af.boa", AnimDesText({"b"})},
                       {"plain.boa", AnimDesText({"c"})}}),
              SGA_AssetDataLoader::ADR_LOADED);
    const SGA_Animation::Data* data = pair.Animation_GetData();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->m_Flags & SGA_Animation::FLAG_PAIR_ANIMATION, 0u);
    ASSERT_EQ(data->m_PairTable.size(), 16u);
    std::vector<std::string> slots;
    // A slot without an animation holds a null pointer, so each one is tested before its name is
    // read.
    for (const SGA_Animation::Data::Entry* entry : data->m_PairTable)
        slots.push_back(entry ? Narrow(entry->name) : "");
    // The position in this list is the pair index: "-ampf-pf" is 1, "-ampf-am" is 5 and its
    // mirrored form 13. Both "-afpf-af" entries claim slot 4, and the later one in the archive
    // keeps it.
    EXPECT_EQ(slots, (std::vector<std::string>{"", "hug-ampf-pf", "", "", "second-afpf-af", "hug-ampf-am", "",
                                               "", "", "", "", "", "", "hug-ampf-am-m", "", ""}));
    // All six stay in the list, including the one that lost slot 4. The table only points at
    // entries and does not decide which of them are kept.
    ASSERT_EQ(data->m_Animations.size(), 6u);
    EXPECT_EQ(data->m_Animations[5]->pairIndex, -1); // outside the table

    // A male active and a female passive partner, not mirrored, then mirrored.
    EXPECT_EQ(
        pair.Animation_GetPairAnimation(Gender::male, Gender::female, Part::active, Mirror::not_mirrored, 1),
        pair.Animation_GetAnimation(0));
    // Male active, female passive and the passive part give slot 1, which holds the archive's
    // second entry.
    EXPECT_EQ(
        pair.Animation_GetPairAnimation(Gender::male, Gender::female, Part::passive, Mirror::not_mirrored, 1),
        pair.Animation_GetAnimation(1));
    // The mirrored form of slot 5 is 5 + 8 = 13, filled by the third entry.
    EXPECT_EQ(
        pair.Animation_GetPairAnimation(Gender::male, Gender::female, Part::active, Mirror::mirrored, 1),
        pair.Animation_GetAnimation(2));
    // All three selections hit their slot directly. Warnings were requested with the last
    // argument, so a fallback would have left lines here.
    EXPECT_TRUE(WarnLines().empty());
}

// Checks the defaults, the values a ".des" file can set, and how its skeleton modifiers replace
// the names derived from the file names.
TEST_F(AnimationLoading, Description)
{
    const std::string des = AnimDesText({"arm"});
    // The name "x-afpm-af" leads to by itself: the active partner is female and the active part is
    // the one animated.
    const char* female = "avatar-transformer-female-000";
    const struct
    {
        const char* what;
        const char* description; // null: no ".des" file
        bool pair;               // the asset holds "x-afpm-af" and "x-afpm-pm", else "x-afpm-af" alone
        uint32_t flags;          // without the pair bit
        float speedMin, speedMax, poseOffset, blendingTime;
        // "skeletonmodifier" applies to every entry and beats the gendered keys. Otherwise, in a
        // pair, "_f" and "_m" go by the gender of each entry's part. A single animation takes the
        // gendered keys only when both hold the same text, as with "k"; when they differ, as with
        // "m" and "f", it keeps the name from its file.
        std::vector<std::string> modifications; // by entry
    } cases[] = {
        {"no description", nullptr, false, 0, 1.0f, 1.0f, 0.0f, -1.0f, {female}},
        {"no section", "[other]\n{\nspeedmin = 2\n}\n", false, 0, 1.0f, 1.0f, 0.0f, -1.0f, {female}},
        {"values",
         "[animation]\n{\nspeedmin = 2\nspeedmax = 3.5\nposeoffset = 0.25\nglobalorigin = 1\n}\n",
         false,
         SGA_Animation::FLAG_GLOBAL_ORIGIN,
         2.0f,
         3.5f,
         0.25f,
         -1.0f,
         {female}},
        {"blending time",
         "[animation]\n{\nblendingtime = 0.5\nglobalorigin = 0\n}\n",
         false,
         0,
         1.0f,
         1.0f,
         0.0f,
         0.5f,
         {female}},
        {"one modifier for all",
         "[animation]\n{\nskeletonmodifier = \"s\"\nskeletonmodifier_m = \"m\"\n}\n",
         true,
         0,
         1.0f,
         1.0f,
         0.0f,
         -1.0f,
         {"s", "s"}},
        {"female parts only",
         "[animation]\n{\nskeletonmodifier_f = \"f\"\n}\n",
         true,
         0,
         1.0f,
         1.0f,
         0.0f,
         -1.0f,
         {"f", ""}},
        {"by part gender",
         "[animation]\n{\nskeletonmodifier_m = \"m\"\nskeletonmodifier_f = \"f\"\n}\n",
         true,
         0,
         1.0f,
         1.0f,
         0.0f,
         -1.0f,
         {"f", "m"}},
        {"a single animation keeps its name",
         "[animation]\n{\nskeletonmodifier_m = \"m\"\nskeletonmodifier_f = \"f\"\n}\n",
         false,
         0,
         1.0f,
         1.0f,
         0.0f,
         -1.0f,
         {female}},
        {"both the same",
         "[animation]\n{\nskeletonmodifier_m = \"k\"\nskeletonmodifier_f = \"k\"\n}\n",
         false,
         0,
         1.0f,
         1.0f,
         0.0f,
         -1.0f,
         {"k"}},
    };
    // Gives each case its own archive, d0.rar, d1.rar and so on, so that no case can load the file
    // of an earlier one.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The description goes in last, so its values have to reach animations that stand before
        // it in the archive.
        std::vector<RarEntry> entries = {{"x-afpm-af.boa", des}};
        if (c.pair) entries.push_back({"x-afpm-pm.boa", des});
        if (c.description) entries.push_back({"anim.des", c.description});
        SGA_Animation asset;
        ASSERT_EQ(LoadRar(asset, "d" + std::to_string(n++) + ".rar", entries),
                  SGA_AssetDataLoader::ADR_LOADED);
        const SGA_Animation::Data* data = asset.Animation_GetData();
        ASSERT_NE(data, nullptr);
        // The pair bit depends on the number of animations and not on the description, so it is
        // masked out before the comparison.
        EXPECT_EQ(data->m_Flags & ~SGA_Animation::FLAG_PAIR_ANIMATION, c.flags);
        // Exact comparison works for these floats, since values such as 3.5 and 0.25 have an exact
        // binary form.
        EXPECT_EQ(data->m_SpeedMin, c.speedMin);
        EXPECT_EQ(data->m_SpeedMax, c.speedMax);
        EXPECT_EQ(data->m_PoseOffset, c.poseOffset);
        EXPECT_EQ(asset.Animation_GetBlendingTime(), c.blendingTime);
        std::vector<std::string> modifications;
        // The description adds no entry of its own, so this list is as long as the number of
        // animations in the archive.
        for (const auto& entry : data->m_Animations)
            modifications.push_back(Narrow(entry->animation->m_Name));
        EXPECT_EQ(modifications, c.modifications);
    }
}

// The index is a sum of bits: 1 for an active male, 2 for a passive male, 4 for the active part
// and 8 for mirrored. The suffix table, the index functions and the part gender must agree on this
// order, or a file would land in a slot that no selection asks for.
TEST(AnimationPairSuffixes, IndexesSuffixesAndPartGenders)
{
    // By pair index: suffix, active male, passive male, active part, mirrored, the animated part's gender.
    const struct
    {
        const char* suffix;
        int active, passive, part, mirror; // enumeration values (0 male, active, mirrored)
        // The gender of the partner that the part belongs to. In "-ampf-pf" the passive part is
        // animated and the passive partner is female, hence 1.
        int partGender;
    } rows[] = {
        {"-afpf-pf", 1, 1, 1, 1, 1},   {"-ampf-pf", 0, 1, 1, 1, 1},   {"-afpm-pm", 1, 0, 1, 1, 0},
        {"-ampm-pm", 0, 0, 1, 1, 0},   {"-afpf-af", 1, 1, 0, 1, 1},   {"-ampf-am", 0, 1, 0, 1, 0},
        {"-afpm-af", 1, 0, 0, 1, 1},   {"-ampm-am", 0, 0, 0, 1, 0},   {"-afpf-pf-m", 1, 1, 1, 0, 1},
        {"-ampf-pf-m", 0, 1, 1, 0, 1}, {"-afpm-pm-m", 1, 0, 1, 0, 0}, {"-ampm-pm-m", 0, 0, 1, 0, 0},
        {"-afpf-af-m", 1, 1, 0, 0, 1}, {"-ampf-am-m", 0, 1, 0, 0, 0}, {"-afpm-af-m", 1, 0, 0, 0, 1},
        {"-ampm-am-m", 0, 0, 0, 0, 0},
    };
    const SGA_Asset::Text* suffixes = SGA_Animation::GetPairSuffixes();
    for (int index = 0; index < 16; ++index)
    {
        SCOPED_TRACE(index);
        const auto& r = rows[index];
        EXPECT_EQ(Narrow(suffixes[index]), r.suffix);
        // Row 13, "-ampf-am-m", adds 1 for the male active partner, 4 for the active part and 8
        // for mirrored.
        EXPECT_EQ(SGA_Animation::GetPairIndex(r.active, r.passive, r.part, r.mirror), index);
        // For rows 8 to 15 the name also contains the suffix without "-m", so this fails if the
        // search stops at the first match.
        EXPECT_EQ(SGA_Animation::FindPairIndex(SGA_Asset::Text(("name" + std::string(r.suffix)).c_str())),
                  index);
        EXPECT_EQ(SGA_Animation::GetPartGender(index), r.partGender);
    }
    // Values other than 0 count as the second item.
    EXPECT_EQ(SGA_Animation::GetPairIndex(7, -1, 2, 7), 0);

    // The search ignores case and finds a suffix in the middle of a name too, as in "-ampf-pf-x".
    // A mere beginning such as "-amp" does not count.
    const struct
    {
        const char* name;
        int index;
    } names[] = {
        {"hug-ampm-am-m", 15}, // holds index 7's suffix too: the longest wins
        {"HUG-AFPM-PM", 2},
        {"-ampf-pf-x", 1},
        {"hug-afpf-af-m-ampm-am", 12}, // two suffixes: the longer one
        {"hug", -1},
        {"-amp", -1},
        {"", -1},
    };
    for (const auto& c : names)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SGA_Animation::FindPairIndex(SGA_Asset::Text(c.name)), c.index);
    }
}

TEST_F(AnimationLoading, SelectionFallsBackToTheOtherMirrorState)
{
    const std::string des = AnimDesText({"hip"});
    SGA_Animation pair;
    // Fills slots 1 and 5, both not mirrored. Every mirrored slot stays empty, which forces the
    // fallback.
    ASSERT_EQ(LoadRar(pair, "kiss.rar", {{"kiss-ampf-pf.boa", des}, {"kiss-ampf-am.boa", des}}),
              SGA_AssetDataLoader::ADR_LOADED);
    KIN_Tree_DataByIndex* passive = pair.Animation_GetAnimation(0);
    ASSERT_NE(passive, nullptr);
    // Whole lines are compared, so a change to the logged wording has to be repeated here.
    const std::string head =
        "[WARN]  SGA_Animation::Animation_GetPairAnimation() - pair animation animation not found in asset "
        "(kiss.rar): ";

    // Mirrored asked, not-mirrored found.
    m_Log.m_Lines.clear();
    // The mirrored slot 1 + 8 = 9 is empty, so the search moves to slot 1. It logs the miss and
    // the second attempt, while the success itself leaves no line.
    EXPECT_EQ(
        pair.Animation_GetPairAnimation(Gender::male, Gender::female, Part::passive, Mirror::mirrored, 1),
        passive);
    EXPECT_EQ(WarnLines(), (std::vector<std::string>{
                               head + "active gender: male, passive gender: female, part to return: passive, "
                                      "mirror state: mirrored",
                               "[WARN]  SGA_Animation::Animation_GetPairAnimation() - try not-mirrored "
                               "instead"}));

    // A mirror state of 7 is "not mirrored": found at once.
    Mirror seven;
    seven.m_Value = 7;
    m_Log.m_Lines.clear();
    EXPECT_EQ(pair.Animation_GetPairAnimation(Gender::male, Gender::female, Part::passive, seven, 1),
              passive);
    EXPECT_TRUE(WarnLines().empty());

    // A full miss: three lines with warnings on, none with them off. Values without a text show none.
    Gender unknown;
    // Gender 5 is not 0 and so counts as female in the index. With the active part this asks for
    // slot 4 and then 12, both empty.
    unknown.m_Value = 5;
    m_Log.m_Lines.clear();
    EXPECT_EQ(pair.Animation_GetPairAnimation(unknown, Gender::female, Part::active, seven, 1), nullptr);
    EXPECT_EQ(
        WarnLines(),
        (std::vector<std::string>{
            head +
                "active gender: , passive gender: female, part to return: active, mirror state: not mirrored",
            "[WARN]  SGA_Animation::Animation_GetPairAnimation() - try mirrored instead",
            head +
                "active gender: , passive gender: female, part to return: active, mirror state: mirrored"}));
    m_Log.m_Lines.clear();
    // Another miss in both mirror states, slots 12 and 4. With 0 as the last argument not a single
    // line is logged.
    EXPECT_EQ(
        pair.Animation_GetPairAnimation(Gender::female, Gender::female, Part::active, Mirror::mirrored, 0),
        nullptr);
    EXPECT_TRUE(m_Log.m_Lines.empty());

    // A single animation answers no selection, whatever its name.
    SGA_Animation single;
    ASSERT_EQ(LoadRar(single, "one.rar", {{"one-ampf-pf.boa", des}}), SGA_AssetDataLoader::ADR_LOADED);
    // The bits of the index run through all combinations of the four choices; they are not the
    // pair index. Index 14 is the very combination in the file's name, male, female, passive, not
    // mirrored, and even that gives null.
    for (int index = 0; index < 16; ++index)
    {
        SCOPED_TRACE(index);
        Gender active(index & 1 ? Gender::female : Gender::male),
            passive(index & 2 ? Gender::female : Gender::male);
        Part part(index & 4 ? Part::passive : Part::active);
        Mirror mirror(index & 8 ? Mirror::not_mirrored : Mirror::mirrored);
        EXPECT_EQ(single.Animation_GetPairAnimation(active, passive, part, mirror, 0), nullptr);
    }
}

// A pair animation requested from the asset controller, downloaded from a loopback host and loaded
// by the loader's own data jobs.
class AnimationRequests : public AssetWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so nothing is requested
        // from a host that is not running.
        ASSERT_TRUE(m_Server.ok());
        m_Host.machinePowerClass = [] { return 0; };
        AssetWorld::SetUp();
        // The world's own "animation" template makes way for one of class SGA_Animation. The old
        // node is deleted first, so that two children never share the name.
        DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
        DAB_Node* animation = templates->Node_GetChild(u"animation", 0);
        m_Factory.Factory_DeleteNode(&animation, 0, 1);
        Add(templates, u"SGA_Animation", u"animation");
        SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
        ASSERT_NE(loader, nullptr);
        // The requested file name is appended to this address: "dance.rar" has to be served as
        // "/anim/dance.rar".
        loader->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_ANIMATION,
                                            SGA_Asset::Text(m_Server.url("/anim/").c_str()));
        // Marks two start-up steps as done by hand, because the host in this test serves nothing
        // but the animation archive.
        loader->m_LoaderFlags |=
            SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE | SGA_AssetLoader::FLAG_VERSIONS_RECEIVED;
        // No reference assets here: without the converter's and modifier's jobs nothing is held.
        SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
        SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
    }
    // Frames until the asset leaves the loader's states.
    bool Settle(SGA_Asset* asset)
    {
        SGA_AssetLoader* loader = m_Controller->AssetController_GetAssetLoader();
        // At most 3000 frames, which is 50 seconds on the test clock and at least 3 seconds of
        // real time. After that the result is false.
        for (int i = 0; i < 3000; ++i)
        {
            // No main loop runs here, so each pass imitates a frame: the clock moves first, then
            // the file executor and the loader's heartbeats get their turn.
            m_Clock.Advance(1.0 / 60.0);
            MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
            loader->RTTI_HeartBeatHandler(0, 0, 20, 0.0f, 0.0f);
            loader->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
            // A corrupted or canceled asset ends the wait as well. True only means that the state
            // is final, and the caller still has to check which one it is.
            const int32_t state = asset->m_State.m_Value;
            if (state == SGA_Asset::ASSET_STATE::loaded || state == SGA_Asset::ASSET_STATE::corrupted ||
                state == SGA_Asset::ASSET_STATE::canceled)
                return true;
            // Gives other threads real time to work, since advancing the test clock does nothing
            // for them.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Created with the fixture, so its address is known when SetUp builds the remote folder, and
    // each test gets a fresh one.
    nettest::LoopbackHttpServer m_Server;
    TST_AssetHost m_Host;
};

TEST_F(AnimationRequests, PairArchiveFromTheHostGivesEachPartnerItsVariant)
{
    // The two parts differ in their number of tracks, one against two, so a mix-up of the variants
    // cannot go unnoticed.
    const std::vector<uint8_t> archive =
        RarArchive({{"dance-ampf-am.boa", AnimDesText({"lead"})},
                    {"dance-ampf-pf.boa", AnimDesText({"follow", "arm"})},
                    {"dance.des", "[animation]\n{\nblendingtime = 0.5\n}\n"}});
    // Has to be registered before the request, or the download would not find it.
    m_Server.serveFile("/anim/dance.rar", std::string(archive.begin(), archive.end()));
    SGA_Asset* asset = m_Controller->AssetController_RequestAssetByClassName(
        MOS_StringTemp(u"SGA_Animation"), MOS_StringTemp(u"dance.rar"), 0, 1);
    // Must hold before the static_cast below, which does no check of its own.
    ASSERT_TRUE(RTTI_IsKindOf(asset, SGA_Animation::GetStaticClass()));
    auto* pair = static_cast<SGA_Animation*>(asset);
    ASSERT_TRUE(Settle(pair)) << pair->m_State.m_Value;
    ASSERT_EQ(pair->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_NE(pair->Animation_GetFlags() & SGA_Animation::FLAG_PAIR_ANIMATION, 0u);
    EXPECT_EQ(pair->Animation_GetBlendingTime(), 0.5f);

    // A male leading a female partner: each gets the variant of its part, also when asked mirrored.
    for (Mirror mirror : {Mirror(Mirror::not_mirrored), Mirror(Mirror::mirrored)})
    {
        // The archive fills slots 5 and 1 only. The mirrored round misses 13 and 9 and falls back
        // to these two, silently because of the final 0.
        KIN_Tree_DataByIndex* lead =
            pair->Animation_GetPairAnimation(Gender::male, Gender::female, Part::active, mirror, 0);
        KIN_Tree_DataByIndex* follow =
            pair->Animation_GetPairAnimation(Gender::male, Gender::female, Part::passive, mirror, 0);
        ASSERT_NE(lead, nullptr);
        ASSERT_NE(follow, nullptr);
        ASSERT_EQ(lead->m_Tracks.size(), 1u);
        EXPECT_EQ(Narrow(lead->m_Tracks[0].m_Name), "lead");
        // The description names no skeleton modifier, so both names follow the gender of the part:
        // male for the lead, female for the partner.
        EXPECT_EQ(Narrow(lead->m_Name), "avatar-transformer-male-000");
        ASSERT_EQ(follow->m_Tracks.size(), 2u);
        EXPECT_EQ(Narrow(follow->m_Tracks[0].m_Name), "follow");
        EXPECT_EQ(Narrow(follow->m_Name), "avatar-transformer-female-000");
    }
    // Slots 14 and 6 are empty. The fallback changes only the mirror state and never swaps the
    // genders, so the result is null.
    EXPECT_EQ(
        pair->Animation_GetPairAnimation(Gender::female, Gender::male, Part::active, Mirror::mirrored, 0),
        nullptr);
}
