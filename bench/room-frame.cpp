// Whole 1280 x 720 frames of a chat room: a textured floor, 300 textured items of six kinds and 20
// skinned avatars (body, head with its composed face, hair, shirt and shoes on a skeleton of 16 bones)
// with their name labels, ten standing in their idle animation and ten walking to and fro in their
// walk animation. "ours" builds the room as the scene tests do (assets served by a loopback host and
// loaded on their whole road) and draws it through the scene controller's beat: the scenes' step,
// the avatars' animation, the scene renderer at the program's default quality (the scene drawn at
// two thirds of the screen, the picture drawn onto the multisampled back buffer) and the present.
// "peer" draws the same meshes with the same programs, textures, skinning and targets in raw OpenGL
// calls, sampling the same animations. Both end every frame by waiting for the rasteriser.
// "figure:frame_room_peer_scene_pass" is the peer's frame cut after the scene's pass: what the
// rasteriser alone takes for the room's draws.
#include "gl_frame.h"

#include "picture/bitmap/pig_bitmap_io.h"

#include "render/dre_device.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_renderer_winos.h"
#include "scene/behaviors/behavior_world.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene_controller.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"

#include "port/desktop/desktop_window.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace port::gpu;

namespace
{

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kItems = 300, kItemKinds = 6, kItemColumns = 20;
constexpr int32_t kAvatars = 20, kWalkers = 10;
constexpr int32_t kRoomX = 24, kRoomY = 16;
constexpr float kPi = std::numbers::pi_v<float>;

// ---- the room's assets ----

// The avatar's skeleton: a name, the parent (-1 the root) and the offset from the parent.
struct RoomBone
{
    const char* name;
    int parent;
    MAT_Vector3 offset;
};
constexpr RoomBone kRoomBones[] = {
    {"root", -1, {0.0f, 0.0f, 0.0f}},        {"pelvis", 0, {0.0f, 0.0f, 0.95f}},
    {"spine1", 1, {0.0f, 0.0f, 0.15f}},      {"spine2", 2, {0.0f, 0.0f, 0.25f}},
    {"neck", 3, {0.0f, 0.0f, 0.25f}},        {"head", 4, {0.0f, 0.0f, 0.1f}},
    {"thigh_l", 1, {-0.12f, 0.0f, -0.05f}},  {"shin_l", 6, {0.0f, 0.0f, -0.45f}},
    {"foot_l", 7, {0.0f, 0.0f, -0.42f}},     {"thigh_r", 1, {0.12f, 0.0f, -0.05f}},
    {"shin_r", 9, {0.0f, 0.0f, -0.45f}},     {"foot_r", 10, {0.0f, 0.0f, -0.42f}},
    {"upperarm_l", 3, {-0.22f, 0.0f, 0.2f}}, {"forearm_l", 12, {0.0f, 0.0f, -0.3f}},
    {"upperarm_r", 3, {0.22f, 0.0f, 0.2f}},  {"forearm_r", 14, {0.0f, 0.0f, -0.3f}},
};
constexpr int32_t kRoomBoneCount = int32_t(std::size(kRoomBones));

// Where the bone is in the bind pose.
MAT_Vector3 RoomBindPosition(int bone)
{
    MAT_Vector3 p{0.0f, 0.0f, 0.0f};
    for (int b = bone; b >= 0; b = kRoomBones[b].parent)
        p = {p.x + kRoomBones[b].offset.x, p.y + kRoomBones[b].offset.y, p.z + kRoomBones[b].offset.z};
    return p;
}

std::vector<std::string> RoomBoneNames()
{
    std::vector<std::string> names;
    for (const RoomBone& b : kRoomBones) names.push_back(b.name);
    return names;
}

std::string RoomSkeleton()
{
    std::vector<std::pair<std::string, MAT_Vector3>> bones;
    std::vector<int> parents;
    for (const RoomBone& b : kRoomBones)
    {
        bones.push_back({b.name, b.offset});
        parents.push_back(b.parent);
    }
    return VisualSkeleton(bones, parents);
}

// A mesh being built: its vertices, triangles and material names.
struct RoomShape
{
    std::vector<GeoVertex> vertices;
    std::vector<GeoTriangle> triangles;
};

// Adds the band of polar angles from..to (0 the top) of an ellipsoid of the radii about the centre,
// in rings x segments quads: its vertices on the bone, texture coordinates u round and v down, its
// triangles of the material.
void RoomEllipsoid(RoomShape& s, const MAT_Vector3& c, const MAT_Vector3& r, int rings, int segments,
                   int bone, int material, float from = 0.0f, float to = kPi)
{
    const int base = int(s.vertices.size());
    for (int ring = 0; ring <= rings; ++ring)
        for (int seg = 0; seg <= segments; ++seg)
        {
            const float theta = from + (to - from) * float(ring) / float(rings);
            const float phi = 2.0f * kPi * float(seg) / float(segments);
            const MAT_Vector3 u{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                std::cos(theta)};
            MAT_Vector3 n{u.x / r.x, u.y / r.y, u.z / r.z};
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = {n.x / length, n.y / length, n.z / length};
            GeoVertex v;
            v.p = {c.x + r.x * u.x, c.y + r.y * u.y, c.z + r.z * u.z};
            v.bone = bone;
            v.n = n;
            v.textured = true;
            v.uv = {float(seg) / float(segments), float(ring) / float(rings)};
            s.vertices.push_back(v);
        }
    for (int ring = 0; ring < rings; ++ring)
        for (int seg = 0; seg < segments; ++seg)
        {
            const int a = base + ring * (segments + 1) + seg, b = a + segments + 1;
            s.triangles.push_back({a, a + 1, b, material});
            s.triangles.push_back({b, a + 1, b + 1, material});
        }
}

// An ellipsoid along the bone, from its start halfway to its child's offset.
void RoomLimb(RoomShape& s, int bone, const MAT_Vector3& toChild, float radius, int rings, int segments,
              int material)
{
    const MAT_Vector3 start = RoomBindPosition(bone);
    const MAT_Vector3 c{start.x + toChild.x / 2, start.y + toChild.y / 2, start.z + toChild.z / 2};
    const float half = std::sqrt(toChild.x * toChild.x + toChild.y * toChild.y + toChild.z * toChild.z) / 2;
    RoomEllipsoid(s, c, {radius, radius, half}, rings, segments, bone, material);
}

// The material file of materials named after their texture files: "<name>" shows "<name>.png".
std::string RoomMaterials(const std::vector<std::string>& names)
{
    std::string json = "{";
    for (size_t i = 0; i < names.size(); ++i)
        json += std::string(i ? "," : "") + "\"Material" + std::to_string(i) +
                "\":{\"Base\":{\"MaterialName\":\"" + names[i] +
                "\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":true},\"Texture\":{\"PropertyFlags\":{"
                "\"IsEnabled\":true},\"FileName\":\"" +
                names[i] + ".png\"}}}";
    return json + "}";
}

