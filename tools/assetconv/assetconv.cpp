#include "assetconv.h"

#include "figuregen.h"
#include "support/asset_depots.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void PngFlush(png_structp) {}

// "name x y z [parent]" lines (after '#' comments) as bones placed from their parent, a bone named
// before them, else from the bone before them.
bool SkeletonFromText(const std::string& text, std::string& out, std::string& error)
{
    std::vector<std::pair<std::string, MAT_Vector3>> bones;
    std::vector<int> parents;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        MAT_Vector3 p{0.0f, 0.0f, 0.0f};
        std::string parent;
        if (!(fields >> name >> p.x >> p.y >> p.z))
        {
            error = "bad skeleton line \"" + line + "\"";
            return false;
        }
        int index = int(bones.size()) - 1;
        if (fields >> parent)
        {
            const auto named = std::find_if(bones.begin(), bones.end(), [&](const auto& b) { return b.first == parent; });
            if (named == bones.end())
            {
                error = "bone \"" + name + "\" names no bone before it as its parent: \"" + parent + "\"";
                return false;
            }
            index = int(named - bones.begin());
        }
        bones.push_back({name, p});
        parents.push_back(index);
    }
    if (bones.empty())
    {
        error = "empty skeleton";
        return false;
    }
    out = VisualSkeleton(bones, parents);
    return true;
}
// The voxels of an item: "x y z" cells, the minimum corner, the size, then the cells' bytes in hex
// (lines after '#' comments), as the ".vox" file the client reads.
bool VoxelsFromText(const std::string& text, std::string& out, std::string& error)
{
    std::string clean;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') clean += line + "\n";
    std::istringstream in(clean);
    int32_t dim[3] = {0, 0, 0};
    float corner[6] = {};
    if (!(in >> dim[0] >> dim[1] >> dim[2]) || dim[0] < 1 || dim[1] < 1 || dim[2] < 1 || dim[0] > 64 ||
        dim[1] > 64 || dim[2] > 64)
    {
        error = "voxels: cells are three counts from 1 to 64";
        return false;
    }
    for (float& f : corner)
        if (!(in >> f))
        {
            error = "voxels: the minimum corner and the size are three numbers each";
            return false;
        }
    out.clear();
    const auto put = [&out](const void* p) { out.append(static_cast<const char*>(p), 4); };
    for (int32_t d : dim) put(&d);
    for (float f : corner) put(&f);
    for (std::string byte; in >> byte;)
    {
        if (byte.size() != 2 || byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        {
            error = "voxels: \"" + byte + "\" is no byte in hex";
            return false;
        }
        out += char(std::stoi(byte, nullptr, 16));
    }
    // The cells' bits, in whole 32-bit words.
    const size_t bytes = (size_t(dim[0]) * size_t(dim[1]) * size_t(dim[2]) + 31) / 32 * 4;
    if (out.size() - 36 != bytes)
    {
        error = "voxels: " + std::to_string(bytes) + " bytes of cells expected";
        return false;
    }
    return true;
}
} // namespace

namespace
{
// A PNG of the rows (RGBA with alpha, else RGB; top row first).
std::string PngBytes(int32_t width, int32_t height, bool alpha, const std::vector<png_byte>& pixels)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &bytes, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png,
                      const_cast<png_byte*>(pixels.data()) + size_t(y) * size_t(width) * (alpha ? 4 : 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
} // namespace

std::string World_FlatPng(int32_t width, int32_t height, const std::array<uint8_t, 3>& rgb, int32_t rows)
{
    const bool band = rows >= 0;
    const size_t channels = band ? 4 : 3;
    std::vector<png_byte> pixels(size_t(width) * size_t(height) * channels, 0);
    for (int32_t y = 0; y < height && (!band || y < rows); ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            png_byte* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * channels];
            for (int c = 0; c < 3; ++c) p[c] = rgb[size_t(c)];
            if (band) p[3] = 255;
        }
    return PngBytes(width, height, band, pixels);
}

