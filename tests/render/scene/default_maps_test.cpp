// The default lighting maps the build generates, read from data.big through the picture readers:
// their formats and level tables, the cube face layout, and what the filtered maps must hold.
#include "base/os_string_conversion.h"
#include "files/files_test_util.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture_dds.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kSkyFile = "gui\\default\\background\\em_default_bc1.dds";
constexpr const char* kIrradianceFile = "gui\\default\\pbr\\Tarvo_irr.dds";
constexpr const char* kSpecularFile = "gui\\default\\pbr\\Tarvo_spec.dds";
constexpr const char* kBrdfFile = "gui\\default\\pbr\\brdfLUT.png";
enum
{
    kFacePosX,
    kFaceNegX,
    kFacePosY,
    kFaceNegY,
    kFacePosZ,
    kFaceNegZ
};

struct MapsRgb
{
    double r = 0, g = 0, b = 0;
    double Luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

struct MapsPacked
{
    std::vector<uint8_t> sky, irradiance, specular;
    PIG_Bitmap32 brdf;
    bool complete = false;
};

// The four files, read once from data.big in a folder that holds none of them.
const MapsPacked& MapsFromDataBig()
{
    static const MapsPacked packed = []
    {
        MapsPacked p;
        const std::string path = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        FilesTempDir elsewhere;
        CurrentFolder here(elsewhere.Folder());
        auto* depot = new MOS_PackFile::Depot(MOS_MakeFileName(OS_ToTemp(std::u16string(path.begin(), path.end()))),
                                              0x22);
        if (!depot->Depot_IsOpen() || !MOS_PackFile::GetInstance().PackFile_AddDepot(depot))
        {
            delete depot;
            return p;
        }
        p.complete = MOS_File::File_ReadContent(MOS_FileName(kSkyFile), p.sky) &&
                     MOS_File::File_ReadContent(MOS_FileName(kIrradianceFile), p.irradiance) &&
                     MOS_File::File_ReadContent(MOS_FileName(kSpecularFile), p.specular) &&
                     PIG_LoadFileToBitmap(MOS_FileName(kBrdfFile), p.brdf, 1, PIG_Picture::NO_PIXEL_LIMIT, 0) == 1;
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
        return p;
    }();
    return packed;
}

struct MapsCube
{
    PIG_PictureDDS::RawTextureInfo info;
    uint32_t caps2 = 0;
    std::vector<uint8_t> texels;
};

bool MapsOpenCube(const std::vector<uint8_t>& file, MapsCube& cube)
{
    PIG_PictureDDS reader;
    if (!reader.PictureDDS_OpenRawInMemory(file, OS_ToTemp(u"map"), cube.info, cube.texels)) return false;
    cube.caps2 = reader.Header(112);
    return true;
}

double MapsHalf(const uint8_t* p)
{
    const uint32_t h = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    const uint32_t exponent = (h >> 10) & 31, mantissa = h & 1023;
    const double magnitude = exponent == 0    ? std::ldexp(double(mantissa), -24)
                             : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                              : std::ldexp(double(mantissa | 1024), int(exponent) - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

double MapsLinear(uint8_t display)
{
    const double s = display / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Texels of one level of every face of an RGBA16F cube, face after face.
std::vector<std::vector<MapsRgb>> MapsFloatLevel(const MapsCube& cube, int level)
{
    const size_t side = cube.info.m_Width;
    size_t faceBytes = 0, levelOffset = 0;
    for (uint32_t m = 0; m < cube.info.m_MipCount; ++m)
    {
        const size_t s = std::max<size_t>(side >> m, 1);
        if (int(m) < level) levelOffset += s * s * 8;
        faceBytes += s * s * 8;
    }
    const size_t s = side >> level;
    std::vector<std::vector<MapsRgb>> faces(6);
    for (size_t f = 0; f < 6; ++f)
        for (size_t i = 0; i < s * s; ++i)
        {
            const uint8_t* p = cube.texels.data() + f * faceBytes + levelOffset + i * 8;
            faces[f].push_back({MapsHalf(p), MapsHalf(p + 2), MapsHalf(p + 4)});
            EXPECT_EQ(MapsHalf(p + 6), 1.0);
        }
    return faces;
}

// The sky's faces decoded by the reader's block decoder, in linear values.
std::vector<std::vector<MapsRgb>> MapsSkyFaces(const MapsCube& cube)
{
    const int32_t side = int32_t(cube.info.m_Width);
    const size_t faceBytes = size_t(side) * size_t(side) / 2;
    std::vector<std::vector<MapsRgb>> faces(6);
    std::vector<PIG_Color::BGRA_U8> pixels(size_t(side) * size_t(side));
    for (size_t f = 0; f < 6; ++f)
    {
        PIG_PictureDDS::DecompressDXT1(cube.texels.data() + f * faceBytes, side, side, 1, pixels.data());
        for (const PIG_Color::BGRA_U8& p : pixels)
            faces[f].push_back({MapsLinear(p.r), MapsLinear(p.g), MapsLinear(p.b)});
    }
    return faces;
}

double MapsLuminanceRange(const std::vector<std::vector<MapsRgb>>& faces)
{
    double low = 1e9, high = -1e9;
    for (const auto& face : faces)
        for (const MapsRgb& c : face)
        {
            low = std::min(low, c.Luminance());
            high = std::max(high, c.Luminance());
        }
    return high - low;
}

class DefaultMaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MapsFromDataBig().complete) << "the default maps are missing from data.big";
        ASSERT_TRUE(MapsOpenCube(MapsFromDataBig().sky, m_Sky));
        ASSERT_TRUE(MapsOpenCube(MapsFromDataBig().irradiance, m_Irradiance));
        ASSERT_TRUE(MapsOpenCube(MapsFromDataBig().specular, m_Specular));
    }
    MapsCube m_Sky, m_Irradiance, m_Specular;
};
} // namespace