// A mesh's files, named after its asset (render meshes and their parts are shared by name): the
// text mesh and its material file.
VisualFiles RoomMeshFiles(const std::string& asset, const RoomShape& s,
                          const std::vector<std::string>& materials, bool skinned)
{
    std::vector<GeoMaterial> named;
    for (const std::string& m : materials) named.push_back({m, ""});
    return {{asset + ".msh",
             GeoMesh(s.vertices, s.triangles, named, skinned ? RoomBoneNames() : std::vector<std::string>{})},
            {asset + ".mat.json", RoomMaterials(materials)}};
}

// A picture of side x side in two colours, squares of the square side.
struct RoomPictureKind
{
    int32_t side, square;
    PIG_Color::BGRA_U8 a, b;
};

PIG_Bitmap32 RoomBitmap(const RoomPictureKind& k)
{
    PIG_Bitmap32 p;
    p.Reconstruct(k.side, k.side);
    for (int32_t y = 0; y < k.side; ++y)
        for (int32_t x = 0; x < k.side; ++x)
            p.Bitmap_At(x, y) = ((x / k.square) ^ (y / k.square)) & 1 ? k.a : k.b;
    return p;
}

std::string RoomPicture(const RoomPictureKind& k)
{
    const PIG_Bitmap32 p = RoomBitmap(k);
    std::vector<PIG_Color::BGRA_U8> pixels;
    for (int32_t y = k.side - 1; y >= 0; --y)
        pixels.insert(pixels.end(), p.Bitmap_GetRow(y), p.Bitmap_GetRow(y) + k.side);
    const std::vector<uint8_t> png =
        EncodePNG(uint32_t(k.side), uint32_t(k.side), PNG_FORMAT_BGRA, pixels.data());
    return std::string(png.begin(), png.end());
}

// The parts of the avatar, each a mesh skinned to the avatar's skeleton.
enum RoomPart
{
    PART_BODY, // the avatar's own mesh: legs, arms, neck
    PART_HEAD, // face in front, skin behind
    PART_HAIR,
    PART_SHIRT,
    PART_SHOES,
    PART_COUNT
};

RoomShape RoomPartShape(RoomPart part)
{
    RoomShape s;
    switch (part)
    {
    case PART_BODY:
        for (int leg : {6, 9})
        {
            RoomLimb(s, leg, kRoomBones[leg + 1].offset, 0.08f, 8, 12, 0);
            RoomLimb(s, leg + 1, kRoomBones[leg + 2].offset, 0.065f, 8, 12, 0);
        }
        for (int arm : {12, 14})
        {
            RoomLimb(s, arm, kRoomBones[arm + 1].offset, 0.055f, 8, 12, 0);
            RoomLimb(s, arm + 1, {0.0f, 0.0f, -0.28f}, 0.045f, 8, 12, 0);
        }
        RoomLimb(s, 4, kRoomBones[5].offset, 0.05f, 4, 12, 0);
        break;
    case PART_HEAD:
    {
        const MAT_Vector3 c = RoomBindPosition(5);
        // The face looks along -y: its half of the head shows the face texture.
        RoomEllipsoid(s, {c.x, c.y, c.z + 0.12f}, {0.11f, 0.12f, 0.14f}, 12, 16, 5, 0, 0.0f, kPi);
        for (GeoTriangle& t : s.triangles)
            if (s.vertices[size_t(t.a)].p.y < c.y) t.material = 1;
        break;
    }
    case PART_HAIR:
    {
        const MAT_Vector3 c = RoomBindPosition(5);
        RoomEllipsoid(s, {c.x, c.y + 0.01f, c.z + 0.14f}, {0.12f, 0.13f, 0.14f}, 6, 16, 5, 0, 0.0f, kPi / 2);
        break;
    }
    case PART_SHIRT:
        RoomLimb(s, 2, kRoomBones[3].offset, 0.17f, 10, 16, 0);
        RoomLimb(s, 3, kRoomBones[4].offset, 0.2f, 10, 16, 0);
        RoomEllipsoid(s, RoomBindPosition(1), {0.18f, 0.12f, 0.12f}, 8, 16, 1, 0);
        break;
    case PART_SHOES:
        for (int foot : {8, 11})
        {
            const MAT_Vector3 f = RoomBindPosition(foot);
            RoomEllipsoid(s, {f.x, f.y - 0.05f, f.z + 0.04f}, {0.06f, 0.13f, 0.05f}, 6, 12, foot, 0);
        }
        break;
    default:
        break;
    }
    return s;
}

// The materials of the part: skin textures come from the avatar's skin, the face from the face
// template.
std::vector<std::string> RoomPartMaterials(RoomPart part)
{
    switch (part)
    {
    case PART_BODY:
        return {"skin"};
    case PART_HEAD:
        return {"skin", "face"};
    case PART_HAIR:
        return {"hair"};
    case PART_SHIRT:
        return {"shirt"};
    case PART_SHOES:
        return {"shoes"};
    default:
        return {};
    }
}

const char* const kRoomPartAssets[PART_COUNT] = {"", "head-01", "hair-01", "body-01", "shoes-01"};