namespace
{

// Whether the point (u, v in 0..1 across the tile, v down) lies on the outline of the thing.
bool ThingOutline(const std::string& name, double u, double v)
{
    const auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    const auto box = [&](double x0, double y0, double x1, double y1)
    { return u >= x0 && u <= x1 && v >= y0 && v <= y1; };
    const auto disc = [&](double cx, double cy, double rx, double ry)
    { return (u - cx) * (u - cx) / (rx * rx) + (v - cy) * (v - cy) / (ry * ry) <= 1.0; };
    // Hair: a cap over the head's top with a lock down each side.
    if (has("hair") && !has("chair"))
        return (v <= 0.50 && disc(0.5, 0.50, 0.28, 0.26)) || box(0.22, 0.44, 0.32, 0.74) || box(0.68, 0.44, 0.78, 0.74);
    if (has("hat"))
        return disc(0.5, 0.66, 0.30, 0.07) || box(0.34, 0.34, 0.66, 0.64) || disc(0.5, 0.34, 0.16, 0.05);
    if (has("head"))
        return disc(0.5, 0.42, 0.18, 0.20) || box(0.42, 0.58, 0.58, 0.70) || disc(0.5, 0.76, 0.24, 0.07);
    if (has("floor"))
        return std::fabs(u - 0.5) / 0.32 + std::fabs(v - 0.56) / 0.18 <= 1.0 &&
               std::fabs(u - 0.5) / 0.32 + std::fabs(v - 0.56) / 0.18 >= 0.72;
    if (has("door"))
        return (box(0.34, 0.24, 0.66, 0.76) && !box(0.40, 0.30, 0.60, 0.76)) || disc(0.55, 0.54, 0.03, 0.03);
    if (has("seat"))
        return box(0.32, 0.24, 0.40, 0.76) || box(0.32, 0.52, 0.68, 0.58) || box(0.60, 0.52, 0.68, 0.76);
    if (has("welcome"))
        return (v >= 0.28 && v <= 0.48 && std::fabs(u - 0.5) <= (v - 0.28) * 1.4) ||
               (box(0.34, 0.48, 0.66, 0.74) && !box(0.45, 0.58, 0.55, 0.74));
    // A parcel: its square and the band around it.
    return (box(0.30, 0.30, 0.70, 0.70) && !box(0.35, 0.35, 0.65, 0.65)) || box(0.47, 0.30, 0.53, 0.70);
}
} // namespace

std::string World_ThingPng(int32_t size, const std::array<uint8_t, 3>& rgb, const std::string& name)
{
    std::vector<png_byte> pixels(size_t(size) * size_t(size) * 4, 0);
    const double half = size / 2.0, radius = size / 6.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
        {
            // Signed distance to the rounded square's edge (negative inside).
            const double qx = std::fabs(x + 0.5 - half) - (half - radius),
                         qy = std::fabs(y + 0.5 - half) - (half - radius);
            const double d =
                std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
            if (d > 0.0) continue;
            // The outline at three quarters of the tile's size, about its middle.
            const bool dark =
                ThingOutline(name, 0.5 + ((x + 0.5) / size - 0.5) / 0.75, 0.5 + ((y + 0.5) / size - 0.5) / 0.75);
            png_byte* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) p[c] = png_byte(dark ? rgb[size_t(c)] * 2 / 5 : rgb[size_t(c)]);
            p[3] = 255;
        }
    return PngBytes(size, size, true, pixels);
}

std::string World_PlankPng()
{
    // Four planks across, each a shade of its own, with dark joints between them and across each plank.
    constexpr int32_t kSize = 64, kPlank = kSize / 4;
    const std::array<std::array<uint8_t, 3>, 4> shades{{{150, 108, 72}, {138, 98, 64}, {156, 114, 78}, {132, 94, 60}}};
    const std::array<uint8_t, 3> joint{88, 62, 40};
    std::vector<png_byte> rgb(size_t(kSize * kSize * 3));
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const int32_t plank = x / kPlank;
            const bool seam = x % kPlank == 0 || (y + plank * 23) % kSize == 0;
            const std::array<uint8_t, 3>& c = seam ? joint : shades[size_t(plank)];
            for (size_t k = 0; k < 3; ++k) rgb[size_t(y * kSize + x) * 3 + k] = c[k];
        }
    return PngBytes(kSize, kSize, false, rgb);
}