TEST_F(DefaultMaps, CubeFormatsSizesAndLevels)
{
    struct Case
    {
        const char* name;
        const MapsCube* cube;
        uint32_t format; // the reader's raw format: 0 BC1, 7 RGBA16F
        uint32_t side, levels, bytesPerBlock, blockSide;
    };
    const Case cases[] = {
        {"sky", &m_Sky, 0, 256, 1, 8, 4},
        {"irradiance", &m_Irradiance, 7, 16, 1, 8, 1},
        {"specular", &m_Specular, 7, 64, 5, 8, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PIG_PictureDDS::RawTextureInfo& info = c.cube->info;
        EXPECT_EQ(info.m_Format, c.format);
        EXPECT_EQ(info.m_Cube, 1u);
        EXPECT_EQ(c.cube->caps2 & 0xFE00u, 0xFE00u); // cube map, all six faces
        EXPECT_EQ(info.m_Width, c.side);
        EXPECT_EQ(info.m_Height, c.side);
        EXPECT_EQ(info.m_MipCount, c.levels);
        // Six faces, each with its whole level chain, and nothing else.
        size_t faceBytes = 0;
        for (uint32_t m = 0; m < c.levels; ++m)
        {
            const size_t blocks = std::max<size_t>((c.side >> m) / c.blockSide, 1);
            faceBytes += blocks * blocks * c.bytesPerBlock;
        }
        EXPECT_EQ(c.cube->texels.size(), 6 * faceBytes);
    }
    const PIG_Bitmap32& brdf = MapsFromDataBig().brdf;
    EXPECT_EQ(brdf.Bitmap_GetWidth(), 128);
    EXPECT_EQ(brdf.Bitmap_GetHeight(), 128);
}

TEST_F(DefaultMaps, SkyFacesFollowTheCubeLayout)
{
    const auto faces = MapsSkyFaces(m_Sky);
    const int n = int(m_Sky.info.m_Width);
    auto at = [&](int face, int x, int y) { return faces[size_t(face)][size_t(y * n + x)]; };
    auto isSky = [](const MapsRgb& c) { return c.b > c.r + 0.1; };
    auto isGround = [](const MapsRgb& c) { return c.r >= c.b; };
    EXPECT_TRUE(isSky(at(kFacePosY, n / 2, n / 2)));
    EXPECT_TRUE(isGround(at(kFaceNegY, n / 2, n / 2)));
    for (int face : {kFacePosX, kFaceNegX, kFacePosZ, kFaceNegZ})
    {
        SCOPED_TRACE(face);
        EXPECT_TRUE(isSky(at(face, n / 2, 0))); // the top row looks up
        EXPECT_TRUE(isGround(at(face, n / 2, n - 1)));
    }
    // The sun glow is ahead at heading 0, on the front face above the horizon, not behind.
    EXPECT_GT(at(kFacePosZ, n / 2, n / 4).Luminance(), at(kFaceNegZ, n / 2, n / 4).Luminance() + 0.2);

    // Neighbouring faces meet without a seam: front's right edge is right's left edge, up's bottom
    // edge is front's top edge, down's top edge is front's bottom edge.
    double worst = 0;
    for (int i = 0; i < n; ++i)
    {
        worst = std::max(worst, std::fabs(at(kFacePosZ, n - 1, i).Luminance() - at(kFacePosX, 0, i).Luminance()));
        worst = std::max(worst, std::fabs(at(kFacePosY, i, n - 1).Luminance() - at(kFacePosZ, i, 0).Luminance()));
        worst = std::max(worst, std::fabs(at(kFaceNegY, i, 0).Luminance() - at(kFacePosZ, i, n - 1).Luminance()));
    }
    EXPECT_LT(worst, 0.03);
}

TEST_F(DefaultMaps, IrradianceIsTheSmoothSkyLight)
{
    const auto sky = MapsSkyFaces(m_Sky);
    const auto irradiance = MapsFloatLevel(m_Irradiance, 0);
    for (const auto& face : irradiance)
        for (const MapsRgb& c : face)
            ASSERT_TRUE(c.r > 0 && c.g > 0 && c.b > 0 && c.r < 2 && c.g < 2 && c.b < 2);
    EXPECT_LT(MapsLuminanceRange(irradiance), 0.5 * MapsLuminanceRange(sky));
    // Lit from the sky above: a surface facing up receives more than one facing the ground, and bluer.
    const int n = int(m_Irradiance.info.m_Width);
    const MapsRgb up = irradiance[kFacePosY][size_t(n / 2 * n + n / 2)];
    const MapsRgb down = irradiance[kFaceNegY][size_t(n / 2 * n + n / 2)];
    EXPECT_GT(up.Luminance(), 1.5 * down.Luminance());
    EXPECT_GT(up.b, up.r);
    // Its steepest change across a face, per face width, is a small part of the sky's.
    auto steepest = [](const std::vector<std::vector<MapsRgb>>& faces, int side)
    {
        double worst = 0;
        for (const auto& face : faces)
            for (int y = 0; y < side; ++y)
                for (int x = 1; x < side; ++x)
                    worst = std::max(worst, std::fabs(face[size_t(y * side + x)].Luminance() -
                                                      face[size_t(y * side + x - 1)].Luminance()));
        return worst * side;
    };
    EXPECT_LT(steepest(irradiance, n), steepest(sky, int(m_Sky.info.m_Width)) / 8.0);
}

TEST_F(DefaultMaps, SpecularLevelsBlurTheSky)
{
    const auto sky = MapsSkyFaces(m_Sky);
    const int skySide = int(m_Sky.info.m_Width), side = int(m_Specular.info.m_Width);
    const int ratio = skySide / side;
    // Level 0 is the sky itself, on the same faces in the same places.
    const auto top = MapsFloatLevel(m_Specular, 0);
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < side; y += 7)
            for (int x = 0; x < side; x += 7)
            {
                const MapsRgb a = top[size_t(f)][size_t(y * side + x)];
                // The mean of the sky texels the specular texel covers.
                MapsRgb b;
                for (int j = 0; j < ratio; ++j)
                    for (int i = 0; i < ratio; ++i)
                    {
                        const MapsRgb& s = sky[size_t(f)][size_t((y * ratio + j) * skySide + x * ratio + i)];
                        b.r += s.r / (ratio * ratio);
                        b.g += s.g / (ratio * ratio);
                        b.b += s.b / (ratio * ratio);
                    }
                ASSERT_NEAR(a.r, b.r, 0.06) << f << " " << x << "," << y;
                ASSERT_NEAR(a.g, b.g, 0.06) << f << " " << x << "," << y;
                ASSERT_NEAR(a.b, b.b, 0.06) << f << " " << x << "," << y;
            }
    // Rougher levels spread the light: the range shrinks level by level and ends near the irradiance's.
    double previous = MapsLuminanceRange(top);
    for (int m = 1; m < int(m_Specular.info.m_MipCount); ++m)
    {
        SCOPED_TRACE(m);
        const double range = MapsLuminanceRange(MapsFloatLevel(m_Specular, m));
        EXPECT_LT(range, previous);
        previous = range;
    }
    EXPECT_LT(previous, 1.5 * MapsLuminanceRange(MapsFloatLevel(m_Irradiance, 0)));
}