// The pictures: the skin of each palette colour, each part's, the floor's and each item kind's.
RoomPictureKind RoomSkinPicture(size_t colour)
{
    return {64, 8, AvatarSkinColours()[colour], {200, 200, 200, 255}};
}
RoomPictureKind RoomPartPicture(RoomPart part)
{
    const PIG_Color::BGRA_U8 colours[PART_COUNT] = {
        {0, 0, 0, 255}, {0, 0, 0, 255}, {30, 60, 100, 255}, {160, 80, 40, 255}, {40, 40, 40, 255}};
    return {128, 16, colours[part], {220, 220, 220, 255}};
}
constexpr RoomPictureKind kRoomFloorPicture{256, 32, {90, 110, 140, 255}, {200, 210, 220, 255}};

// The slot table: head, hair and the body's shirt as base parts, shoes equipped, all skinned to the
// avatar's skeleton.
std::string RoomSlotTable()
{
    return VisualSlot(0, "head", "ps", "0, 0, 0", "asset = \"head-01\"\n") +
           VisualSlot(1, "hair", "ps", "0, 0, 0", "asset = \"hair-01\"\n") +
           VisualSlot(2, "body", "ps", "0, 0, 0", "asset = \"body-01\"\n") +
           VisualSlot(3, "shoes", "ps", "0, 0, 0", "equip = \"shoes-01\"\n");
}

// The item kinds: an ellipsoid of the radii standing on the floor, of rings x segments quads, and
// its picture.
struct RoomItemKind
{
    MAT_Vector3 radii;
    int rings, segments;
    RoomPictureKind picture;
};
constexpr RoomItemKind kRoomItemKinds[kItemKinds] = {
    {{0.3f, 0.3f, 0.3f}, 8, 8, {128, 16, {40, 80, 200, 255}, {230, 230, 230, 255}}},
    {{0.35f, 0.2f, 0.4f}, 8, 8, {128, 16, {40, 160, 60, 255}, {200, 220, 200, 255}}},
    {{0.2f, 0.2f, 0.5f}, 8, 8, {128, 16, {160, 60, 40, 255}, {240, 200, 180, 255}}},
    {{0.4f, 0.4f, 0.15f}, 8, 8, {128, 16, {60, 60, 60, 255}, {180, 180, 60, 255}}},
    {{0.25f, 0.35f, 0.3f}, 8, 8, {128, 16, {120, 40, 140, 255}, {230, 200, 240, 255}}},
    {{0.3f, 0.3f, 0.35f}, 8, 8, {128, 16, {20, 120, 160, 255}, {250, 240, 200, 255}}},
};

RoomShape RoomItemShape(int kind)
{
    RoomShape s;
    const MAT_Vector3& r = kRoomItemKinds[kind].radii;
    RoomEllipsoid(s, {0.0f, 0.0f, r.z}, r, kRoomItemKinds[kind].rings, kRoomItemKinds[kind].segments, -1, 0);
    return s;
}

// The floor: a grid of kRoomX x kRoomY quads facing up, one texture repeated every four units.
RoomShape RoomFloorShape()
{
    RoomShape s;
    for (int y = 0; y <= kRoomY; ++y)
        for (int x = 0; x <= kRoomX; ++x)
        {
            GeoVertex v;
            v.p = {float(x), float(y), 0.0f};
            v.textured = true;
            v.uv = {float(x) / 4.0f, float(y) / 4.0f};
            s.vertices.push_back(v);
        }
    for (int y = 0; y < kRoomY; ++y)
        for (int x = 0; x < kRoomX; ++x)
        {
            const int a = y * (kRoomX + 1) + x, b = a + kRoomX + 1;
            s.triangles.push_back({a, b, a + 1, 0});
            s.triangles.push_back({a + 1, b, b + 1, 0});
        }
    return s;
}

// ---- the animations ----

