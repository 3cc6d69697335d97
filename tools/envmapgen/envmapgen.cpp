/*
 * Computes cube maps of an analytic sky and a BRDF lookup table on the CPU and writes them below
 * an output folder. Envmapgen_Run drives it: it creates the folders, writes the sky, irradiance
 * and specular maps, then the tinted variants, the table and the start content, stopping at the
 * first failure. Each map texel becomes a world direction through Envmapgen_TexelDirection, and
 * its light comes from Envmapgen_SkyRadiance, directly or averaged over Hammersley samples. The
 * averages are kept in function-local statics, so a tinted map costs a scaling instead of a new
 * integration.
 */
#include "envmapgen.h"

#include "base/mos_unicode.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "fontgen.h"
#include "picture/pig_picture_png.h"
#include "render/dre_mip_map_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
using Vec = EnvmapgenVector;

constexpr double kEnvPi = 3.14159265358979323846;
// The sample counts are powers of two, so the mirrored index hits each multiple of 1/n exactly
// once; with 256 samples v runs from 0 to 255/256. Another count would space v unevenly.
constexpr int kEnvIrradianceSamples = 512;
constexpr int kEnvSpecularSamples = 256;
constexpr int kEnvBrdfSamples = 256;

Vec EnvAdd(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec EnvScale(const Vec& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Vec EnvMix(const Vec& a, const Vec& b, double t)
{
    return EnvAdd(EnvScale(a, 1.0 - t), EnvScale(b, t));
}
double EnvDot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec EnvCross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not be zero: its length is a divisor.
Vec EnvNormalize(const Vec& a)
{
    return EnvScale(a, 1.0 / std::sqrt(EnvDot(a, a)));
}

// Point i of n of the Hammersley set: (i / n, bits of i mirrored).
void EnvHammersley(uint32_t i, uint32_t n, double& u, double& v)
{
    // The five swaps reverse all 32 bits, halves first, then neighbours, pairs, nibbles and bytes.
    // For example i = 1 becomes 0x80000000, so v = 0.5, and i = 3 gives v = 0.75. Since v stays
    // below 1, callers may rely on 1 - v being positive.
    uint32_t bits = i;
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
    bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
    bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
    u = double(i) / double(n);
    v = double(bits) * (1.0 / 4294967296.0);
}

// A local direction (z along the axis) turned into the frame around the unit axis n.
Vec EnvToWorld(const Vec& local, const Vec& n)
{
    // With n close to the z axis the cross product with z would shrink towards zero and its
    // normalisation would divide by nearly nothing, so x serves as helper there.
    const Vec up = std::fabs(n.z) < 0.999 ? Vec{0, 0, 1} : Vec{1, 0, 0};
    const Vec tx = EnvNormalize(EnvCross(up, n));
    const Vec ty = EnvCross(n, tx);
    return EnvAdd(EnvAdd(EnvScale(tx, local.x), EnvScale(ty, local.y)), EnvScale(n, local.z));
}

// A GGX half vector around +z for roughness alpha (the squared perceptual roughness).
Vec EnvSampleGgx(double u, double v, double alpha)
{
    const double phi = 2.0 * kEnvPi * u;
    // Inverts the GGX distribution: v = 0 gives the axis itself, and v near 1 gives grazing
    // vectors. A small alpha keeps most samples near the axis. As v is below 1, cosTheta is
    // positive, which lets Envmapgen_IntegrateBrdf divide by h.z.
    const double cosTheta = std::sqrt((1.0 - v) / (1.0 + (alpha * alpha - 1.0) * v));
    const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
    return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
}

// Applies the sRGB curve, so linear 0.5 becomes about 0.735 and is stored as 188. Values outside 0
// to 1 are clamped, not wrapped.
uint8_t EnvToDisplayByte(double linear)
{
    const double c = std::clamp(linear, 0.0, 1.0);
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return uint8_t(std::lround(s * 255.0));
}

// IEEE half precision, rounded to the nearest (ties to even).
uint16_t EnvToHalf(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    const uint32_t sign = (f >> 16) & 0x8000u;
    // Moves the exponent from the float bias 127 to the half bias 15. For 1.0f the stored 127
    // becomes 15, which gives 0x3C00.
    const int32_t exponent = int32_t((f >> 23) & 0xFFu) - 127 + 15;
    uint32_t mantissa = f & 0x7FFFFFu;
    // Infinity keeps its sign, and a NaN stays a NaN because a mantissa bit is set; its payload is
    // dropped.
    if (((f >> 23) & 0xFFu) == 0xFFu) return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    if (exponent >= 31) return uint16_t(sign | 0x7C00u);
    if (exponent <= 0)
    {
        // Below 2^-25, half of the smallest half subnormal, everything rounds to a signed zero.
        if (exponent < -10) return uint16_t(sign);
        // Subnormal halves have no implied leading one, so it is made explicit before the shift.
        // The shift is 14 to 24 bits, and rounding up from the largest subnormal correctly yields
        // the smallest normal number.
        mantissa |= 0x800000u;
        const uint32_t shift = uint32_t(14 - exponent);
        uint32_t h = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1u), halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
        return uint16_t(sign | h);
    }
    uint32_t h = uint32_t(exponent) << 10 | (mantissa >> 13);
    // The 13 dropped bits decide the rounding, with 0x1000 as the tie. A value such as 65520 lies
    // halfway above the largest half, 65504, and carries into infinity.
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (h & 1u))) ++h; // a carry into the exponent is right
    return uint16_t(sign | h);
}

