#include "figuregen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <utility>

namespace
{
constexpr float kPi = 3.14159265f;
// The figures look along -y, their left hand on -x; z is up.
constexpr float kFront = -1.0f;

enum Bone
{
    ROOT,
    PELVIS,
    SPINE,
    NECK,
    HEAD,
    UPPERARM_L,
    FOREARM_L,
    HAND_L,
    UPPERARM_R,
    FOREARM_R,
    HAND_R,
    THIGH_L,
    SHIN_L,
    FOOT_L,
    THIGH_R,
    SHIN_R,
    FOOT_R,
    BONE_COUNT
};

// Joint heights of a figure 1.76 m tall with its head on.
const std::vector<FigureBone> kSkeleton = {
    {"root", -1, 0.0f, 0.0f, 0.0f},        {"pelvis", ROOT, 0.0f, 0.0f, 0.95f},
    {"spine", PELVIS, 0.0f, 0.0f, 0.20f},  {"neck", SPINE, 0.0f, 0.0f, 0.27f},
    {"head", NECK, 0.0f, 0.0f, 0.08f},     {"upperarm_l", SPINE, -0.205f, 0.0f, 0.24f},
    {"forearm_l", UPPERARM_L, 0.0f, 0.0f, -0.27f}, {"hand_l", FOREARM_L, 0.0f, 0.0f, -0.25f},
    {"upperarm_r", SPINE, 0.205f, 0.0f, 0.24f},    {"forearm_r", UPPERARM_R, 0.0f, 0.0f, -0.27f},
    {"hand_r", FOREARM_R, 0.0f, 0.0f, -0.25f},     {"thigh_l", PELVIS, -0.095f, 0.0f, -0.03f},
    {"shin_l", THIGH_L, 0.0f, 0.0f, -0.43f},       {"foot_l", SHIN_L, 0.0f, 0.0f, -0.42f},
    {"thigh_r", PELVIS, 0.095f, 0.0f, -0.03f},     {"shin_r", THIGH_R, 0.0f, 0.0f, -0.43f},
    {"foot_r", SHIN_R, 0.0f, 0.0f, -0.42f},
};

struct Vec3
{
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalised(Vec3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0.0f, 0.0f, 1.0f};
}

// Where a bone sits in the bind pose.
Vec3 BindPosition(int bone)
{
    Vec3 p{0.0f, 0.0f, 0.0f};
    for (int b = bone; b >= 0; b = kSkeleton[size_t(b)].parent)
        p = p + Vec3{kSkeleton[size_t(b)].x, kSkeleton[size_t(b)].y, kSkeleton[size_t(b)].z};
    return p;
}

std::string Number(float f)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(std::fabs(f) < 5e-5f ? 0.0f : f));
    return text;
}
std::string Triple(Vec3 v) { return Number(v.x) + "," + Number(v.y) + "," + Number(v.z); }

using Colour = std::array<int, 3>;

struct Material
{
    std::string name;
    std::string texture; // empty: the colour alone
    Colour colour{255, 255, 255};
    bool selfIlluminated = false;
};

struct Vertex
{
    Vec3 p, n;
    float u, v;
    int bone;
};