// A rotation of the angle about the axis.
MAT_Quaternion RoomTurn(const MAT_Vector3& axis, float angle)
{
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

// The local rotation of the bone at the phase (0 to 1) of the idle (walk = false) or walk animation.
MAT_Quaternion RoomBoneTurn(int bone, float phase, bool walk)
{
    const float wave = std::sin(2.0f * kPi * phase);
    const MAT_Vector3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f};
    if (!walk)
    {
        switch (bone)
        {
        case 2:
            return RoomTurn(y, 0.04f * wave);
        case 3:
            return RoomTurn(x, 0.03f * wave);
        case 5:
            return RoomTurn(y, -0.05f * wave);
        case 12:
            return RoomTurn(y, 0.08f + 0.02f * wave);
        case 14:
            return RoomTurn(y, -0.08f - 0.02f * wave);
        default:
            return {0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    switch (bone)
    {
    case 6:
        return RoomTurn(x, 0.5f * wave);
    case 9:
        return RoomTurn(x, -0.5f * wave);
    case 7:
        return RoomTurn(x, -0.4f * (1.0f - std::cos(2.0f * kPi * phase)) / 2);
    case 10:
        return RoomTurn(x, -0.4f * (1.0f + std::cos(2.0f * kPi * phase)) / 2);
    case 12:
        return RoomTurn(x, -0.35f * wave);
    case 14:
        return RoomTurn(x, 0.35f * wave);
    case 13:
    case 15:
        return RoomTurn(x, 0.3f);
    case 2:
        return RoomTurn({0.0f, 0.0f, 1.0f}, 0.1f * wave);
    default:
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

constexpr float kIdleSeconds = 2.0f, kWalkSeconds = 1.0f;
constexpr int kIdleKeys = 9, kWalkKeys = 9;

// The animation text: every bone with keys at its bind offset and its turn of the phase.
std::string RoomAnimationText(bool walk)
{
    const float seconds = walk ? kWalkSeconds : kIdleSeconds;
    const int keys = walk ? kWalkKeys : kIdleKeys;
    std::string text = "[Animation]\n{\n";
    char line[160];
    for (int b = 0; b < kRoomBoneCount; ++b)
    {
        text += "[B" + std::to_string(b) + "]\n{\nN = \"" + kRoomBones[b].name + "\"\n";
        for (int k = 0; k < keys; ++k)
        {
            const float phase = float(k) / float(keys - 1);
            const MAT_Quaternion q = RoomBoneTurn(b, phase, walk);
            const MAT_Vector3& o = kRoomBones[b].offset;
            std::snprintf(line, sizeof line,
                          "T = %.6f\nP = %.6f,%.6f,%.6f\nRre = %.6f\nRim = %.6f,%.6f,%.6f\n",
                          double(phase * seconds), double(o.x), double(o.y), double(o.z), double(q.w),
                          double(q.x), double(q.y), double(q.z));
            text += "[SV" + std::to_string(k) + "]\n{\n" + line + "}\n";
        }
        text += "}\n";
    }
    return text + "}\n";
}

// ---- ours: the room through the scene controller's beat ----

// Where avatar i stands (standing ones) or starts (walkers, which walk to and fro along x).
MAT_Vector3 RoomAvatarAt(int i)
{
    if (i < kWalkers) return {3.0f, 2.5f + 1.2f * float(i), 0.0f};
    return {4.0f + 1.8f * float(i - kWalkers), 13.8f, 0.0f};
}
// A name of the prefix and number.
std::u16string RoomName(const char* prefix, int i)
{
    const std::string text = prefix + std::to_string(i);
    return std::u16string(text.begin(), text.end());
}

MAT_Vector3 RoomItemAt(int i)
{
    return {0.6f + 1.2f * float(i % kItemColumns), 0.5f + 1.0f * float(i / kItemColumns), 0.0f};
}

class RoomFrameWorld : public BehaviorWorld
{
public:
    void TestBody() override {}

    // The room, loaded, shown and past its grow-in; false (with the failure printed) when it could
    // not be built.
    bool Build()
    {
        SetUp();
        if (HasFailure()) return false;
        ServeRoom();
        m_Grid->Grid_SetCells(kRoomX, kRoomY, 1.0f, 1.0f);
        if (m_Grid->Grid_SetBox({0, 0, 0}, {float(kRoomX), float(kRoomY), 4}) != 1) return false;

        // The scene controller steps and draws the room's scene from its "scenes" node, as in the
        // application's data tree.
        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"scenecontroller", 0));
        DAB_Node* sceneNode = m_Scenes->Node_GetParent();
        sceneNode->Node_ChildDetach(m_Scenes);
        m_Controller->Node_ChildAttach(m_Scenes);
        sceneNode->Node_ChildAttach(m_Controller);
        m_Controller->SceneController_Start();

        SGS_Visual* floor = MakeVisual(u"floor");
        floor->Visual_Reset(SGS_Visual::VK_FLOOR, 1);
        floor->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        floor->Visual_RequestAsset(MOS_StringTemp(u"floor-01"), 0, 4, 0);
        if (!LoadFor(floor)) return false;
        for (int i = 0; i < kItems; ++i)
        {
            const std::u16string name = RoomName("item", i), asset = RoomName("item-", i % kItemKinds);
            SGS_Visual* v = MakeVisual(name.c_str());
            // Plain items (an obstacle item is hidden outside the room's edit mode, and the peer draws
            // every item).
            v->Visual_SetData(MakeItem(name.c_str(), u"item", asset.c_str(), 1000 + i), 1, 0);
            v->Body_SetPosition(RoomItemAt(i), 0);
            if (i < kItemKinds && !LoadFor(v)) return false;
        }
        for (int i = 0; i < kAvatars; ++i)
        {
            const std::u16string name = RoomName("avatar", i);
            SGS_User* avatar = RoomAvatar(name.c_str(), 100 + i, RoomAvatarAt(i), nullptr, nullptr, 1);
            if (!avatar) return false;
            m_Walkers.push_back(avatar);
        }
        m_Walkers.resize(kWalkers);
        // The room in the middle of the screen (as the application's scene template places it),
        // seen from the front, from above.
        m_Scene->Scene_SetScreenPosition({0.5f, 0.5f}, 1);
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        camera->Camera_ShowArea({kRoomX / 2.0f, kRoomY / 2.0f, 0.5f}, {float(kRoomX), float(kRoomY), 1.0f});
        camera->Camera_OrbitToPitch(0.75f, 24.0f, 0.0f);
        camera->Camera_SetZoomA(3.6f, 3.6f, 0.0f);
        // The program's default quality: the scene at two thirds of the screen on a multisampled
        // back buffer.
        m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_MEDIUM);
        // TARVO_ROOM_FRAME_ONE_BY_ONE=1 draws every item on its own (the renderer's flag that
        // switches instanced draws off), to compare.
        if (const char* alone = std::getenv("TARVO_ROOM_FRAME_ONE_BY_ONE"); alone && std::atoi(alone) > 0)
            m_Renderer->Renderer_SetFlag(13, 1);
        // Four seconds of the room: the items grow in, the faces arrive.
        for (int i = 0; i < 240; ++i) Frame();
        return !HasFailure();
    }

    // One beat of the program: the loader's beats, the walkers' next legs, the scene controller's
    // beat (step, draw, present), and the wait for the rasteriser.
    void Frame()
    {
        m_Assets->Frame();
        Walk();
        ++m_Beat;
        m_Controller->RTTI_HeartBeatHandler(m_Beat, m_Beat, 60, float(m_Beat) / 60.0f, 1.0f / 60.0f);
        gl::Finish();
    }

    void Finish() { TearDown(); }

    // Writes the back buffer of the last frame to the PNG file.
    void SavePicture(const char* path)
    {
        PIG_Bitmap32 shot;
        DRE_Device* device = DRE_Device::GetStaticDevice();
        if (device && device->Device_ReadRectangle({0, 0}, {0, 0}, &shot))
            PIG_SaveBitmapToFile(MOS_FileName(path), shot, 0, MOS_StringTemp(u".png"), 0);
    }

    int32_t DrawCalls() const
    {
        DRE_Device* device = DRE_Device::GetStaticDevice();
        return device ? int32_t(device->m_LastDrawCalls) : 0;
    }
    int32_t Triangles() const
    {
        DRE_Device* device = DRE_Device::GetStaticDevice();
        return device ? int32_t(device->m_LastTriangles) : 0;
    }

protected:
    void StartDisplay() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, 32, 0.0f, 1.0f);
        VIS_RenderHost::Install();
        m_Renderer = std::make_unique<REN_Renderer_WinOS>();
        ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);
        // A hidden window's frames are not drawn.
        auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
        ASSERT_NE(window, nullptr);
        port::desktop::ShowAppWindow(window->AppWindow_GetWindow(), port::desktop::kShowNormal);
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, 32, 0.0f, 1.0f);
        m_Renderer->Renderer_UpdateScreenSize();
        StartGlue();
    }
    void TearDown() override
    {
        if (m_Controller)
        {
            // The scenes go with the test's own list; the controller only leaves the tree.
            m_Controller->Node_ChildDetach(m_Scenes);
            m_Controller->Node_GetParent()->Node_ChildAttach(m_Scenes);
            DeleteNode(m_Controller);
            m_Controller = nullptr;
        }
        BehaviorWorld::TearDown();
        REN_SetWindowHost(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }

private:
    // Serves the avatar with its skeleton, parts and animations, the floor and the item kinds.
    void ServeRoom()
    {
        const std::string name(kAvatarAsset, kAvatarAsset + std::char_traits<char16_t>::length(kAvatarAsset));
        VisualFiles avatar =
            RoomMeshFiles(name, RoomPartShape(PART_BODY), RoomPartMaterials(PART_BODY), true);
        avatar.push_back({"m.brb", RoomSkeleton()});
        avatar.push_back({"m.slt", RoomSlotTable()});
        avatar.push_back({"m.vis", AvatarDescription()});
        for (size_t i = 0; i < AvatarSkinColours().size(); ++i)
            avatar.push_back({"skin-0" + std::to_string(i) + ".png", RoomPicture(RoomSkinPicture(i))});
        avatar.push_back({"skin.png", RoomPicture(RoomSkinPicture(0))});
        ServeAvatar(name, avatar);
        const std::string descriptions[PART_COUNT] = {
            "", "[specialtexture]\n{\nface = \"face.png\"\nskin = \"skin.png\"\n}\n", "", "", ""};
        for (int p = PART_HEAD; p < PART_COUNT; ++p)
        {
            const RoomPart part = RoomPart(p);
            VisualFiles files =
                RoomMeshFiles(kRoomPartAssets[p], RoomPartShape(part), RoomPartMaterials(part), true);
            if (!descriptions[p].empty()) files.push_back({"m.vis", descriptions[p]});
            for (const std::string& m : RoomPartMaterials(part))
                files.push_back({m + ".png", RoomPicture(RoomPartPicture(part))});
            Serve(kRoomPartAssets[p], files);
        }
        ServeAnimation("avatar-idle", RoomAnimationText(false));
        ServeAnimation("avatar-walk-m", RoomAnimationText(true));

        VisualFiles floor = RoomMeshFiles("floor-01", RoomFloorShape(), {"floor"}, false);
        floor.push_back({"floor.png", RoomPicture(kRoomFloorPicture)});
        Serve("floor-01", floor);
        for (int k = 0; k < kItemKinds; ++k)
        {
            const std::string material = "item-" + std::to_string(k);
            VisualFiles files = RoomMeshFiles(material, RoomItemShape(k), {material}, false);
            files.push_back({material + ".png", RoomPicture(kRoomItemKinds[k].picture)});
            Serve("item-" + std::to_string(k), files);
        }
    }

    // Sends every walker that stopped on its next leg, between x = 3 and x = 21.
    void Walk()
    {
        for (size_t i = 0; i < m_Walkers.size(); ++i)
        {
            SGS_User* walker = m_Walkers[i];
            SGS_Behavior* active = ActiveOf(walker);
            if (RTTI_IsKindOf(active, SGS_UserWalk::GetStaticClass()) &&
                static_cast<SGS_UserWalk*>(active)->UserWalk_IsMoving())
                continue;
            const MAT_Vector3 at = Where(walker);
            const MAT_Vector3 target{at.x < kRoomX / 2.0f ? 21.0f : 3.0f, RoomAvatarAt(int(i)).y, 0.0f};
            const std::string path = BehaviorWalkPath(walker, target);
            if (!path.empty()) Receive(100 + int32_t(i), BehaviorWalkText(1, path, BehaviorWalkByType(1.0f)));
        }
    }

    GlFramePack m_Pack;
    SGS_SceneController* m_Controller = nullptr;
    std::vector<SGS_User*> m_Walkers;
};