// Writes the low byte first whatever the host's byte order. The buffer must already hold four
// bytes from this offset on, as nothing is grown here.
void EnvPut32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Magic and header of a cube map with square faces. fourCC is a code or a format number.
std::vector<uint8_t> EnvCubeHeader(int side, int levels, uint32_t fourCC, bool compressed,
                                   uint32_t pitchOrSize)
{
    // Four bytes of magic and the 124-byte header. Offsets below count from the magic, and fields
    // not written stay zero.
    std::vector<uint8_t> b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    EnvPut32(b, 4, 124);
    // caps, height, width, pixel format, mip count, and the pitch or the top level's size
    EnvPut32(b, 8, 0x1007u | 0x20000u | (compressed ? 0x80000u : 0x8u));
    EnvPut32(b, 12, uint32_t(side));
    EnvPut32(b, 16, uint32_t(side));
    EnvPut32(b, 20, pitchOrSize);
    EnvPut32(b, 28, uint32_t(levels));
    EnvPut32(b, 76, 32);
    EnvPut32(b, 80, 4); // the format is a code
    EnvPut32(b, 84, fourCC);
    EnvPut32(b, 108, 0x1000u | 0x8u | (levels > 1 ? 0x400000u : 0u)); // texture, complex, mip-mapped
    EnvPut32(b, 112, 0x200u | 0xFC00u);                               // cube map with all six faces
    return b;
}

// Eight bytes per texel: red, green, blue and an alpha of 1, each as a half with its low byte
// first. The row pitch of n * 8 in the headers depends on this size.
void EnvAppendHalfTexel(std::vector<uint8_t>& out, const Vec& c)
{
    for (double v : {c.x, c.y, c.z, 1.0})
    {
        const uint16_t h = EnvToHalf(float(v));
        out.push_back(uint8_t(h));
        out.push_back(uint8_t(h >> 8));
    }
}

// Cosine-weighted mean radiance around n.
Vec EnvIrradiance(const Vec& n)
{
    Vec sum;
    for (uint32_t i = 0; i < kEnvIrradianceSamples; ++i)
    {
        double u, v;
        EnvHammersley(i, kEnvIrradianceSamples, u, v);
        // The directions are already distributed in proportion to the cosine, so a plain mean
        // gives the cosine weighting. A sky of constant radiance L yields L, without a factor of
        // pi.
        const double phi = 2.0 * kEnvPi * u, cosTheta = std::sqrt(1.0 - v), sinTheta = std::sqrt(v);
        const Vec w = EnvToWorld({sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta}, n);
        sum = EnvAdd(sum, Envmapgen_SkyRadiance(w));
    }
    return EnvScale(sum, 1.0 / kEnvIrradianceSamples);
}

