// The skin generator's label pictures in data.big: every picture that the two label layouts name
// decodes at the size its place in the layout expects, and each country of the application
// controller's "countrynames" has its own flag.
#include "files/mos_pack_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string SkinTestSource(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(TARVO_TEST_FIXTURES) / ".." / ".." / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pictures a layout names, with "/" between folders.
std::vector<std::string> SkinLayoutPictures(const std::string& layout)
{
    const std::string text = SkinTestSource("content/" + layout);
    std::vector<std::string> out;
    const std::regex file("FileName_String = \"([^\"]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), file); it != std::sregex_iterator(); ++it)
    {
        std::string name = (*it)[1].str();
        for (size_t at; (at = name.find("\\\\")) != std::string::npos;) name.replace(at, 2, "/");
        for (char& c : name)
            if (c == '\\') c = '/';
        out.push_back(name);
    }
    return out;
}

// The size a picture's place in the label layouts expects: flags centred 8 px left of the anchor
// above the marks, role icons inside the plate's 18 px icon offset, marks and link icons of 16,
// pointers that end at their anchor 24 px below their top.
PIG_Point SkinExpectedSize(const std::string& name)
{
    if (name.find("/flags/") != std::string::npos || name.ends_with("/emptyflag.tga")) return {16, 11};
    if (name.find("/label/role_") != std::string::npos) return {14, 14};
    if (name.find("/label/pointer_") != std::string::npos) return {16, 24};
    if (name.find("/skin/frame_") != std::string::npos) return {8, 8};
    if (name.find("/skin/separator") != std::string::npos) return {1, 1};
    return {16, 16};
}

class SkinPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22);
        ASSERT_TRUE(depot->Depot_IsOpen()) << big;
        ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    }
    void TearDown() override { MOS_PackFile::GetInstance().PackFile_DeleteAllDepots(); }

    static bool Load(const std::string& name, PIG_Bitmap32& bitmap)
    {
        return PIG_LoadFileToBitmap(MOS_FileName(name.c_str()), bitmap, 0, PIG_Picture::NO_PIXEL_LIMIT, 0) ==
               1;
    }
};

} // namespace

TEST_F(SkinPictures, EveryPictureOfTheLabelLayoutsDecodesAtItsSize)
{
    for (const char* layout : {"gui/label.usi", "gui/objectinfolabel.usi"})
    {
        const std::vector<std::string> pictures = SkinLayoutPictures(layout);
        ASSERT_FALSE(pictures.empty()) << layout;
        std::set<std::string> own;
        for (const std::string& name : pictures)
        {
            SCOPED_TRACE(std::string(layout) + ": " + name);
            // The kit's placeholder stands in for no picture of the labels any more.
            EXPECT_FALSE(name.ends_with("/common/empty.tga"));
            PIG_Bitmap32 bitmap;
            ASSERT_TRUE(Load(name, bitmap));
            const PIG_Point expected = SkinExpectedSize(name);
            EXPECT_EQ(bitmap.Bitmap_GetWidth(), expected.x);
            EXPECT_EQ(bitmap.Bitmap_GetHeight(), expected.y);
            if (name.find("/skin/") == std::string::npos) own.insert(name);
        }
        // Role icons 1 to 7, three level marks, five state marks, four pointers and the loading mark;
        // the link icons of indices 1 to 9.
        EXPECT_EQ(own.size(), std::string(layout) == "gui/label.usi" ? 21u : 9u) << layout;
    }
}

TEST_F(SkinPictures, EachCountryOfTheCountryNamesHasItsOwnFlag)
{
    // The codes below "countrynames" of the application controller's data.
    const std::string data = SkinTestSource("content/dab-tarvo.des");
    const size_t begin = data.find("n = \"countrynames\"");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = data.find("n = \"closedappwindow\"", begin);
    const std::string block = data.substr(begin, end - begin);
    std::vector<std::string> codes;
    const std::regex code("n = \"([a-z]+)\"");
    for (auto it = std::sregex_iterator(block.begin(), block.end(), code); it != std::sregex_iterator(); ++it)
        if ((*it)[1].str() != "countrynames") codes.push_back((*it)[1].str());
    ASSERT_GE(codes.size(), 13u);

    PIG_Bitmap32 empty;
    ASSERT_TRUE(Load("gui/default/common/emptyflag.tga", empty));
    EXPECT_EQ(empty.Bitmap_GetSize().x, 16);
    EXPECT_EQ(empty.Bitmap_GetSize().y, 11);
    std::set<std::vector<uint8_t>> seen;
    for (const std::string& c : codes)
    {
        SCOPED_TRACE(c);
        PIG_Bitmap32 flag;
        ASSERT_TRUE(Load("gui/default/flags/" + c + ".tga", flag));
        ASSERT_EQ(flag.Bitmap_GetWidth(), 16);
        ASSERT_EQ(flag.Bitmap_GetHeight(), 11);
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < 11; ++y)
        {
            const auto* row = reinterpret_cast<const uint8_t*>(flag.Bitmap_GetRow(y));
            pixels.insert(pixels.end(), row, row + 16 * 4);
        }
        // Opaque at its corners, and a picture of its own.
        EXPECT_EQ(flag.Bitmap_GetRow(0)[0].a, 255);
        EXPECT_EQ(flag.Bitmap_GetRow(10)[15].a, 255);
        EXPECT_TRUE(seen.insert(pixels).second);
    }
}
