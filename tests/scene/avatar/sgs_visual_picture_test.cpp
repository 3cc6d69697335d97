// Visuals of a stepped room scene as the renderer draws them on Mesa: the scene's render scene is
// drawn from a fixed eye after each stepped and rendered frame and read back at chosen points.
#include "scene/avatar/visual_world.h"

#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "render/render_drawing.h"
#include "render/scene/ren_frame.h"
#include "scene/ady_body.h"
#include "window/vis_render_host.h"

#include <array>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kPictureSize = 64;
const std::array<int, 3> kPictureBackground{0, 0, 64};

// Every drawn triangle shows the diffuse colour of its material.
const char* const kPictureMaterials =
    "{\"Material0\":{\"Base\":{\"MaterialName\":\"stone\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":true}}},"
    "\"Material2\":{\"Base\":{\"MaterialName\":\"glass\"},\"Diffuse\":{\"PropertyFlags\":{\"IsEnabled\":true}}}}";

// The middle of the test mesh's first triangle (the unit square's lower left half) of an item at p.
MAT_Vector3 PictureStone(const MAT_Vector3& p)
{
    return {p.x + 1.0f / 3.0f, p.y + 1.0f / 3.0f, p.z};
}
} // namespace

class VisualPicture : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        if (HasFatalFailure()) return;
        // The scene's viewport answers its render scene to the renderer; the mesh programs come
        // from data.big.
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kPictureSize, kPictureSize}, {0, 0, kPictureSize, kPictureSize}, 32,
                                 0.0f, 1.0f);
        ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, kPictureSize, kPictureSize, 0), 1);
        m_Renderer->Renderer_UpdateScreenSize();
        DOB_LightAmbient* ambient = m_Lights.Illumination_CreateAmbientLight();
        ambient->m_Color = {1.0f, 1.0f, 1.0f};
        ASSERT_EQ(m_Lights.Illumination_EnableLight(ambient), 1);
        ASSERT_NE(m_Scene->Scene_GetViewport(), nullptr);
        ASSERT_NE(m_Scene->Scene_GetRenderScene(), nullptr);
    }
    void TearDown() override
    {
        VisualWorld::TearDown();
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }

    // Serves a plain item whose triangles show their diffuse colour, with the slot table if any.
    void ServeItem(const std::string& name, const std::string& slots = "")
    {
        VisualFiles files = {{"m.msh", mesh_builders::MeshText()}, {"m.mat.json", kPictureMaterials}};
        if (!slots.empty()) files.push_back({"m.slt", slots});
        Serve(name, files);
    }
    SGS_Visual* Place(const char16_t* name, const char16_t* asset, MAT_Vector3 at, int32_t kind = 0)
    {
        SGS_Visual* v = MakeVisual(name);
        v->Visual_Reset(kind, 0);
        if (asset) v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
        v->Body_SetPosition(at, 0);
        return v;
    }

    // Draws the scene's render scene from the eye and reads the screen back.
    void Picture()
    {
        DX11_Device* device = DX11_Device::GetStaticDevice();
        const uint8_t clear[4] = {uint8_t(kPictureBackground[0]), uint8_t(kPictureBackground[1]),
                                  uint8_t(kPictureBackground[2]), 255};
        RenDrawFromEye(*m_Renderer, m_Scene->Scene_GetViewport(), m_Eye, &m_Lights, clear, 0);
        ASSERT_EQ(device->Device_ReadRectangle({0, 0}, {0, 0}, &m_Screen), 1);
    }
    // Whether the world point shows anything but the background in the last picture.
    bool Drawn(const MAT_Vector3& p) const
    {
        if (m_Screen.Bitmap_GetWidth() != kPictureSize) return false;
        const std::array<int32_t, 2> pixel = m_Eye.Pixel(p);
        if (pixel[0] < 0 || pixel[1] < 0 || pixel[0] >= kPictureSize || pixel[1] >= kPictureSize) return false;
        return m_Eye.At(m_Screen, pixel) != kPictureBackground;
    }
    // How many pixels of the last picture show anything but the background.
    int32_t DrawnPixels() const
    {
        if (m_Screen.Bitmap_GetWidth() != kPictureSize) return 0;
        int32_t n = 0;
        for (int32_t y = 0; y < kPictureSize; ++y)
            for (int32_t x = 0; x < kPictureSize; ++x) n += m_Eye.At(m_Screen, {x, y}) != kPictureBackground ? 1 : 0;
        return n;
    }
    // One frame of the scene, then its picture.
    void FramePicture()
    {
        Frame();
        Picture();
    }

    // Three units below (2, 2, 0), looking straight up: the test mesh's triangles face it.
    RenFrameEye m_Eye{{2, 2, -3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, kPictureSize};
    DOB_Illumination m_Lights{1, 1, 4};
    PIG_Bitmap32 m_Screen;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
};