// A mesh in the making: flat-shaded faces, each vertex bound to one bone.
class MeshText
{
public:
    // A material of a colour alone names the flat picture of that colour ("tone-rrggbb.png"), which
    // the reader makes: a skinned mesh draws its materials through their textures.
    int material(Material m)
    {
        if (m.texture.empty())
        {
            char name[32];
            std::snprintf(name, sizeof name, "tone-%02x%02x%02x.png", m.colour[0], m.colour[1], m.colour[2]);
            m.texture = name;
            m.colour = {255, 255, 255};
        }
        materials_.push_back(m);
        return int(materials_.size()) - 1;
    }
    // A convex face (corners counter-clockwise seen from outside) with its texture coordinates.
    void face(const std::vector<Vec3>& corners, const std::vector<std::array<float, 2>>& uv, int bone, int material)
    {
        const Vec3 n = Normalised(Cross(corners[1] - corners[0], corners[2] - corners[0]));
        const int first = int(vertices_.size());
        for (size_t i = 0; i < corners.size(); ++i)
            vertices_.push_back({corners[i], n, uv.empty() ? 0.5f : uv[i][0], uv.empty() ? 0.5f : uv[i][1], bone});
        for (size_t i = 2; i < corners.size(); ++i)
            triangles_.push_back({first, first + int(i) - 1, first + int(i), material});
    }
    // A prism of n sides around the z axis through (x, y), from z0 to z1, radii (rx, ry) at the bottom
    // and the top, both ends closed. uv gives a side corner's texture coordinates by its angle and end.
    void prism(Vec3 base, float z1, std::array<float, 2> r0, std::array<float, 2> r1, int sides, int bone,
               int material, const std::function<std::array<float, 2>(float, int)>& uv = nullptr)
    {
        std::vector<Vec3> bottom, top;
        std::vector<std::array<float, 2>> uvBottom, uvTop;
        for (int i = 0; i < sides; ++i)
        {
            const float a = 2.0f * kPi * (float(i) + 0.5f) / float(sides);
            bottom.push_back({base.x + r0[0] * std::cos(a), base.y + r0[1] * std::sin(a), base.z});
            top.push_back({base.x + r1[0] * std::cos(a), base.y + r1[1] * std::sin(a), z1});
            if (uv) uvBottom.push_back(uv(a, 0)), uvTop.push_back(uv(a, 1));
        }
        for (int i = 0; i < sides; ++i)
        {
            const int j = (i + 1) % sides;
            face({bottom[size_t(i)], bottom[size_t(j)], top[size_t(j)], top[size_t(i)]},
                 uv ? std::vector<std::array<float, 2>>{uvBottom[size_t(i)], uvBottom[size_t(j)], uvTop[size_t(j)],
                                                        uvTop[size_t(i)]}
                    : std::vector<std::array<float, 2>>{},
                 bone, material);
        }
        std::vector<Vec3> lid(top), floor(bottom.rbegin(), bottom.rend());
        std::vector<std::array<float, 2>> uvLid(uvTop), uvFloor(uvBottom.rbegin(), uvBottom.rend());
        face(lid, uv ? uvLid : std::vector<std::array<float, 2>>{}, bone, material);
        face(floor, uv ? uvFloor : std::vector<std::array<float, 2>>{}, bone, material);
    }
    // A box from the minimum to the maximum corner.
    void box(Vec3 a, Vec3 b, int bone, int material)
    {
        const Vec3 c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                           {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
        for (const auto& f : faces) face({c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, {}, bone, material);
    }

    std::string text(bool skinned) const
    {
        std::ostringstream out;
        out << "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n";
        for (size_t i = 0; i < materials_.size(); ++i)
        {
            const Material& m = materials_[i];
            out << "[Material" << i << "]\n{\n[Base]\n{\nMaterialName = \"" << m.name
                << "\"\n[Flags]\n{\nDoubleSided = 1\n}\n[PropertyFlags]\n{\nIsEnabled = 1\n}\n}\n[Diffuse]\n{\n"
                << "[PropertyFlags]\n{\nIsEnabled = 1\n}\nColor = " << Number(float(m.colour[0]) / 255.0f) << ", "
                << Number(float(m.colour[1]) / 255.0f) << ", " << Number(float(m.colour[2]) / 255.0f) << ", 1\n";
            if (!m.texture.empty())
                out << "[Texture]\n{\n[PropertyFlags]\n{\nIsEnabled = 1\n}\nFileName = \"" << m.texture << "\"\n}\n";
            out << "}\n}\n";
        }
        out << "}\n[Vertex]\n{\n";
        for (size_t i = 0; i < vertices_.size(); ++i)
        {
            const Vertex& v = vertices_[i];
            out << "[V" << i << "]\n{\nP = " << Triple(v.p) << "\nN = " << Triple(v.n) << "\nT = " << Number(v.u)
                << "," << Number(v.v) << "\n";
            if (skinned) out << "[Bone]\n{\nB0 = " << v.bone << "\nW0 = 1.0\n}\n";
            out << "}\n";
        }
        out << "}\n[Triangle]\n{\n";
        for (size_t i = 0; i < triangles_.size(); ++i)
        {
            const Triangle& t = triangles_[i];
            out << "[T" << i << "]\n{\nV0 = " << t.v[0] << "\nV1 = " << t.v[1] << "\nV2 = " << t.v[2]
                << "\nM = " << t.material << "\nG = 0\n}\n";
        }
        out << "}\n";
        if (skinned)
        {
            out << "[BoneMapping]\n{\n";
            for (size_t i = 0; i < kSkeleton.size(); ++i) out << "B" << i << " = \"" << kSkeleton[i].name << "\"\n";
            out << "}\n";
        }
        return out.str();
    }
    std::string visual() const
    {
        std::ostringstream out;
        out << "[visual]\n{\n";
        for (size_t i = 0; i < materials_.size(); ++i)
        {
            out << "material" << i << " = \"" << materials_[i].name << "\"\nsolid" << i << " = 1\n";
            if (materials_[i].selfIlluminated) out << "selfilluminated" << i << " = 1\n";
        }
        out << "}\n";
        return out.str();
    }

private:
    struct Triangle
    {
        int v[3];
        int material;
    };
    std::vector<Material> materials_;
    std::vector<Vertex> vertices_;
    std::vector<Triangle> triangles_;
};

// One item line: its kind, its name and its settings.
struct Item
{
    int line = 0;
    std::string kind, name;
    std::map<std::string, std::string> settings;
};

class Settings
{
public:
    Settings(const Item& item, std::string& error) : item_(item), error_(error) {}
    float number(const std::string& key, float fallback)
    {
        used_.push_back(key);
        auto it = item_.settings.find(key);
        if (it == item_.settings.end()) return fallback;
        char* end = nullptr;
        const float f = std::strtof(it->second.c_str(), &end);
        if (end == it->second.c_str() || *end || !std::isfinite(f) || f < 0.0f || f > 50.0f)
            fail("\"" + key + "\" is no length or factor from 0 to 50");
        return f;
    }
    Colour colour(const std::string& key, Colour fallback)
    {
        used_.push_back(key);
        auto it = item_.settings.find(key);
        if (it == item_.settings.end()) return fallback;
        Colour c{};
        int n = 0;
        char tail = 0;
        if (std::sscanf(it->second.c_str(), "%d,%d,%d%n%c", &c[0], &c[1], &c[2], &n, &tail) != 3 ||
            size_t(n) != it->second.size() || c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] > 255 || c[1] > 255 ||
            c[2] > 255)
            fail("\"" + key + "\" is no colour r,g,b from 0 to 255");
        return c;
    }
    // False with the error set when a setting was given that the item does not take.
    bool done()
    {
        for (const auto& [key, value] : item_.settings)
            if (std::find(used_.begin(), used_.end(), key) == used_.end()) fail("unknown setting \"" + key + "\"");
        return error_.empty();
    }

private:
    void fail(const std::string& what)
    {
        if (error_.empty()) error_ = "line " + std::to_string(item_.line) + ": " + what;
    }
    const Item& item_;
    std::string& error_;
    std::vector<std::string> used_;
};

// The body below the head: bare neck, shoulders, arms and hands in the skin texture, the shirt over
// the chest, trousers over hips and legs, shoes.
FigureFolder Body(const Item& item, std::string& error, const FigureOptions& options, const std::string& idle,
                  const std::string& walk)
{
    Settings s(item, error);
    const float shoulders = s.number("shoulders", 0.40f), waist = s.number("waist", 0.30f),
                hips = s.number("hips", 0.32f), chest = s.number("chest", 0.20f), arm = s.number("arms", 0.085f),
                leg = s.number("legs", 0.13f);
    const Colour shirt = s.colour("shirt", {40, 130, 120}), trousers = s.colour("trousers", {50, 60, 110}),
                 shoes = s.colour("shoes", {70, 45, 30});
    FigureFolder folder{"avatar", item.name, {}};
    if (!s.done()) return folder;

    MeshText mesh;
    // The skin texture comes first: the visual's skin variations replace it by the face's skin tone.
    const int skin = mesh.material({"skin", "skin-tone.png", {255, 255, 255}, true});
    // Flat colours, as the skin: the figure shows its parts by their colours, the same from every side.
    const int top = mesh.material({"shirt", "", shirt, true});
    const int trouser = mesh.material({"trousers", "", trousers, true});
    const int shoe = mesh.material({"shoes", "", shoes, true});
    const Vec3 pelvis = BindPosition(PELVIS), head = BindPosition(HEAD);
    const float shoulderZ = BindPosition(UPPERARM_L).z;
    // Trunk: hips in the trousers, the shirt from the waist up to below the shoulders, a bare yoke.
    mesh.prism({0.0f, 0.0f, pelvis.z - 0.10f}, pelvis.z + 0.06f, {hips / 2, chest * 0.45f},
               {waist / 2, chest * 0.45f}, 8, PELVIS, trouser);
    // The bare yoke joins the neck to both arms: seen from afar, head, neck, arms and hands are one
    // patch of skin.
    mesh.prism({0.0f, 0.0f, pelvis.z + 0.06f}, shoulderZ - 0.09f, {waist / 2, chest * 0.45f},
               {shoulders / 2, chest / 2}, 8, SPINE, top);
    mesh.prism({0.0f, 0.0f, shoulderZ - 0.09f}, shoulderZ + 0.04f, {shoulders / 2, chest / 2},
               {shoulders * 0.40f, chest * 0.42f}, 8, SPINE, skin);
    mesh.prism({0.0f, 0.0f, shoulderZ + 0.02f}, head.z + 0.05f, {0.07f, 0.07f}, {0.065f, 0.065f}, 6, NECK, skin);
    // Arms from the shoulder down, hands a little flatter.
    for (const auto& [upper, fore, hand] : {std::array<int, 3>{UPPERARM_L, FOREARM_L, HAND_L},
                                            std::array<int, 3>{UPPERARM_R, FOREARM_R, HAND_R}})
    {
        const Vec3 s0 = BindPosition(upper), e = BindPosition(fore), w = BindPosition(hand);
        mesh.prism({s0.x, 0.0f, e.z}, s0.z + 0.03f, {arm * 0.48f, arm * 0.48f}, {arm * 0.58f, arm * 0.58f}, 6,
                   upper, skin);
        mesh.prism({s0.x, 0.0f, w.z}, e.z, {arm * 0.40f, arm * 0.40f}, {arm * 0.48f, arm * 0.48f}, 6, fore, skin);
        mesh.prism({s0.x, 0.0f, w.z - 0.15f}, w.z, {arm * 0.34f, arm * 0.52f}, {arm * 0.40f, arm * 0.50f}, 6, hand,
                   skin);
    }
    // Legs from the hip to the ankle, shoes pointing forward.
    for (const auto& [thigh, shin, foot] : {std::array<int, 3>{THIGH_L, SHIN_L, FOOT_L},
                                            std::array<int, 3>{THIGH_R, SHIN_R, FOOT_R}})
    {
        const Vec3 h = BindPosition(thigh), k = BindPosition(shin), a = BindPosition(foot);
        mesh.prism({h.x, 0.0f, k.z}, h.z + 0.02f, {leg * 0.44f, leg * 0.48f}, {leg * 0.56f, leg * 0.6f}, 8, thigh,
                   trouser);
        mesh.prism({h.x, 0.0f, a.z}, k.z, {leg * 0.36f, leg * 0.38f}, {leg * 0.46f, leg * 0.48f}, 8, shin, trouser);
        const float toe = 0.20f * kFront, heel = -0.05f * kFront;
        mesh.box({h.x - leg * 0.42f, std::min(toe, heel), 0.0f}, {h.x + leg * 0.42f, std::max(toe, heel), a.z + 0.03f},
                 foot, shoe);
    }

    std::string skeleton = "# bone, offset from its parent, parent\n";
    for (const FigureBone& b : kSkeleton)
        skeleton += std::string(b.name) + " " + Number(b.x) + " " + Number(b.y) + " " + Number(b.z) +
                    (b.parent < 0 ? std::string() : std::string(" ") + kSkeleton[size_t(b.parent)].name) + "\n";
    // The slots: the body, and the head's: the composed face on the head visual, a nose, a hat.
    const std::string slots =
        "[slot0]\n{\ntype = \"body\"\ntext = \"body\"\nlink = \"rp\"\ntrans = 0, 0, 0\n}\n"
        "[slot1]\n{\ntype = \"nose\"\ntext = \"nose\"\nlink = \"rc\"\ntrans = 0, " +
        Number(0.11f * kFront) +
        ", 0.10\nbone = \"head\"\n}\n"
        "[slot2]\n{\ntype = \"head\"\ntext = \"head\"\nlink = \"rc\"\ntrans = 0, 0, 0\nbone = \"head\"\n"
        "asset = \"worldhead\"\n}\n"
        "[slot3]\n{\ntype = \"hat\"\ntext = \"hat\"\nlink = \"rc\"\ntrans = 0, 0, 0.19\nbone = \"head\"\n}\n";
    folder.files = {{"m.msh", mesh.text(true)},
                    {"skeleton.txt", skeleton},
                    {"m.slt", slots},
                    {"m.vis", "[face]\n{\ndefault = \"" + options.face + "\"\n}\n"
                              "[specialtexture]\n{\nskin = \"skin-tone.png\"\n}\n[texturevariation]\n{\n"
                              "skin0 = \"skin-tone.png\"\n}\n[animation]\n{\ndefault = \"" + idle +
                                  "\"\nwalk = \"" + walk + "\"\n}\n" + mesh.visual()}};
    return folder;
}

// The head: eight sides in the composed face picture, its upper part and the back of it where the
// picture's hair lies. Nothing stands on the face: seen from afar, the head stays one patch of skin.
FigureFolder Head(const Item& item, std::string& error, const std::string& faceTexture)
{
    Settings s(item, error);
    const float width = s.number("width", 0.20f), depth = s.number("depth", 0.23f), height = s.number("height", 0.26f);
    FigureFolder folder{"visual", item.name, {}};
    if (!s.done()) return folder;
    MeshText mesh;
    const int face = mesh.material({"head", faceTexture, {255, 255, 255}, true});
    // The picture's top quarter is hair: the front shows it above the brow, the back down to the nape.
    const auto uv = [](float angle, int end)
    {
        const float front = 0.5f - 0.5f * std::sin(angle) * kFront; // 1 at the face, 0 at the back
        const float u = angle / (2.0f * kPi);
        return std::array<float, 2>{u, end ? 0.02f : 0.06f + 0.84f * front};
    };
    const float chin = 0.0f, brow = height * 0.62f;
    mesh.prism({0.0f, 0.0f, chin}, brow, {width * 0.40f, depth * 0.42f}, {width / 2, depth / 2}, 8, 0, face,
               [&](float a, int end) { return end ? std::array<float, 2>{uv(a, 0)[0], 0.30f} : uv(a, 0); });
    mesh.prism({0.0f, 0.0f, brow}, height, {width / 2, depth / 2}, {width * 0.36f, depth * 0.36f}, 8, 0, face,
               [&](float a, int end)
               {
                   const float front = 0.5f - 0.5f * std::sin(a) * kFront;
                   return std::array<float, 2>{uv(a, 0)[0], end ? 0.02f : 0.30f * front};
               });
    folder.files = {{"m.msh", mesh.text(false)},
                    {"m.vis", "[specialtexture]\n{\nface = \"" + faceTexture + "\"\n}\n" + mesh.visual()}};
    return folder;
}

// A hat in the hat picture: a brim and a crown that sit on the head's upper part.
FigureFolder Hat(const Item& item, std::string& error, const std::string& texture)
{
    Settings s(item, error);
    const float brim = s.number("brim", 0.40f), crown = s.number("crown", 0.25f), height = s.number("height", 0.14f);
    FigureFolder folder{"visual", item.name, {}};
    if (!s.done()) return folder;
    MeshText mesh;
    const int hat = mesh.material({"hat", texture, {255, 255, 255}, false});
    mesh.prism({0.0f, 0.0f, 0.0f}, 0.015f, {brim / 2, brim / 2}, {brim / 2, brim / 2}, 12, 0, hat);
    mesh.prism({0.0f, 0.0f, 0.0f}, height, {crown / 2, crown * 0.54f}, {crown * 0.44f, crown * 0.48f}, 12, 0, hat);
    folder.files = {{"m.msh", mesh.text(false)}, {"m.vis", mesh.visual()}};
    return folder;
}

// A square floor of the given size around its centre, the tile picture repeated once a metre.
FigureFolder Floor(const Item& item, std::string& error, const std::string& texture)
{
    Settings s(item, error);
    const float size = s.number("size", 8.0f);
    FigureFolder folder{"visual", item.name, {}};
    if (!s.done()) return folder;
    MeshText mesh;
    const int floor = mesh.material({"planks", texture, {255, 255, 255}, false});
    const float h = size / 2;
    mesh.face({{-h, -h, 0.0f}, {h, -h, 0.0f}, {h, h, 0.0f}, {-h, h, 0.0f}},
              {{0.0f, size}, {size, size}, {size, 0.0f}, {0.0f, 0.0f}}, 0, floor);
    folder.files = {{"m.msh", mesh.text(false)}};
    return folder;
}

// A wall along x from its centre, standing on the floor, with a skirting board on the room's side.
FigureFolder Wall(const Item& item, std::string& error)
{
    Settings s(item, error);
    const float length = s.number("length", 8.0f), height = s.number("height", 2.6f),
                thickness = s.number("thickness", 0.12f);
    const Colour colour = s.colour("colour", {200, 210, 220}), skirting = s.colour("skirting", {120, 90, 70});
    FigureFolder folder{"visual", item.name, {}};
    if (!s.done()) return folder;
    MeshText mesh;
    const int wall = mesh.material({"wall", "", colour, false});
    const int board = mesh.material({"skirting", "", skirting, false});
    mesh.box({-length / 2, -thickness / 2, 0.0f}, {length / 2, thickness / 2, height}, 0, wall);
    mesh.box({-length / 2, -thickness / 2 - 0.02f, 0.0f}, {length / 2, -thickness / 2, 0.10f}, 0, board);
    folder.files = {{"m.msh", mesh.text(false)}, {"m.vis", mesh.visual()}};
    return folder;
}

// A table: a top on four legs.
FigureFolder Table(const Item& item, std::string& error)
{
    Settings s(item, error);
    const float width = s.number("width", 1.2f), depth = s.number("depth", 0.8f), height = s.number("height", 0.75f);
    const Colour colour = s.colour("colour", {110, 72, 44});
    FigureFolder folder{"visual", item.name, {}};
    if (!s.done()) return folder;
    MeshText mesh;
    const int wood = mesh.material({"wood", "", colour, false});
    const float w = width / 2, d = depth / 2, leg = 0.06f;
    mesh.box({-w, -d, height - 0.05f}, {w, d, height}, 0, wood);
    for (float x : {-w + 0.05f, w - 0.05f - leg})
        for (float y : {-d + 0.05f, d - 0.05f - leg}) mesh.box({x, y, 0.0f}, {x + leg, y + leg, height - 0.05f}, 0, wood);
    folder.files = {{"m.msh", mesh.text(false)}, {"m.vis", mesh.visual()}};
    return folder;
}

// A standing lamp: a foot, a pole and a glowing shade, the light's slot inside the shade.
FigureFolder Lamp(const Item& item, std::string& error)
{
    Settings s(item, error);
    const float height = s.number("height", 1.6f), shade = s.number("shade", 0.4f);
    const Colour pole = s.colour("pole", {60, 60, 66}), glow = s.colour("glow", {250, 226, 150});
    FigureFolder folder{"visual", item.name, {}};
    if (!s.done()) return folder;
    MeshText mesh;
    const int metal = mesh.material({"pole", "", pole, false});
    const int lit = mesh.material({"shade", "", glow, true});
    mesh.prism({0.0f, 0.0f, 0.0f}, 0.04f, {0.16f, 0.16f}, {0.14f, 0.14f}, 10, 0, metal);
    mesh.prism({0.0f, 0.0f, 0.04f}, height - 0.3f, {0.02f, 0.02f}, {0.02f, 0.02f}, 6, 0, metal);
    mesh.prism({0.0f, 0.0f, height - 0.34f}, height, {shade / 2, shade / 2}, {shade * 0.3f, shade * 0.3f}, 10, 0, lit);
    folder.files = {{"m.msh", mesh.text(false)},
                    {"m.slt", "[slot0]\n{\ntype = \"slight\"\ntext = \"light\"\nlink = \"rc\"\ntrans = 0, 0, " +
                                  Number(height - 0.2f) + "\n}\n"},
                    {"m.vis", mesh.visual()}};
    return folder;
}

// A pose a key of an animation gives each bone: rotations (radians about x, y, z) and the root's lift.
struct Pose
{
    std::array<Vec3, BONE_COUNT> turn{};
    float lift = 0.0f;
};

std::string AnimationText(float seconds, int keys, const std::function<Pose(float)>& pose)
{
    std::ostringstream out;
    out << "[Animation]\n{\n";
    std::vector<Pose> poses;
    for (int k = 0; k <= keys; ++k) poses.push_back(pose(float(k) / float(keys)));
    for (size_t b = 0; b < kSkeleton.size(); ++b)
    {
        out << "[B" << b << "]\n{\nN = \"" << kSkeleton[b].name << "\"\n";
        for (int k = 0; k <= keys; ++k)
        {
            const Pose& p = poses[size_t(k)];
            Vec3 at{kSkeleton[b].x, kSkeleton[b].y, kSkeleton[b].z};
            if (b == ROOT) at.z += p.lift;
            out << "[SV" << k << "]\n{\nT = " << Number(seconds * float(k) / float(keys)) << "\nP = " << Triple(at)
                << "\nR = " << Triple(p.turn[b]) << "\n}\n";
        }
        out << "}\n";
    }
    out << "}\n";
    return out.str();
}

// Standing: breathing, the arms and the head moving a little.
FigureFolder Idle(const Item& item, std::string& error)
{
    Settings s(item, error);
    const float seconds = s.number("seconds", 3.0f), sway = s.number("sway", 0.03f), arms = s.number("arms", 0.06f);
    FigureFolder folder{"animation", item.name, {}};
    if (!s.done() || seconds <= 0.0f) return folder;
    const int keys = std::max(2, int(seconds * 6.0f));
    folder.files = {{item.name + ".boa", AnimationText(seconds, keys,
                                                       [&](float t)
                                                       {
                                                           const float c = std::sin(2.0f * kPi * t);
                                                           Pose p;
                                                           p.turn[SPINE].x = sway * c;
                                                           p.turn[HEAD].z = 2.0f * sway * std::sin(4.0f * kPi * t);
                                                           p.turn[UPPERARM_L] = {arms * c, 0.0f, 0.0f};
                                                           p.turn[UPPERARM_R] = {-arms * c, 0.0f, 0.0f};
                                                           p.turn[FOREARM_L].x = p.turn[FOREARM_R].x = -arms;
                                                           p.turn[UPPERARM_L].y = 0.08f;
                                                           p.turn[UPPERARM_R].y = -0.08f;
                                                           return p;
                                                       })}};
    return folder;
}

// Walking: legs swing from the hips, knees bend on the way forward, arms swing against the legs.
FigureFolder Walk(const Item& item, std::string& error)
{
    Settings s(item, error);
    const float seconds = s.number("seconds", 1.0f), stride = s.number("stride", 0.45f),
                arms = s.number("arms", 0.5f), bob = s.number("bob", 0.03f);
    FigureFolder folder{"animation", item.name, {}};
    if (!s.done() || seconds <= 0.0f) return folder;
    const int keys = std::max(2, int(seconds * 16.0f));
    // A turn about x by a positive angle swings a hanging limb backwards.
    const float back = -kFront;
    folder.files = {
        {item.name + ".boa",
         AnimationText(seconds, keys,
                       [&](float t)
                       {
                           const float a = 2.0f * kPi * t, c = std::sin(a);
                           Pose p;
                           p.lift = bob * std::fabs(std::cos(a));
                           p.turn[THIGH_L].x = -stride * c * back;
                           p.turn[THIGH_R].x = stride * c * back;
                           // The knee bends while its leg swings forward.
                           p.turn[SHIN_L].x = stride * 1.4f * std::max(0.0f, std::sin(a + kPi * 0.5f)) * back;
                           p.turn[SHIN_R].x = stride * 1.4f * std::max(0.0f, std::sin(a - kPi * 0.5f)) * back;
                           p.turn[UPPERARM_L].x = arms * c * back;
                           p.turn[UPPERARM_R].x = -arms * c * back;
                           p.turn[FOREARM_L].x = -0.25f * back;
                           p.turn[FOREARM_R].x = -0.25f * back;
                           p.turn[SPINE].z = 0.08f * c;
                           return p;
                       })}};
    return folder;
}
} // namespace