void OursRoom(benchmark::State& state)
{
    auto world = std::make_unique<RoomFrameWorld>();
    if (!world->Build())
    {
        state.SkipWithError("the room could not be built");
        world->Finish();
        return;
    }
    // TARVO_ROOM_FRAME_PICTURE names a PNG file for the scene's picture, to look at (the peer's goes
    // beside it, as "<name>.peer.png").
    if (const char* picture = std::getenv("TARVO_ROOM_FRAME_PICTURE")) world->SavePicture(picture);
    {
        GlFrameCpu cpu(state);
        for (auto _ : state) world->Frame();
    }
    state.counters["draws"] = double(world->DrawCalls());
    state.counters["triangles"] = double(world->Triangles());
    world->Finish();
}

// ---- peer: the same frame in raw OpenGL ----

// The vertex of the peer's meshes: the rigid programs' attributes, then the skinned ones' bone
// registers and weights.
struct RoomPeerVertex
{
    float position[3], normal[3], tangent[3], uv0[2], uv1[2];
    uint32_t bones[4];
    float weights[4];
};

// A mesh in buffers: one vertex array, and the first index and count of each material's triangles.
struct RoomPeerMesh
{
    GLuint array = 0;
    std::vector<std::pair<GLint, GLsizei>> parts;
    GLsizei triangles = 0;
};

