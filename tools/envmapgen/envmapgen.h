// The generator of the default lighting maps: a soft sky as a BC1 cube map, its diffuse irradiance
// and its prefiltered specular levels as RGBA16F cube maps, and the split-sum BRDF table as a PNG.
//
// Cube faces are stored in the order +X, -X, +Y, -Y, +Z, -Z, each face with all its levels, rows top
// first. A world direction w lies on the cube at c = (w.x, w.z, w.y): +Y is up, +Z ahead at heading 0,
// +X to the right. Colours of the sky cube are display values; the float maps hold linear values.
// Irradiance texels hold the cosine-weighted mean radiance around their direction. Specular level m of
// M holds the GGX-prefiltered radiance for roughness m / (M - 1). The BRDF table's column is N.V
// (0 at the left), its row the roughness (0 at the top); red is the scale and green the bias that the
// Fresnel term at normal incidence is multiplied by and added to.
// Every integral uses a fixed Hammersley sample set, so the output is the same on every run.
#pragma once

#include "picture/pig_bitmap.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct EnvmapgenVector
{
    double x = 0, y = 0, z = 0;
};

constexpr int kEnvmapgenSkySide = 256;
constexpr int kEnvmapgenIrradianceSide = 16;
constexpr int kEnvmapgenSpecularSide = 64;
constexpr int kEnvmapgenSpecularLevels = 5;
constexpr int kEnvmapgenBrdfSide = 128;

// The unit world direction through the centre of texel (x, y) of a face of side n.
EnvmapgenVector Envmapgen_TexelDirection(int face, int x, int y, int n);

// Linear radiance of the sky in a unit world direction.
EnvmapgenVector Envmapgen_SkyRadiance(const EnvmapgenVector& w);

// The whole DDS files; the lighting maps with every texel scaled by the tint.
std::vector<uint8_t> Envmapgen_SkyDDS();
std::vector<uint8_t> Envmapgen_IrradianceDDS(const EnvmapgenVector& tint = {1, 1, 1});
std::vector<uint8_t> Envmapgen_SpecularDDS(const EnvmapgenVector& tint = {1, 1, 1});

// The named lighting environments that the developer key cycles through: the default sky's maps
// under another tint, gui/default/pbr/<name>_irr.dds and <name>_spec.dds.
struct EnvmapgenEnvironment
{
    const char* name;
    EnvmapgenVector tint;
};
inline constexpr EnvmapgenEnvironment kEnvmapgenEnvironments[5] = {
    {"Apartment", {1.00, 0.82, 0.62}}, // warm indoor light
    {"Beach", {1.20, 1.10, 0.90}},     // bright sun
    {"Forest", {0.55, 0.85, 0.45}},    // green shade
    {"Shanghai", {0.85, 0.55, 1.10}},  // violet city night
    {"Studio", {0.90, 0.92, 0.95}},    // neutral grey
};

// Scale (first) and bias (second) of the split-sum BRDF for N.V and roughness, both in (0, 1].
void Envmapgen_IntegrateBrdf(double nDotV, double roughness, double& scale, double& bias);

// The start scene's sky: face f (+X, -X, +Y, -Y, +Z, -Z, suffixes "_rt" ... "_bk") is one flat colour,
// a little lighter in its top row than in its bottom row; kEnvmapgenStartSkySide texels a side.
constexpr int kEnvmapgenStartSkySide = 64;
constexpr int kEnvmapgenCursorSide = 32;
PIG_Color::BGRA_U8 Envmapgen_StartSkyTexel(int face, int row, int n);
// The program's arrow cursor (hot spot at the top left), rows top first.
std::vector<PIG_Color::BGRA_U8> Envmapgen_Cursor();
// The background window's pictures: kEnvmapgenBackGroundSide texels a side, one colour per picture,
// from 70 % of it in the left column to all of it in the right one. Picture 0 the room's,
// 1 the asset tool's, 2 and 3 the try-on previews'.
constexpr int kEnvmapgenBackGroundSide = 64;
inline constexpr const char* kEnvmapgenBackGroundNames[4] = {
    "background_default_01.png", "background_assettool_02.png", "try-on_background_01.png",
    "try-on_background_02.png"};
PIG_Color::BGRA_U8 Envmapgen_BackGroundTexel(int picture, int column, int n);
// The photo overlay's border: an off-white frame, kEnvmapgenPolaroidBorder texels wide at the top
// and the sides and kEnvmapgenPolaroidFoot at the bottom, around a transparent window; rows top
// first, kEnvmapgenPolaroidSide texels a side.
constexpr int kEnvmapgenPolaroidSide = 256;
constexpr int kEnvmapgenPolaroidBorder = 14;
constexpr int kEnvmapgenPolaroidFoot = 52;
std::vector<PIG_Color::BGRA_U8> Envmapgen_PolaroidBorder();

// Writes a square RGBA picture through a temporary file. False with a message on failure.
bool Envmapgen_WritePng(const std::filesystem::path& path, int side,
                        const std::vector<PIG_Color::BGRA_U8>& pixels, std::string& error);
// The six faces gui/default/background/start_sky_<suffix>.png,
// res/cursor_109.png and gui/default/overlay/polaroid-border.png below the output folder.
bool Envmapgen_WriteStartContent(const std::string& outputFolder, std::string& error);

// Writes the four lighting files and the start content below the output folder. False with a message at the
// first failure.
bool Envmapgen_Run(const std::string& outputFolder, std::string& error);
