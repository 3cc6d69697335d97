#include "assetconv.h"

#include "figuregen.h"
#include "support/asset_depots.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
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
// A PNG of 8-bit rows, RGB or with alpha RGBA.
std::string PngFromRows(int32_t width, int32_t height, bool alpha, const std::function<const uint8_t*(int32_t)>& row)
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
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
} // namespace

std::string World_FlatPng(int32_t width, int32_t height, const std::array<uint8_t, 3>& rgb, int32_t rows)
{
    const bool band = rows >= 0;
    const size_t channels = band ? 4 : 3;
    std::vector<uint8_t> row(size_t(width) * channels), clear(size_t(width) * channels, 0);
    for (int32_t x = 0; x < width; ++x)
    {
        for (int c = 0; c < 3; ++c) row[size_t(x) * channels + size_t(c)] = rgb[size_t(c)];
        if (band) row[size_t(x) * channels + 3] = 255;
    }
    return PngFromRows(width, height, band, [&](int32_t y) { return !band || y < rows ? row.data() : clear.data(); });
}

std::string World_PlankPng()
{
    // Four planks across, each a shade of its own, with dark joints between them and across each plank.
    constexpr int32_t kSize = 64, kPlank = kSize / 4;
    const std::array<std::array<uint8_t, 3>, 4> shades{{{150, 108, 72}, {138, 98, 64}, {156, 114, 78}, {132, 94, 60}}};
    const std::array<uint8_t, 3> joint{88, 62, 40};
    std::vector<uint8_t> rgb(size_t(kSize * kSize * 3));
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const int32_t plank = x / kPlank;
            const bool seam = x % kPlank == 0 || (y + plank * 23) % kSize == 0;
            const std::array<uint8_t, 3>& c = seam ? joint : shades[size_t(plank)];
            for (size_t k = 0; k < 3; ++k) rgb[size_t(y * kSize + x) * 3 + k] = c[k];
        }
    return PngFromRows(kSize, kSize, false, [&](int32_t y) { return rgb.data() + size_t(y * kSize) * 3; });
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
        // The flat pictures that generated meshes name by their colour: "tone-rrggbb.png".
        std::vector<std::string> tones;
        for (const auto& [file, bytes] : files)
            if (file == "m.msh")
                for (size_t at = bytes.find("\"tone-"); at != std::string::npos; at = bytes.find("\"tone-", at + 1))
                {
                    const std::string tone = bytes.substr(at + 1, 15);
                    unsigned rgb = 0;
                    char tail = 0;
                    if (std::sscanf(tone.c_str(), "tone-%6x.pn%c", &rgb, &tail) == 2 && tail == 'g' &&
                        std::find(tones.begin(), tones.end(), tone) == tones.end())
                        tones.push_back(tone);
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
                files.push_back({"hair" + std::to_string(i) + "p.png", World_FlatPng(8, 8, hair[i])});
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