bool World_BuildAssets(const std::string& folder, const std::array<uint8_t, 3>& skin, WorldAssetFiles& out,
                       std::string& error, const std::array<uint8_t, 3>& hat,
                       const std::vector<std::array<uint8_t, 3>>& hair)
{
    const fs::path root(folder);
    std::error_code ec;
    if (!fs::is_directory(root, ec))
    {
        error = folder + " is no folder";
        return false;
    }
    // Loose files ("files/shadow-setup.des") are served as they stand.
    for (fs::recursive_directory_iterator it(root / "files", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) out["/" + fs::relative(it->path(), root).generic_string()] = ReadAll(it->path());
    ec.clear();
    // The source folders by kind and name: those the figure description makes, then those on disk.
    std::map<std::pair<std::string, std::string>, VisualFiles> sources;
    const bool described = fs::is_regular_file(root / "models.txt", ec);
    ec.clear();
    if (described)
    {
        std::vector<FigureFolder> figures;
        // The figures' default face: the world's face in the skin colour.
        const std::string face = "worldface-02;e;Head;b;0;cr;" + std::to_string(skin[0]) + ";cg;" +
                                 std::to_string(skin[1]) + ";cb;" + std::to_string(skin[2]) + ";ca;255";
        if (!Figure_Generate(ReadAll(root / "models.txt"), {kWorldHeadTexture, kWorldHatPicture, kWorldFloorPicture, face}, figures,
                             error))
        {
            error = (root / "models.txt").string() + ": " + error;
            return false;
        }
        for (const FigureFolder& figure : figures)
        {
            VisualFiles& files = sources[{figure.kind, figure.name}];
            for (const auto& [file, bytes] : figure.files) files.push_back({file, bytes});
        }
    }
    for (const char* kind : {"avatar", "face", "visual"})
    {
        const bool there = fs::is_directory(root / kind, ec);
        ec.clear();
        if (!there) continue;
        for (fs::directory_iterator it(root / kind, ec), end; !ec && it != end; it.increment(ec))
        {
            if (!it->is_directory()) continue;
            const std::string name = it->path().filename().string();
            if (sources.count({kind, name}))
            {
                error = it->path().string() + " is also made by models.txt";
                return false;
            }
            VisualFiles& files = sources[{kind, name}];
            for (fs::directory_iterator f(it->path(), ec), fe; !ec && f != fe; f.increment(ec))
                if (f->is_regular_file()) files.push_back({f->path().filename().string(), ReadAll(f->path())});
        }
        if (ec) break;
    }
    if (ec)
    {
        error = folder + ": " + ec.message();
        return false;
    }
    // Animations: "<name>.boa" as "<name>.rar" and as the depot "<name>.pakc".
    for (fs::directory_iterator it(root / "animation", ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file() || it->path().extension() != ".boa") continue;
        const std::string name = it->path().stem().string();
        if (sources.count({"animation", name}))
        {
            error = it->path().string() + " is also made by models.txt";
            return false;
        }
        sources[{"animation", name}].push_back({name + ".boa", ReadAll(it->path())});
    }
    ec.clear();
    for (const auto& [key, files] : sources)
        if (key.first == "animation")
        {
            const std::string& name = key.second;
            const std::string& text = files.front().second;
            out["/animation/" + name + ".rar"] = VisualAnimationArchive(name, text);
            out["/animation/" + name + ".pakc"] = VisualPackBytes(name, {{name + ".boa", text}});
        }
    // Avatars, faces and items: one depot per folder, with its pictures and binary skeleton made here.
    for (const auto& [key, sourceFiles] : sources)
    {
        const std::string& kind = key.first;
        const std::string& name = key.second;
        if (kind == "animation") continue;
        const std::string where = (root / kind / name).string();
        // A folder with only "same.txt" is the depot of the sibling folder that file names, under its
        // own name.
        const VisualFiles* source = &sourceFiles;
        for (const auto& [file, bytes] : sourceFiles)
        {
            if (file != "same.txt") continue;
            std::string other = bytes;
            other.erase(other.find_last_not_of(" \t\r\n") + 1);
            auto sibling = sources.find({kind, other});
            const bool chained = sibling != sources.end() &&
                                 std::any_of(sibling->second.begin(), sibling->second.end(),
                                             [](const auto& f) { return f.first == "same.txt"; });
            if (other.empty() || other.find('/') != std::string::npos || other == name || sibling == sources.end() ||
                chained)
            {
                error = where + "/same.txt names no folder beside it";
                return false;
            }
            source = &sibling->second;
        }
        VisualFiles files;
        for (const auto& [file, bytes] : *source)
        {
            if (file == "skeleton.txt")
            {
                std::string skeleton;
                if (!SkeletonFromText(bytes, skeleton, error))
                {
                    error = where + "/skeleton.txt: " + error;
                    return false;
                }
                files.push_back({"m.brb", skeleton});
            }
            else if (file == "voxels.txt")
            {
                std::string voxels;
                if (!VoxelsFromText(bytes, voxels, error))
                {
                    error = where + "/voxels.txt: " + error;
                    return false;
                }
                files.push_back({"m.vox", voxels});
            }
            else
                files.push_back({file, bytes});
        }
        // Not "skin.png": a texture whose name lies within one of the client's reserved names
        // ("boy_skin" and the like) is filled by the client itself and never read from the depot.
        if (kind == "avatar") files.push_back({kWorldSkinPicture, World_FlatPng(4, 4, skin)});
        const auto meshNames = [&](const char* picture)
        {
            for (const auto& [file, bytes] : files)
                if (file == "m.msh" && bytes.find(picture) != std::string::npos) return true;
            return false;
        };
        if (kind == "visual" && meshNames(kWorldHatPicture))
            files.push_back({kWorldHatPicture, World_FlatPng(4, 4, hat)});
        // The flat pictures that generated meshes name by their colour: "tone-rrggbb.png", six hex
        // digits; any other quoted name that begins so is an error.
        std::vector<std::string> tones;
        for (const auto& [file, bytes] : files)
            if (file == "m.msh")
                for (size_t at = bytes.find("\"tone-"); at != std::string::npos; at = bytes.find("\"tone-", at + 1))
                {
                    const size_t end = bytes.find('"', at + 1);
                    const std::string tone = bytes.substr(at + 1, end == std::string::npos ? 20 : end - at - 1);
                    const bool hex = tone.size() == 15 && tone.compare(11, 4, ".png") == 0 &&
                                     std::all_of(tone.begin() + 5, tone.begin() + 11,
                                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
                    if (!hex)
                    {
                        error = where + "/" + file + ": \"" + tone + "\" is no tone picture (tone-rrggbb.png)";
                        return false;
                    }
                    if (std::find(tones.begin(), tones.end(), tone) == tones.end()) tones.push_back(tone);
                }
        for (const std::string& tone : tones)
        {
            const unsigned rgb = unsigned(std::stoul(tone.substr(5, 6), nullptr, 16));
            files.push_back({tone, World_FlatPng(4, 4, {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)})});
        }
        if (kind == "visual" && meshNames(kWorldFloorPicture)) files.push_back({kWorldFloorPicture, World_PlankPng()});
        if (kind == "visual" && meshNames(kWorldHeadTexture))
            files.push_back({kWorldHeadPicture, World_FlatPng(4, 4, kWorldHeadTone)});
        if (kind == "face")
        {
            files.push_back({"logo.png", World_FlatPng(4, 4, {255, 255, 255})});
            // Face pictures are composed at their own size, centred: the head fills the face.
            files.push_back({"head.png", World_FlatPng(256, 256, {255, 255, 255})});
            files.push_back({"empty.png", World_FlatPng(4, 4, {255, 255, 255})});
            // Hair over the head's upper quarter, in its own colour: a clear mask keeps an element's
            // picture as it is (without one the picture is filled with the element's colour).
            files.push_back({"hairmask.png", World_FlatPng(256, 256, {0, 0, 0}, 0)});
            for (size_t i = 0; i < hair.size(); ++i)
            {
                files.push_back({"hair" + std::to_string(i) + ".png", World_FlatPng(256, 256, hair[i], 64)});
                files.push_back({"hair" + std::to_string(i) + "p.png", World_ThingPng(48, hair[i], "hair")});
            }
            // The client fetches a face's pictures one by one from the folder of its name below its
            // own cache folder; the host answers every path ending in "/face/<name>/<file>".
            for (const auto& [file, bytes] : files)
                if (file != "template.des") out["/face/" + name + "/" + file] = bytes;
        }
        // The mesh and its cells are named after the depot: the client shares a mesh's parts between
        // meshes of one file name and material name ("m:shirt"), so two depots' "m.msh" whose
        // materials share a name would draw as one.
        for (auto& [file, bytes] : files)
            if (file == "m.msh" || file == "m.vox") file = name + file.substr(1);
        const std::string depot = VisualPackBytes(name, files);
        out["/" + kind + "/" + name + ".pakc"] = depot;
        out["/" + kind + "/dds/" + name + ".pakc"] = depot;
    }
    if (ec)
    {
        error = folder + ": " + ec.message();
        return false;
    }
    return true;
}