const std::vector<FigureBone>& Figure_Skeleton()
{
    return kSkeleton;
}

bool Figure_Generate(const std::string& description, const FigureOptions& options, std::vector<FigureFolder>& out,
                     std::string& error)
{
    std::vector<Item> items;
    std::istringstream in(description);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        Item item;
        item.line = number;
        if (!(fields >> item.kind)) continue;
        if (!(fields >> item.name) || item.name.find_first_of("/\\.") != std::string::npos)
        {
            error = "line " + std::to_string(number) + ": \"" + item.kind + "\" needs a plain folder name";
            return false;
        }
        for (std::string setting; fields >> setting;)
        {
            const size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0)
            {
                error = "line " + std::to_string(number) + ": \"" + setting + "\" is no name=value setting";
                return false;
            }
            item.settings[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
        items.push_back(item);
    }
    // The figures stand in the idle animation and walk in the walk animation.
    std::string idle, walk;
    for (const Item& item : items)
    {
        if (item.kind == "idle") idle = item.name;
        if (item.kind == "walk") walk = item.name;
    }
    std::map<std::string, int> seen;
    // The line that made each folder, by kind and name: a second item under one name is an error.
    std::map<std::pair<std::string, std::string>, int> made;
    for (const Item& item : items)
    {
        FigureFolder folder;
        if (item.kind == "figure")
            folder = Body(item, error, options, idle, walk);
        else if (item.kind == "head")
            folder = Head(item, error, options.faceTexture);
        else if (item.kind == "hat")
            folder = Hat(item, error, options.hatTexture);
        else if (item.kind == "floor")
            folder = Floor(item, error, options.floorTexture);
        else if (item.kind == "wall")
            folder = Wall(item, error);
        else if (item.kind == "table")
            folder = Table(item, error);
        else if (item.kind == "lamp")
            folder = Lamp(item, error);
        else if (item.kind == "idle")
            folder = Idle(item, error);
        else if (item.kind == "walk")
            folder = Walk(item, error);
        else
            error = "line " + std::to_string(item.line) + ": unknown item \"" + item.kind + "\"";
        if (error.empty() && folder.files.empty())
            error = "line " + std::to_string(item.line) + ": \"seconds\" must be above 0";
        if (!error.empty()) return false;
        if (const auto [at, added] = made.emplace(std::make_pair(folder.kind, folder.name), item.line); !added)
        {
            error = "line " + std::to_string(item.line) + ": \"" + folder.name + "\" is already made by line " +
                    std::to_string(at->second);
            return false;
        }
        ++seen[item.kind];
        out.push_back(folder);
    }
    for (const char* kind : {"figure", "head", "hat", "idle", "walk"})
        if (seen[kind] != (std::string(kind) == "figure" ? std::max(seen[kind], 1) : 1))
        {
            error = std::string("the description needs ") + (std::string(kind) == "figure" ? "a" : "one") + " \"" +
                    kind + "\" item";
            return false;
        }
    return true;
}