// Radiance around r prefiltered by GGX for a perceptual roughness, with the view along r.
Vec EnvPrefilter(const Vec& r, double roughness)
{
    // At roughness 0 every half vector would equal r, so one lookup gives the exact result.
    if (roughness <= 0.0) return Envmapgen_SkyRadiance(r);
    const double alpha = roughness * roughness;
    Vec sum;
    double weight = 0.0;
    for (uint32_t i = 0; i < kEnvSpecularSamples; ++i)
    {
        double u, v;
        EnvHammersley(i, kEnvSpecularSamples, u, v);
        const Vec h = EnvToWorld(EnvSampleGgx(u, v, alpha), r);
        // Mirrors r about h. The view is taken to be r itself, so the result depends on one
        // direction and fits in a cube map.
        const Vec l = EnvAdd(EnvScale(h, 2.0 * EnvDot(r, h)), EnvScale(r, -1.0));
        const double nDotL = EnvDot(r, l);
        if (nDotL <= 0.0) continue;
        sum = EnvAdd(sum, EnvScale(Envmapgen_SkyRadiance(l), nDotL));
        weight += nDotL;
    }
    // Divides by the summed cosines, not by the sample count, because samples below the horizon
    // were skipped and would otherwise darken the result.
    return weight > 0.0 ? EnvScale(sum, 1.0 / weight) : Envmapgen_SkyRadiance(r);
}

bool EnvWidenPath(const std::string& path, std::u16string& wide)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so this size suffices; the resize below
    // trims it to the units written.
    wide.assign(path.size() + 1, u'\0');
    const ptrdiff_t n = MOS_UTF8ToUTF16(path.data(), path.size(), wide.data());
    if (n < 0) return false;
    wide.resize(size_t(n));
    return true;
}

} // namespace