TEST_F(VisualPicture, ARoomItemGrowsInAfterItsFirstRendering)
{
    ServeItem("lamp");
    SGD_Visual* data = MakeItem(u"lamp", u"anim", u"lamp");
    SGS_Visual* v = MakeVisual(u"lamp");
    v->Visual_SetData(data, 1, 0);
    ASSERT_TRUE(LoadFor(v));
    // Loaded, not yet placed: nothing drawn.
    FramePicture();
    const MAT_Vector3 at{1.0f, 1.0f, 0.0f};
    EXPECT_EQ(DrawnPixels(), 0);

    v->Body_SetPosition(at, 0);
    // Frame by frame from the first rendering: the drawn area grows from nothing to the whole
    // item, and the stone's middle shows once the item has grown past two thirds of its size.
    std::vector<bool> stone;
    std::vector<int32_t> area;
    for (int i = 0; i < 14; ++i)
    {
        FramePicture();
        stone.push_back(Drawn(PictureStone(at)));
        area.push_back(DrawnPixels());
    }
    EXPECT_TRUE(Has(m_Trace.Take(), "lamp rendered"));
    EXPECT_LE(area[0], 1);
    EXPECT_FALSE(stone[2]);
    EXPECT_TRUE(stone[10]);
    EXPECT_TRUE(stone[13]);
    EXPECT_GT(area[13], 40);
    EXPECT_GT(area[4], area[13] / 10);
    EXPECT_LT(area[4], area[13] / 2);
    for (int i = 1; i < 14; ++i) EXPECT_GE(area[size_t(i)], area[size_t(i) - 1]) << i;
    EXPECT_EQ(area[13], area[10]);
}

// A one-sided triangle is picked on the side that is drawn: from below (the eye that sees the test
// mesh's triangles) a ray through the stone's middle hits it where it shows; from above it neither
// shows nor is hit.
TEST_F(VisualPicture, AOneSidedTriangleIsPickedFromTheSideItIsDrawnOn)
{
    ServeItem("tile");
    const MAT_Vector3 at{1.0f, 1.0f, 0.0f};
    SGS_Visual* tile = Place(u"tile", u"tile", at);
    ASSERT_TRUE(LoadFor(tile));
    for (int i = 0; i < 14; ++i) FramePicture();
    const MAT_Vector3 stone = PictureStone(at);
    const RenFrameEye below = m_Eye;
    const RenFrameEye above{{2, 2, 3}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, kPictureSize};
    const struct
    {
        const char* side;
        const RenFrameEye& eye;
        bool shown;
    } cases[] = {{"drawn side", below, true}, {"hidden side", above, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.side);
        m_Eye = c.eye;
        Picture();
        EXPECT_EQ(Drawn(stone), c.shown);
        GEO_Ray ray;
        ray.origin = c.eye.origin;
        ray.direction = stone - c.eye.origin;
        ray.direction.Normalize();
        SGS_Visual::PickHit hit;
        ASSERT_EQ(tile->Visual_PickRay(ray, hit, nullptr, MOS_StringTemp(u"")), c.shown ? 1 : 0);
        if (!c.shown) continue;
        EXPECT_NEAR(hit.point.x, stone.x, 1e-4f);
        EXPECT_NEAR(hit.point.y, stone.y, 1e-4f);
        EXPECT_NEAR(hit.point.z, stone.z, 1e-4f);
        EXPECT_LT(MAT_Dot(hit.normal, ray.direction), 0.0f); // the drawn side faces the eye
    }
}

