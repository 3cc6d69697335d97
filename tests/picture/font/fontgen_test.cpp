// The font generator's list reading, its failures and its output folder.
#include "../picture_test_util.h"
#include "fontgen.h"

namespace
{
// Writes the list to fonts.txt, replacing the one from an earlier call in the same folder, and
// folds success and failure into one string so that a test can search the message directly.
std::string RunWith(const TempFolder& dir, const std::string& list, const std::string& output)
{
    dir.Write("fonts.txt", std::vector<uint8_t>(list.begin(), list.end()));
    std::string error;
    return Fontgen_Run(dir.Path("fonts.txt"), TARVO_FONT_FACES, output, error) ? "ok" : error;
}
} // namespace

TEST(Fontgen, ReadsTheListAndNamesTheBadLine)
{
    std::vector<FontgenFont> fonts;
    std::string error;
    // The text mixes a comment, an empty line, a leading blank, a double blank and a CR LF ending;
    // none of them may add a font or end up in a field.
    ASSERT_TRUE(
        Fontgen_ParseList("# comment\n\n gui/font/a  A.ttf 12\r\ngui/font/b-2 /x/B.ttf 4\n", fonts, error))
        << error;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[1].folder, "gui/font/b-2");
    EXPECT_EQ(fonts[1].face, "/x/B.ttf");
    EXPECT_EQ(fonts[0].pixelSize, 12);

    struct Case
    {
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"ok a.ttf 12\ngui/font/a a.ttf", "line 2: expected"},
        {"a a.ttf 12 13", "line 1: expected"},
        {"gui/Font/a a.ttf 12", "bad folder"},
        {"../a a.ttf 12", "bad folder"},
        {"/a a.ttf 12", "bad folder"},
        {"a//b a.ttf 12", "bad folder"},
        {"a a.ttf 3", "bad pixel size"},
        {"a a.ttf 12px", "bad pixel size"},
        {"a a.ttf 99999999999", "bad pixel size"},
        {"a a.ttf 12\n#\na b.ttf 13", "line 3: folder \"a\" listed twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        EXPECT_FALSE(Fontgen_ParseList(c.list, fonts, error));
        // Looks for a part of the message, so the wording around it may change.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Fontgen, FailsClearlyAndRemovesStaleSets)
{
    TempFolder dir;
    const std::string out = dir.Path("out");
    std::string error;
    EXPECT_FALSE(Fontgen_Run(dir.Path("none.txt"), TARVO_FONT_FACES, out, error));
    EXPECT_NE(error.find("cannot read font list"), std::string::npos) << error;
    EXPECT_NE(RunWith(dir, "f missing.ttf 12\n", out).find("face file not found"), std::string::npos);
    // The face named here is the list itself: RunWith has written it before the generator runs, so
    // the file is found but is no font.
    EXPECT_NE(RunWith(dir, "f " + dir.Path("fonts.txt") + " 12\n", out).find("cannot open face"),
              std::string::npos);
    // A plain file where the output folder should be makes creating the folder fail.
    dir.Write("file", {1});
    EXPECT_NE(RunWith(dir, "f DejaVuSans.ttf 8\n", dir.Path("file")).find("cannot create folder"),
              std::string::npos);

    // Sets of fonts no longer listed go; other files stay.
    std::filesystem::create_directories(out + "/old");
    dir.Write("out/old/glyphset_00000.fnt", {1});
    dir.Write("out/old/readme.txt", {1});
    ASSERT_EQ(RunWith(dir, "f/g DejaVuSans.ttf 8\n", out), "ok");
    // The old set goes although its folder has to stay for readme.txt.
    EXPECT_FALSE(std::filesystem::exists(out + "/old/glyphset_00000.fnt"));
    EXPECT_TRUE(std::filesystem::exists(out + "/old/readme.txt"));
    EXPECT_TRUE(std::filesystem::exists(out + "/f/g/glyphset_00000.fnt"));
    // A successful run leaves no temporary file beside the finished set.
    EXPECT_FALSE(std::filesystem::exists(out + "/f/g/glyphset_00000.fnt.tmp"));
}