TEST_F(DefaultMaps, BrdfTableScaleAndBias)
{
    const PIG_Bitmap32& t = MapsFromDataBig().brdf;
    const int n = t.Bitmap_GetWidth();
    ASSERT_EQ(n, 128);
    // Column: N.V rising to the right; row: roughness rising downwards. Red scale, green bias.
    const PIG_Color::BGRA_U8 smoothFacing = t.Bitmap_At(n - 1, 0);
    EXPECT_GE(smoothFacing.r, 250);
    EXPECT_LE(smoothFacing.g, 3);
    EXPECT_EQ(smoothFacing.a, 255);
    // Up to a middle roughness the scale falls towards grazing angles, where the bias grows.
    for (int row : {0, n / 4, n / 2})
    {
        SCOPED_TRACE(row);
        EXPECT_LT(t.Bitmap_At(n / 10, row).r + 40, t.Bitmap_At(n - 1, row).r);
        EXPECT_GT(t.Bitmap_At(n / 10, row).g, t.Bitmap_At(n - 1, row).g + 15);
    }
    EXPECT_GT(t.Bitmap_At(0, 0).g, 240);
    // At roughness 1 the reflected share (scale plus bias) has closed forms: 1 - ln 2 facing the
    // view and 2 (1 - ln 2) at grazing angles.
    const double facing = (t.Bitmap_At(n - 1, n - 1).r + t.Bitmap_At(n - 1, n - 1).g) / 255.0;
    const double grazing = (t.Bitmap_At(0, n - 1).r + t.Bitmap_At(0, n - 1).g) / 255.0;
    EXPECT_NEAR(facing, 1.0 - std::log(2.0), 0.02);
    EXPECT_NEAR(grazing, 2.0 * (1.0 - std::log(2.0)), 0.02);
    // Scale plus bias is the reflected share for a white Fresnel term: never above one.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ASSERT_LE(t.Bitmap_At(x, y).r + t.Bitmap_At(x, y).g, 257) << x << "," << y;
}