// The picture writer opens a program file name, whose new last component is lower case: the
// temporary file is named so, and renamed to the wanted name.
bool Envmapgen_WritePng(const std::filesystem::path& path, int side,
                        const std::vector<PIG_Color::BGRA_U8>& pixels, std::string& error)
{
    // For "brdfLUT.png" this gives "brdflut.png.tmp"; only ASCII letters are lowered. The file
    // lies in the target's folder, so the rename stays within one folder and the wanted name
    // appears only after a successful write.
    std::string leaf = path.filename().string() + ".tmp";
    std::transform(leaf.begin(), leaf.end(), leaf.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    const std::filesystem::path temporaryPath = path.parent_path() / leaf;
    const std::string temporary = temporaryPath.string();
    std::u16string wide;
    if (!EnvWidenPath(temporary, wide))
    {
        error = "not a UTF-8 path: " + temporary;
        return false;
    }
    MOS_FileName file = MOS_MakeFileName(OS_ToTemp(wide));
    std::error_code ec;
    // The pixel vector must hold side * side entries; its size is not checked here.
    if (!PIG_PicturePNG::WriteData_BGRA8888(side, side, pixels.data(), file, 1))
    {
        std::filesystem::remove(temporaryPath, ec);
        error = "cannot write " + temporary;
        return false;
    }
    std::filesystem::rename(temporaryPath, path, ec);
    if (ec)
    {
        std::filesystem::remove(temporaryPath, ec);
        error = "cannot rename " + temporary + " to " + path.string();
        return false;
    }
    return true;
}

EnvmapgenVector Envmapgen_TexelDirection(int face, int x, int y, int n)
{
    // Texel centres map to the open range -1 to 1: for n = 16, x = 0 gives -0.9375 and x = 15
    // gives 0.9375.
    const double a = 2.0 * (x + 0.5) / n - 1.0, b = 2.0 * (y + 0.5) / n - 1.0;
    Vec c; // on the cube, Direct3D's face orientation
    switch (face)
    {
    case 0:
        c = {1, -b, -a};
        break;
    case 1:
        c = {-1, -b, a};
        break;
    case 2:
        c = {a, 1, b};
        break;
    case 3:
        c = {a, -1, -b};
        break;
    case 4:
        c = {a, -b, 1};
        break;
    default:
        c = {-a, -b, -1};
        break;
    }
    // Swaps y and z to go from the cube's Y-up axes to the world's Z-up axes. The top row of face
    // 4 has negative b and so looks upwards.
    return EnvNormalize({c.x, c.z, c.y});
}

EnvmapgenVector Envmapgen_SkyRadiance(const EnvmapgenVector& w)
{
    const Vec zenith{0.10, 0.25, 0.65}, horizon{0.60, 0.72, 0.85}, ground{0.12, 0.10, 0.08};
    // For a unit vector this is the sine of the elevation; the clamp absorbs rounding.
    const double e = std::clamp(w.z, -1.0, 1.0);
    double skyShare = 1.0;
    Vec c;
    if (e >= 0.0)
        c = EnvMix(horizon, zenith, std::pow(e, 0.6));
    else
    {
        // The horizon colour fades quickly into the ground: at e = -0.1, g is about 0.70. At e = 0
        // it is 0, so both branches meet without a seam. The remaining share also dims the sun's
        // glow below the horizon.
        const double g = 1.0 - std::exp(12.0 * e);
        c = EnvMix(horizon, ground, g);
        skyShare = 1.0 - g;
    }
    // A warm glow around a low sun ahead at heading 0.
    const double elevation = 25.0 * kEnvPi / 180.0;
    const double d = EnvDot(w, {0.0, std::cos(elevation), std::sin(elevation)});
    if (d > 0.0)
    {
        // Repeated squaring builds a narrow lobe (power 32) inside a wide one (power 4).
        const double d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8, d32 = d16 * d16;
        c = EnvAdd(c, EnvScale(Vec{1.0, 0.85, 0.6}, skyShare * (0.35 * d32 + 0.12 * d4)));
    }
    return c;
}

std::vector<uint8_t> Envmapgen_SkyDDS()
{
    constexpr int n = kEnvmapgenSkySide;
    // The size field is that of one face: 64 x 64 blocks of 8 bytes, 32768 bytes.
    std::vector<uint8_t> out =
        EnvCubeHeader(n, 1, 0x31545844u /* "DXT1" */, true, uint32_t(n / 4 * n / 4 * 8));
    for (int face = 0; face < 6; ++face)
    {
        DRE_MipMapChain::MipLevel level;
        level.m_StorageSize = level.m_ContentSize = {n, n};
        level.m_Bitmap = std::make_unique<PIG_Bitmap32>();
        level.m_Bitmap->Reconstruct(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const Vec c = Envmapgen_SkyRadiance(Envmapgen_TexelDirection(face, x, y, n));
                level.m_Bitmap->Bitmap_At(x, y) = {EnvToDisplayByte(c.z), EnvToDisplayByte(c.y),
                                                   EnvToDisplayByte(c.x), 255};
            }
        level.MipMapLevel_Compress(0, 1, 1);
        out.insert(out.end(), level.m_Data->begin(), level.m_Data->end());
    }
    return out;
}

namespace
{
// The texels of the untinted maps in file order, computed once: the tinted maps scale them.
const std::vector<Vec>& EnvIrradianceTexels()
{
    static const std::vector<Vec> texels = []
    {
        constexpr int n = kEnvmapgenIrradianceSide;
        std::vector<Vec> out;
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    out.push_back(EnvIrradiance(Envmapgen_TexelDirection(face, x, y, n)));
        return out;
    }();
    return texels;
}

const std::vector<Vec>& EnvSpecularTexels()
{
    static const std::vector<Vec> texels = []
    {
        constexpr int n = kEnvmapgenSpecularSide, levels = kEnvmapgenSpecularLevels;
        std::vector<Vec> out;
        for (int face = 0; face < 6; ++face)
            for (int m = 0; m < levels; ++m)
            {
                // Sides run 64, 32, 16, 8, 4 and roughness 0, 0.25, 0.5, 0.75, 1. The level loop
                // must stay inside the face loop, because a DDS cube map stores all levels of a
                // face before the next face.
                const int side = n >> m;
                const double roughness = double(m) / (levels - 1);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        out.push_back(EnvPrefilter(Envmapgen_TexelDirection(face, x, y, side), roughness));
            }
        return out;
    }();
    return texels;
}

// Scaling finished texels equals tinting the sky beforehand, since both integrals are linear in
// the radiance.
void EnvAppendTinted(std::vector<uint8_t>& out, const std::vector<Vec>& texels, const Vec& tint)
{
    for (const Vec& c : texels) EnvAppendHalfTexel(out, {c.x * tint.x, c.y * tint.y, c.z * tint.z});
}
} // namespace

std::vector<uint8_t> Envmapgen_IrradianceDDS(const EnvmapgenVector& tint)
{
    constexpr int n = kEnvmapgenIrradianceSide;
    std::vector<uint8_t> out = EnvCubeHeader(n, 1, 113, false, uint32_t(n * 8));
    EnvAppendTinted(out, EnvIrradianceTexels(), tint);
    return out;
}

std::vector<uint8_t> Envmapgen_SpecularDDS(const EnvmapgenVector& tint)
{
    constexpr int n = kEnvmapgenSpecularSide, levels = kEnvmapgenSpecularLevels;
    std::vector<uint8_t> out = EnvCubeHeader(n, levels, 113, false, uint32_t(n * 8));
    EnvAppendTinted(out, EnvSpecularTexels(), tint);
    return out;
}

void Envmapgen_IntegrateBrdf(double nDotV, double roughness, double& scale, double& bias)
{
    // The normal is +z and the view lies in the xz plane. nDotV must be above 0, as it is a
    // divisor below.
    const Vec view{std::sqrt(1.0 - nDotV * nDotV), 0.0, nDotV};
    const double alpha = roughness * roughness, k = alpha / 2.0;
    scale = bias = 0.0;
    for (uint32_t i = 0; i < kEnvBrdfSamples; ++i)
    {
        double u, v;
        EnvHammersley(i, kEnvBrdfSamples, u, v);
        const Vec h = EnvSampleGgx(u, v, alpha);
        const double vDotH = EnvDot(view, h);
        // This is the z component of the view mirrored about h. Where it is positive, vDotH is
        // positive too, so the Fresnel power below has a base below 1.
        const double nDotL = 2.0 * vDotH * h.z - view.z;
        if (nDotL <= 0.0) continue;
        const double g = (nDotV / (nDotV * (1.0 - k) + k)) * (nDotL / (nDotL * (1.0 - k) + k));
        // What is left of BRDF times cosine over the sample density; the distribution term has
        // cancelled out.
        const double visibility = g * vDotH / (h.z * nDotV);
        const double f = 1.0 - vDotH, fresnel = f * f * f * f * f;
        // Schlick's Fresnel term F0 + (1 - F0) * fresnel is split into a factor of F0 and a
        // remainder, so the table holds for any F0.
        scale += (1.0 - fresnel) * visibility;
        bias += fresnel * visibility;
    }
    // Skipped samples count as zero here, so the divisor is the full number, unlike in
    // EnvPrefilter.
    scale /= kEnvBrdfSamples;
    bias /= kEnvBrdfSamples;
}

// Files written before a failure are left in place.
bool Envmapgen_Run(const std::string& outputFolder, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path background = fs::path(outputFolder) / "gui" / "default" / "background";
    const fs::path pbr = fs::path(outputFolder) / "gui" / "default" / "pbr";
    std::error_code ec;
    fs::create_directories(background, ec);
    if (!ec) fs::create_directories(pbr, ec);
    if (ec)
    {
        error = "cannot create the folders below " + outputFolder;
        return false;
    }
    if (!Fontgen_WriteFile((background / "em_default_bc1.dds").string(), Envmapgen_SkyDDS(), error) ||
        !Fontgen_WriteFile((pbr / "Tarvo_irr.dds").string(), Envmapgen_IrradianceDDS(), error) ||
        !Fontgen_WriteFile((pbr / "Tarvo_spec.dds").string(), Envmapgen_SpecularDDS(), error))
        return false;
    for (const EnvmapgenEnvironment& environment : kEnvmapgenEnvironments)
    {
        const std::string name = environment.name;
        if (!Fontgen_WriteFile((pbr / (name + "_irr.dds")).string(),
                               Envmapgen_IrradianceDDS(environment.tint), error) ||
            !Fontgen_WriteFile((pbr / (name + "_spec.dds")).string(), Envmapgen_SpecularDDS(environment.tint),
                               error))
            return false;
    }

    constexpr int n = kEnvmapgenBrdfSide;
    std::vector<PIG_Color::BGRA_U8> table(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            double scale, bias;
            // Sampling at texel centres keeps both inputs above 0; the first column has N.V = 0.5
            // / 128.
            Envmapgen_IntegrateBrdf((x + 0.5) / n, (y + 0.5) / n, scale, bias);
            // The table holds plain linear numbers, so the display curve of EnvToDisplayByte must
            // not be applied.
            const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            table[size_t(y) * n + size_t(x)] = {0, byte(bias), byte(scale), 255};
        }
    if (!Envmapgen_WritePng(pbr / "brdfLUT.png", n, table, error)) return false;
    return Envmapgen_WriteStartContent(outputFolder, error);
}