TEST_F(VisualPicture, AHatOnASlotFollowsItsGlidingParent)
{
    ServeItem("seat", VisualSlot(0, "hat", "rc", "0, 2, 0"));
    ServeItem("hat");
    SGS_Visual* seat = Place(u"seat", u"seat", {0.0f, 0.0f, 0.0f});
    SGS_Visual* hat = Place(u"hat", u"hat", {0.0f, 0.0f, 0.0f}, SGS_Visual::VK_ATTACHMENT);
    ASSERT_TRUE(LoadFor(seat));
    ASSERT_TRUE(LoadFor(hat));
    hat->Visual_GetGraph()->VisualGraph_ChainTo(seat->Visual_GetGraph(), 0);
    for (int i = 0; i < 14; ++i) FramePicture();
    EXPECT_TRUE(Drawn(PictureStone({0.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(Drawn(PictureStone({0.0f, 2.0f, 0.0f})));
    EXPECT_FALSE(Drawn(PictureStone({2.5f, 2.0f, 0.0f})));

    // The seat glides 2.5 to the right over half a second; the hat is on its slot all the way.
    seat->Body_GetDynamics()->Body_SetTargetPosition({2.5f, 0.0f, 0.0f}, 0, 0.5f);
    bool between = false;
    for (int i = 0; i < 20; ++i)
    {
        FramePicture();
        const float x = seat->Body_GetWorld().origin.x;
        EXPECT_TRUE(Drawn(PictureStone({x, 2.0f, 0.0f}))) << "frame " << i << " at " << x;
        between = between || (x > 1.0f && x < 1.5f);
    }
    EXPECT_TRUE(between);
    EXPECT_TRUE(Drawn(PictureStone({2.5f, 0.0f, 0.0f})));
    EXPECT_TRUE(Drawn(PictureStone({2.5f, 2.0f, 0.0f})));
    EXPECT_FALSE(Drawn(PictureStone({0.0f, 2.0f, 0.0f})));
    EXPECT_FALSE(Drawn(PictureStone({0.0f, 0.0f, 0.0f})));
}

TEST_F(VisualPicture, AGroupOfTenStaysHiddenUntilItsTenthIsReady)
{
    // A root with nine "rp" slots on a grid of four columns; the root's own place is the first.
    std::string slots;
    std::vector<MAT_Vector3> places{{0.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 9; ++i)
    {
        const MAT_Vector3 p{1.3f * float((i + 1) % 4), 1.3f * float((i + 1) / 4), 0.0f};
        places.push_back(p);
        slots += VisualSlot(i, "part", "rp", std::to_string(p.x) + ", " + std::to_string(p.y) + ", 0");
    }
    ServeItem("base", slots);
    ServeItem("part");
    m_Eye = {{2.0f, 1.3f, -3.5f}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, kPictureSize};
    SGS_Visual* root = Place(u"root", u"base", places[0]);
    std::vector<SGS_Visual*> parts;
    for (int i = 0; i < 9; ++i)
    {
        const std::u16string name = u"part" + std::u16string(1, char16_t(u'0' + i));
        // The tenth member of the group asks for its asset only later.
        SGS_Visual* part = Place(name.c_str(), i < 8 ? u"part" : nullptr, places[size_t(i) + 1],
                                 SGS_Visual::VK_ATTACHMENT);
        part->Visual_GetGraph()->VisualGraph_ChainTo(root->Visual_GetGraph(), i);
        parts.push_back(part);
    }
    ASSERT_TRUE(LoadFor(root));
    ASSERT_TRUE(LoadFor(parts[0]));
    for (int i = 0; i < 20; ++i) FramePicture();
    for (size_t i = 0; i < places.size(); ++i) EXPECT_FALSE(Drawn(PictureStone(places[i]))) << i;

    parts[8]->Visual_RequestAsset(MOS_StringTemp(u"part"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(parts[8]));
    for (int i = 0; i < 14; ++i) FramePicture();
    for (size_t i = 0; i < places.size(); ++i) EXPECT_TRUE(Drawn(PictureStone(places[i]))) << i;
}