RoomPeerMesh RoomPeerMake(const RoomShape& shape, int materials, GLuint program)
{
    std::vector<RoomPeerVertex> vertices;
    for (const GeoVertex& g : shape.vertices)
    {
        RoomPeerVertex v{};
        v.position[0] = g.p.x, v.position[1] = g.p.y, v.position[2] = g.p.z;
        v.normal[0] = g.n.x, v.normal[1] = g.n.y, v.normal[2] = g.n.z;
        // A tangent across the normal, round the up axis.
        const float t[3] = {-g.n.y, g.n.x, 0.0f};
        const float length = std::sqrt(t[0] * t[0] + t[1] * t[1]);
        v.tangent[0] = length > 1e-4f ? t[0] / length : 1.0f;
        v.tangent[1] = length > 1e-4f ? t[1] / length : 0.0f;
        v.uv0[0] = g.uv.x, v.uv0[1] = g.uv.y;
        if (g.bone >= 0)
        {
            v.bones[0] = uint32_t(3 * g.bone);
            v.weights[0] = 1.0f;
        }
        vertices.push_back(v);
    }
    RoomPeerMesh mesh;
    std::vector<uint32_t> indices;
    for (int m = 0; m < materials; ++m)
    {
        const GLint first = GLint(indices.size());
        for (const GeoTriangle& t : shape.triangles)
            if (t.material == m) indices.insert(indices.end(), {uint32_t(t.a), uint32_t(t.b), uint32_t(t.c)});
        mesh.parts.push_back({first, GLsizei(indices.size()) - first});
    }
    mesh.triangles = GLsizei(indices.size() / 3);
    mesh.array =
        GlFrameVertexArray(program, GlFrameBuffer(vertices.data(), vertices.size() * sizeof vertices[0]),
                           GlFrameBuffer(indices.data(), indices.size() * 4), sizeof(RoomPeerVertex),
                           {{"POSITION", 3, 0},
                            {"NORMAL", 3, 12},
                            {"TANGENT", 3, 24},
                            {"TEXCOORD0", 2, 36},
                            {"TEXCOORD1", 2, 44},
                            {"BLENDINDICES", 4, 52, GL_UNSIGNED_INT},
                            {"BLENDWEIGHT", 4, 68}});
    return mesh;
}

// An animation as its keys: per bone, the turns at evenly spaced phases.
struct RoomPeerAnimation
{
    float seconds = 1.0f;
    std::vector<std::vector<MAT_Quaternion>> keys;
};

RoomPeerAnimation RoomPeerKeys(bool walk)
{
    RoomPeerAnimation a;
    a.seconds = walk ? kWalkSeconds : kIdleSeconds;
    const int keys = walk ? kWalkKeys : kIdleKeys;
    for (int b = 0; b < kRoomBoneCount; ++b)
    {
        a.keys.emplace_back();
        for (int k = 0; k < keys; ++k)
            a.keys.back().push_back(RoomBoneTurn(b, float(k) / float(keys - 1), walk));
    }
    return a;
}

// The skinning rows of every bone at the time: the keys around it blended, the bones' systems
// composed down the skeleton, each taken relative to its place in the bind pose.
void RoomPeerPose(const RoomPeerAnimation& a, float time, float rows[kRoomBoneCount * 12])
{
    const float phase = std::fmod(time, a.seconds) / a.seconds;
    MAT_CoordinateSystem world[kRoomBoneCount];
    for (int b = 0; b < kRoomBoneCount; ++b)
    {
        const std::vector<MAT_Quaternion>& keys = a.keys[size_t(b)];
        const float at = phase * float(keys.size() - 1);
        const size_t k = std::min(size_t(at), keys.size() - 2);
        const float f = at - float(k);
        const MAT_Quaternion &p = keys[k], &q = keys[k + 1];
        const float sign = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0.0f ? -1.0f : 1.0f;
        MAT_Quaternion r{p.x + f * (sign * q.x - p.x), p.y + f * (sign * q.y - p.y),
                         p.z + f * (sign * q.z - p.z), p.w + f * (sign * q.w - p.w)};
        const float n = 1.0f / std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        r = {r.x * n, r.y * n, r.z * n, r.w * n};
        MAT_CoordinateSystem local;
        local.axes = r.Quaternion_ToMatrix3();
        local.origin = kRoomBones[b].offset;
        world[b] =
            kRoomBones[b].parent < 0 ? local : world[kRoomBones[b].parent].CoordinateSystem_Multiply(local);
        MAT_CoordinateSystem unbind = MAT_CoordinateSystem::GetStaticIdentity();
        const MAT_Vector3 bind = RoomBindPosition(b);
        unbind.origin = {-bind.x, -bind.y, -bind.z};
        GlFrameRows(world[b].CoordinateSystem_Multiply(unbind), rows + 12 * b);
    }
}

// The camera of ours: the room's middle seen from 24 units away, 0.75 down, through the scene
// camera's wide angle narrowed by the zoom of 3.6.
void RoomPeerCamera(DOB_Transformation& t)
{
    t.Transformation_Reset();
    const float across = std::tan(1.0471976f) / 3.6f, wide = across / (float(kHeight) / float(kWidth));
    DOB_Frustum frustum;
    frustum.Frustum_SetPerspective({0, 0}, 2.0f * std::atan(wide), 2.0f * std::atan(across), 1, 1, 0.1f,
                                   96.0f, 1);
    t.Transformation_SetProjection(frustum.m_Projection, 0.1f, 96.0f);
    MAT_CoordinateSystem eye = MAT_CoordinateSystem::GetStaticIdentity();
    const float c = std::cos(0.75f), s = std::sin(0.75f);
    eye.axes.row[1] = {0.0f, c, -s};
    eye.axes.row[2] = {0.0f, s, c};
    eye.origin = {kRoomX / 2.0f, kRoomY / 2.0f - 24.0f * c, 0.5f + 24.0f * s};
    t.Transformation_SetCameraCoordinateSystem(eye);
}

// A walker's place and heading at the time: to and fro between x = 3 and x = 21.
MAT_CoordinateSystem RoomPeerWalker(int i, float time)
{
    const float leg = 18.0f / SGS_UserWalk::kWalkSpeed, t = std::fmod(time, 2.0f * leg);
    const bool back = t > leg;
    MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
    at.origin = {back ? 21.0f - (t - leg) * SGS_UserWalk::kWalkSpeed : 3.0f + t * SGS_UserWalk::kWalkSpeed,
                 RoomAvatarAt(i).y, 0.0f};
    const float heading = back ? kPi / 2 : -kPi / 2;
    at.axes.row[0] = {std::cos(heading), std::sin(heading), 0.0f};
    at.axes.row[1] = {-std::sin(heading), std::cos(heading), 0.0f};
    return at;
}

// With scenePassOnly the frame ends after the scene's pass (the floor, items and avatars, then a
// wait for the rasteriser): the least that drawing this room takes here, without composition and
// present.
void PeerRoomFrames(benchmark::State& state, bool scenePassOnly, double pacedSeconds = 0.0)
{
    GlPeerContext context(kWidth, kHeight, true);
    GlFramePack pack;
    GlFramePipeline rigid, skinned, bitmap;
    if (!context.Ready() || !pack.open || !rigid.Make("mesh_rigid", "mesh") ||
        !skinned.Make("mesh_animated", "mesh") || !bitmap.Make("bitmap", "bitmap"))
    {
        state.SkipWithError("no OpenGL context or the programs of data.big do not build");
        return;
    }
    // The program's default quality: the scene at two thirds of the screen, then drawn onto the
    // multisampled back buffer, which the present resolves and hands to the window.
    const GlFrameTarget scene(int32_t(float(kWidth) * 0.66f), int32_t(float(kHeight) * 0.66f), 1);
    const GlFrameTarget back(kWidth, kHeight, 4);
    const GlFrameTarget resolved(kWidth, kHeight, 1);

    const RoomPeerMesh floor = RoomPeerMake(RoomFloorShape(), 1, rigid.vertex.program);
    std::vector<RoomPeerMesh> items, parts;
    for (int k = 0; k < kItemKinds; ++k)
        items.push_back(RoomPeerMake(RoomItemShape(k), 1, rigid.vertex.program));
    for (int p = 0; p < PART_COUNT; ++p)
        parts.push_back(RoomPeerMake(RoomPartShape(RoomPart(p)), int(RoomPartMaterials(RoomPart(p)).size()),
                                     skinned.vertex.program));
    const GLuint floorTexture = GlFrameTexture(RoomBitmap(kRoomFloorPicture), true);
    std::vector<GLuint> itemTextures, partTextures;
    for (const RoomItemKind& k : kRoomItemKinds)
        itemTextures.push_back(GlFrameTexture(RoomBitmap(k.picture), true));
    for (int p = 0; p < PART_COUNT; ++p)
        partTextures.push_back(GlFrameTexture(RoomBitmap(RoomPartPicture(RoomPart(p))), true));
    const GLuint skin = GlFrameTexture(RoomBitmap(RoomSkinPicture(0)), true);
    // The generic faces, open and closed.
    const GLuint faces[2] = {
        GlFrameTexture(RoomBitmap({128, 64, {221, 183, 119, 255}, {255, 255, 255, 255}}), true),
        GlFrameTexture(RoomBitmap({128, 64, {221, 183, 119, 255}, {128, 128, 128, 255}}), true)};
    const GLuint meshSampler = GlFrameSampler(GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT);
    const GLuint bitmapSampler = GlFrameSampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    const RoomPeerAnimation idle = RoomPeerKeys(false), walk = RoomPeerKeys(true);

    // The constants that stay: lights, material, texture transforms.
    const std::pair<const char*, std::vector<float>> fixed[] = {
        {"TransformationML", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"IlluminationVS", {0.3f, 0.3f, 0.3f, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, -1, 0}},
        {"TangentSpaceFlips", {1, 1, 1, 1}},
        {"IlluminationPS", std::vector<float>(44, 0.0f)},
        {"LightDirectionParallelW", {0, 0, -1, 0}},
        {"UseShadowMap", {0, 0, 0, 0}},
        {"SamplerDiffuseMaterialColor", {1, 1, 1, 1}},
        {"SamplerDiffuseTextureMode", {2, 0, 0, 0}},
        {"SamplerDiffuseAlphaThresholdAlphaOffset", {244 / 255.0f, 96 / 255.0f, 0, 0}},
        {"SamplerDiffuseTextureTranslation", {0, 0, 0, 0}},
        {"SamplerDiffuseTextureRotation", {1, 0, 0, 1}},
        {"SamplerOcclusionTextureRotation", {1, 0, 0, 1}},
        {"SamplerEmissiveTextureRotation", {1, 0, 0, 1}},
        {"SamplerNormalMapFlipSwap", {1, 1, 1, 0}},
        {"SamplerNormalMapRotation", {1, 0, 0, 1}},
        {"SamplerNormalTextureRotation", {1, 0, 0, 1}},
        {"SpecularColor", {1, 1, 1, 1}},
        {"SamplerSpecularTextureRotation", {1, 0, 0, 1}},
        {"SamplerReflectionTextureRotation", {1, 0, 0, 1}},
    };
    for (GlFramePipeline* p : {&rigid, &skinned})
        for (const auto& [name, values] : fixed) p->Set(name, values.data(), values.size());
    DOB_Transformation camera;
    RoomPeerCamera(camera);
    const MAT_Vector3& eye = camera.Transformation_GetCameraCoordinateSystem().origin;
    const float eyeRow[4] = {eye.x, eye.y, eye.z, 0};
    for (GlFramePipeline* p : {&rigid, &skinned}) p->Set("PositionCameraW", eyeRow, 4);

    // The scene's picture over the whole back buffer.
    const GLuint quad = GlFrameBitmapQuad();
    GlFrameBitmapVertexConstants vc{};
    GlFrameBitmapPlace(MAT_Matrix4{{{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}, 0, 0, vc);
    const float scale[4] = {1, 1, 1, 1}, offset[4] = {0, 0, 0, 0}, flip[4] = {0, 1, 0, 1},
                unit[4] = {1, 1, 0, 0};
    std::memcpy(vc.scale, scale, 16);
    std::memcpy(vc.offset, offset, 16);
    std::memcpy(vc.flip, flip, 16);
    std::memcpy(vc.textureScale, unit, 16);
    std::memcpy(bitmap.vertex.constants.data(), &vc, std::min(sizeof vc, bitmap.vertex.constants.size() * 4));
    const GlFrameBitmapPixelConstants pc{
        {1, 1, 1, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f / 255, 0, 0, 0}};
    std::memcpy(bitmap.pixel.constants.data(), &pc, std::min(sizeof pc, bitmap.pixel.constants.size() * 4));

    const float clear[4] = {1, 1, 1, 1};
    int frames = 0, draws = 0, triangles = 0;
    float bones[kRoomBoneCount * 12];
    // Places the mesh part with the system and draws it with the texture.
    const auto draw = [&](GlFramePipeline& p, const RoomPeerMesh& mesh, size_t part,
                          const MAT_CoordinateSystem& at, GLuint texture)
    {
        camera.Transformation_SetModelCoordinateSystem(at);
        float mc[16], mw[12];
        GlFrameMatrixRows(camera.Transformation_GetModelToClipMatrix(), mc);
        GlFrameRows(at, mw);
        p.Set("TransformationMC", mc, 16);
        p.Set("TransformationMW", mw, 12);
        p.Use();
        gl::BindVertexArray(mesh.array);
        gl::BindTextureUnit(0, texture);
        gl::DrawElementsBaseVertex(GL_TRIANGLES, mesh.parts[part].second, GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(uintptr_t(mesh.parts[part].first) * 4), 0);
        ++draws;
        triangles += mesh.parts[part].second / 3;
    };
    auto frame = [&]
    {
        const float time = float(++frames) / 60.0f;
        draws = triangles = 0;
        scene.Begin(clear);
        GlFrameOpaqueStates();
        gl::BindSampler(0, meshSampler);
        MAT_CoordinateSystem at = MAT_CoordinateSystem::GetStaticIdentity();
        draw(rigid, floor, 0, at, floorTexture);
        for (int i = 0; i < kItems; ++i)
        {
            at.origin = RoomItemAt(i);
            draw(rigid, items[size_t(i % kItemKinds)], 0, at, itemTextures[size_t(i % kItemKinds)]);
        }
        // Blinks: the closed face for a tenth of every three seconds.
        const GLuint face = faces[std::fmod(time, 3.0f) < 0.1f ? 1 : 0];
        for (int a = 0; a < kAvatars; ++a)
        {
            const bool walking = a < kWalkers;
            MAT_CoordinateSystem place = MAT_CoordinateSystem::GetStaticIdentity();
            if (walking)
                place = RoomPeerWalker(a, time);
            else
                place.origin = RoomAvatarAt(a);
            RoomPeerPose(walking ? walk : idle, time + 0.1f * float(a), bones);
            skinned.Set("TransformationSK", bones, kRoomBoneCount * 12);
            for (int p = 0; p < PART_COUNT; ++p)
                for (size_t m = 0; m < parts[size_t(p)].parts.size(); ++m)
                {
                    const GLuint texture = p == PART_BODY   ? skin
                                           : p == PART_HEAD ? (m == 0 ? skin : face)
                                                            : partTextures[size_t(p)];
                    draw(skinned, parts[size_t(p)], m, place, texture);
                }
        }
        if (scenePassOnly)
        {
            gl::Finish();
            return;
        }
        // The scene's picture onto the back buffer.
        back.Begin(clear);
        gl::Disable(GL_CULL_FACE);
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_BLEND);
        bitmap.Use();
        gl::BindVertexArray(quad);
        gl::BindTextureUnit(0, scene.colour);
        gl::BindSampler(0, bitmapSampler);
        gl::DrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, 0);
        ++draws;
        // The present: resolved, turned upright onto the window, handed over.
        gl::BlitNamedFramebuffer(back.fbo, resolved.fbo, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight,
                                 GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::BlitNamedFramebuffer(resolved.fbo, 0, 0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0,
                                 GL_COLOR_BUFFER_BIT, GL_NEAREST);
        context.Swap();
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
    if (const char* picture = std::getenv("TARVO_ROOM_FRAME_PICTURE"))
    {
        PIG_Bitmap32 shot;
        shot.Reconstruct(scene.width, scene.height);
        gl::GetTextureImage(scene.colour, 0, GL_BGRA, GL_UNSIGNED_BYTE, scene.width * scene.height * 4,
                            shot.Bitmap_GetRow(0));
        // Read back top row first.
        PIG_SaveBitmapToFile(MOS_FileName((std::string(picture) + ".peer.png").c_str()), shot, 1,
                             MOS_StringTemp(u".png"), 0);
    }
    if (pacedSeconds > 0.0)
    {
        // As a program drawing at 60 frames a second does: a frame, then a sleep to the next tick.
        using Clock = std::chrono::steady_clock;
        timespec before{}, after{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        int64_t drawn = 0;
        for (auto _ : state)
            while (Clock::now() - start < std::chrono::duration<double>(pacedSeconds))
            {
                frame();
                ++drawn;
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        state.counters["cpu_seconds"] =
            double(after.tv_sec - before.tv_sec) + 1e-9 * double(after.tv_nsec - before.tv_nsec);
        state.counters["seconds"] = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["frames"] = double(drawn);
        return;
    }
    {
        GlFrameCpu cpu(state);
        for (auto _ : state) frame();
    }
    state.counters["draws"] = double(draws);
    state.counters["triangles"] = double(triangles);
}

void PeerRoom(benchmark::State& state)
{
    PeerRoomFrames(state, false);
}

void PeerRoomScenePass(benchmark::State& state)
{
    PeerRoomFrames(state, true);
}

// The peer of the idle benchmark: the frame drawn at 60 a second for the seconds given.
void PeerRoomPaced(benchmark::State& state, double seconds)
{
    PeerRoomFrames(state, false, seconds);
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(PeerRoom)->Name("peer:frame_room")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeerRoomScenePass)
    ->Name("figure:frame_room_peer_scene_pass")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OursRoom)->Name("ours:frame_room")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // TARVO_ROOM_FRAME_PACED_SECONDS adds the paced peer that the idle benchmark measures.
    if (const char* paced = std::getenv("TARVO_ROOM_FRAME_PACED_SECONDS"); paced && std::atof(paced) > 0.0)
        benchmark::RegisterBenchmark("paced:frame_room_peer", PeerRoomPaced, std::atof(paced))
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    return GlFrameMain(argc, argv);
}
