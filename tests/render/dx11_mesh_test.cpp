/*
 * Checks how the mesh renderer picks its depth, blend and cull states, then draws real quads on a
 * device and reads pixels back to judge lighting, colour writes and shadows. The state checks need
 * no device and compare pointers, since the states are shared statics. The drawing tests share one
 * fixture, which fills a transformation, pass, material and item that each test alters before a
 * draw. Shader tables are static and outlive a test, so the fixture empties them before and after
 * each one. A shadow needs its own pass, run into the shadow buffer before the colour pass reads
 * it.
 */
#include "render/dx11_mesh.h"

#include "files/mos_pack_file.h"
#include "render/dre_fragment.h"
#include "render/dre_render_pass.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_shadow_buffer.h"
#include "render/dx11_state_objects.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material_properties.h"
#include "render/mesh/mesh_parts.h"
#include "render/scene/ren_draw_item.h"
#include "render_shader_fixture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Material flag bits as passed to the choosers. The double-sided bit matters for culling but not
// for depth, so alone it yields the same depth state as 0.
constexpr uint32_t kDepthRead = 0x1, kDepthWrite = 0x2, kDoubleSided = 0x4;
} // namespace

TEST(MeshStates, MaterialAndVisualChooseTheSharedStates)
{
    struct Depth
    {
        uint32_t flags;
        DX11_DepthStencilState* expected;
    };
    // Depth write without the test writes nothing: the state without a test is chosen.
    const Depth depths[] = {
        {kDepthRead | kDepthWrite, DX11_DepthStencilState::GetStaticTestAndWrite()},
        {kDepthRead, DX11_DepthStencilState::GetStaticTestOnly()},
        {kDepthWrite, DX11_DepthStencilState::GetStaticNoTest()},
        {0, DX11_DepthStencilState::GetStaticDisabled()},
        {kDoubleSided, DX11_DepthStencilState::GetStaticDisabled()},
    };
    for (const Depth& d : depths)
    {
        SCOPED_TRACE(d.flags);
        EXPECT_EQ(DX11_Mesh::Mesh_ChooseDepthStencil(d.flags), d.expected);
    }
    // The pointer comparison above shows only which state was chosen; this checks that the state
    // really has its depth test off.
    EXPECT_FALSE(DX11_DepthStencilState::GetStaticNoTest()->m_Desc.depthEnable);

    struct Blend
    {
        int32_t mode;
        uint32_t drawFlags;
        DX11_BlendState* expected;
    };
    // Bit 0: solid parts write colour; bit 1: blended parts do. Without, only depth is drawn.
    const Blend blends[] = {
        {1, 0x2, DX11_BlendState::GetStaticPremultiplied()},
        {1, 0x1, DX11_BlendState::GetStaticNoColorWrite()},
        {2, 0x3, DX11_BlendState::GetStaticAdditive()},
        {2, 0x1, DX11_BlendState::GetStaticNoColorWrite()},
        {0, 0x1, DX11_BlendState::GetStaticOpaque()},
        {0, 0x2, DX11_BlendState::GetStaticNoColorWrite()},
        {3, 0x3, DX11_BlendState::GetStaticOpaque()},
        {3, 0x0, DX11_BlendState::GetStaticNoColorWrite()},
    };
    // Which bit counts depends on the mode: modes 1 and 2 look at bit 1, mode 0 at bit 0. So mode
    // 1 with flags 0x1 gets no colour writes, while mode 0 with the same flags stays opaque.
    for (const Blend& b : blends)
    {
        SCOPED_TRACE(testing::Message() << "mode " << b.mode << " flags " << b.drawFlags);
        EXPECT_EQ(DX11_Mesh::Mesh_ChooseBlend(b.mode, b.drawFlags), b.expected);
    }
    // A mask of 0 turns all four channels off, which is what lets the parts above touch depth
    // alone.
    EXPECT_EQ(DX11_BlendState::GetStaticNoColorWrite()->m_Desc.renderTarget[0].renderTargetWriteMask, 0);

    EXPECT_EQ(DX11_Mesh::Mesh_ChooseRasterizer(0, 0x3), DX11_RasterizerState::GetStaticCullBack());
    EXPECT_EQ(DX11_Mesh::Mesh_ChooseRasterizer(kDoubleSided, 0x3),
              DX11_RasterizerState::GetStaticNoCulling());
    // Draw flag 0x8 turns culling off by itself, even though this material is not double-sided.
    EXPECT_EQ(DX11_Mesh::Mesh_ChooseRasterizer(kDepthRead, 0x8), DX11_RasterizerState::GetStaticNoCulling());
}

namespace
{
using namespace render_test;

// Adds the build's data.big as a depot for the scope's lifetime.
class MeshDrawDataBig
{
public:
    // Expectations rather than assertions are used because a fatal assertion cannot return from a
    // constructor; a depot that fails to open is reported and the test goes on.
    MeshDrawDataBig()
    {
        const std::string path = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(MOS_FileName(path.c_str()), 0x22);
        EXPECT_TRUE(depot->Depot_IsOpen()) << path;
        EXPECT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    }
    // Removes all depots of the shared pack file, not just the one added here, so a depot that
    // should outlast this scope must not be registered alongside it.
    ~MeshDrawDataBig() { MOS_PackFile::GetInstance().PackFile_DeleteAllDepots(); }
};

// Returns the static tables to their state before any draw. The flag has to be cleared together
// with the entries: with the flag still set, the next draw would take the empty tables as loaded
// and skip its items.
void MeshDrawResetTables()
{
    for (auto& row : DRE_Mesh::GetStaticShaderTable())
        for (auto& entry : row) entry = nullptr;
    for (int32_t v = 0; v < 2; ++v) DRE_Mesh::GetStaticPBRShaderTable()[v] = nullptr;
    DRE_Mesh::GetStaticShadersLoadedFlag().m_Value = 0;
}

// A quad across the screen, one unit ahead of the camera at the origin, facing it; the camera
// looks along +y with an orthographic projection (depth 0.5 + 0.1 y).
class MeshDraw : public DeviceTest
{
protected:
    // The base set-up and Create come first because the mesh is made through the device's resource
    // manager. If the mesh cannot be made, the assertion ends the set-up and the test body does
    // not run.
    void SetUp() override
    {
        DeviceTest::SetUp();
        Create();
        MeshDrawResetTables();
        m_Mesh = MakeQuad(u"quad", -1, 1, 1);
        ASSERT_NE(m_Mesh, nullptr);

        m_Transformation.Transformation_Reset();
        // Maps x to screen x, z to screen y and y to depth. The quad at y = 1 gets depth 0.5 + 0.1
        // = 0.6, and one at y = 2 gets 0.7, so both lie within 0 to 1 and the nearer one has the
        // smaller depth.
        MAT_Matrix4 projection{{{0, 0, 0.5f, 1}, {1, 0, 0, 0}, {0, 0, 0.1f, 0}, {0, 1, 0, 0}}};
        m_Transformation.Transformation_SetProjection(projection, 0.0f, 1.0f);
        m_Pass.m_Transformation = &m_Transformation;
        // IsEnabled is a bit number, not a mask, hence the shift. Both the base and the diffuse
        // property are switched on.
        m_Material.Base.m_Value.PropertyFlags.m_Value |= 1u << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
        m_Material.Diffuse.m_Value.PropertyFlags.m_Value |= 1u
                                                            << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
        // The item points at the fixture's own material and parameters, so a test can change those
        // members between draws without rebuilding the item.
        m_Item.m_Material = &m_Material;
        m_Item.m_Parameters = &m_Parameters;
        m_Item.m_Fragment = m_Mesh->Mesh_GetFragment(0);
        m_Item.m_Color = {0.8f, 0.6f, 0.4f, 1.0f};
    }
    void TearDown() override
    {
        // The tables are emptied while the device still exists, so their shader references are
        // dropped before the base class tears it down.
        MeshDrawResetTables();
        DeviceTest::TearDown();
    }
    // A mesh of one quad from x0 to x1 (and z -1 to 1) at distance y, facing the camera.
    DRE_Mesh* MakeQuad(const char16_t* name, float x0, float x1, float y)
    {
        MSH_Mesh file(name);
        auto part = mesh_parts::QuadPart(u"paint", {{x0, y, 1}, {x1, y, 1}, {x0, y, -1}, {x1, y, -1}}, {0.0f, -1.0f, 0.0f});
        mesh_parts::AddParts(file, std::move(part));
        DRE_Mesh* mesh = m_Device->Device_GetResourceManager()->ResourceManager_GetMesh(name, 1);
        EXPECT_TRUE(mesh && RTTI_IsKindOf(mesh, DX11_Mesh::GetStaticClass()));
        if (!mesh || mesh->Mesh_Create(file, nullptr) != 1) return nullptr;
        return mesh;
    }
    // The pixel at (u, v) of the screen, 0 to 1 from the top left, as red, green, blue, alpha.
    Pixel Screen(float u, float v)
    {
        PIG_Bitmap32 bitmap;
        EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
        Pixel p = At(bitmap, int32_t(u * kW), kH - 1 - int32_t(v * kH));
        return {p[2], p[1], p[0], p[3]};
    }
    // The pixel at the centre of the screen as red, green, blue, alpha.
    Pixel Centre()
    {
        PIG_Bitmap32 bitmap;
        EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
        Pixel p = At(bitmap, kW / 2, kH / 2);
        return {p[2], p[1], p[0], p[3]};
    }
    // Each channel is compared by itself, so a failure names every channel that is off. The
    // tolerance absorbs rounding to 8 bits.
    static void ExpectNear(const Pixel& got, const Pixel& want, int tolerance, const char* what)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
                << what << ": channel " << c << " is " << got[c] << ", expected " << want[c];
    }

    MeshDrawDataBig m_DataBig;
    DRE_Mesh* m_Mesh = nullptr;
    DOB_Transformation m_Transformation;
    DRE_RenderPass m_Pass;
    DRE_MaterialProperties m_Material;
    REN_Visual::RenderParameters m_Parameters;
    REN_DrawItem m_Item;
};
} // namespace

TEST_F(MeshDraw, AfterTheFirstDrawTheTablesStayLoadedEvenWithEveryProgramMissing)
{
    {
        ShaderPrograms none; // every program missing: the shaders exist but draw nothing
        // The light handle may be null here because this draw serves only to load the tables; its
        // result is not checked.
        m_Mesh->Mesh_Draw(m_Pass, nullptr, m_Item);
        EXPECT_EQ(DRE_Mesh::GetStaticShadersLoadedFlag().ThreadSafeFlag_IsClear(), 0);
    }
    // The tables are not filled again: an emptied entry stays empty and its items are skipped.
    DRE_Mesh::GetStaticShaderTable()[0][0] = nullptr;
    // A result of 0 means the item was skipped; a draw that went through gives 1.
    EXPECT_EQ(m_Mesh->Mesh_Draw(m_Pass, nullptr, m_Item), 0);
    EXPECT_EQ(DRE_Mesh::GetStaticShaderTable()[0][0].Get(), nullptr);
    m_Pass.m_Kind = DRE_RenderPass::KIND_SHADOW;
    // The first draw was a colour draw, yet the shadow entry is filled too: one load covers both
    // kinds. Emptying it then makes the shadow draw skip as well.
    EXPECT_NE(DRE_Mesh::GetStaticShaderTable()[0][1].Get(), nullptr);
    DRE_Mesh::GetStaticShaderTable()[0][1] = nullptr;
    EXPECT_EQ(m_Mesh->Mesh_DrawShadow(m_Pass, m_Item), 0);
}

TEST_F(MeshDraw, LightsSelfIlluminationAndColourWrites)
{
    struct Case
    {
        const char* what;
        bool ambientOn, sunOn;
        uint32_t drawFlags;
        uint32_t options;
        int32_t blending;
        // Share of the item colour (0.8, 0.6, 0.4) expected on screen. A factor of 0.5 gives red
        // 0.8 x 0.5 x 255 = 102, and 1.0 gives 204.
        float factor; // of the item colour; negative: the clear colour stays
    };
    const Case cases[] = {
        {"ambient light only", true, false, 3, 0, 0, 0.5f},
        {"parallel light at 60 degrees", false, true, 3, 0, 0, 0.5f},
        {"both", true, true, 3, 0, 0, 1.0f},
        {"self-illuminated by the visual ignores the lights", true, false, 3 | 0x10, 0, 0, 1.0f},
        {"unless the pass switches self-illumination off", false, true, 3 | 0x10,
         DRE_RenderPass::OPTION_NO_EMISSIVE, 0, 0.5f},
        {"solid parts without colour writes", true, true, 2, 0, 0, -1.0f},
        {"blended parts without colour writes", true, true, 1, 0, 1, -1.0f},
    };
    const float s60 = std::sqrt(3.0f) / 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new light set for each case keeps lights from carrying over to the next one.
        DOB_Illumination set(1, 1, 4);
        if (c.ambientOn)
        {
            DOB_LightAmbient* ambient = set.Illumination_CreateAmbientLight();
            ambient->m_Color = {0.5f, 0.5f, 0.5f};
            ASSERT_EQ(set.Illumination_EnableLight(ambient), 1);
        }
        if (c.sunOn)
        {
            DOB_LightParallel* sun = set.Illumination_CreateParallelLight();
            // The quad's normal is (0, -1, 0), so the cosine between it and the direction back to
            // the light is 0.5. The parallel light thus gives half the item colour, and with the
            // ambient 0.5 the sum is 1.
            sun->m_WorldDirection = {-s60, 0.5f, 0.0f}; // 60 degrees off the quad's normal
            ASSERT_EQ(set.Illumination_EnableLight(sun), 1);
        }
        DOB_Illumination::Handle* handle = set.Illumination_CreateHandle();
        // Pass, item and parameters live through the whole loop, so each case must set all of
        // these fields, even those it leaves at 0.
        m_Parameters.m_RenderFlags = c.drawFlags;
        m_Pass.m_Options = c.options;
        m_Item.m_Blending = c.blending;
        m_Item.m_Blended = c.blending == 1 || c.blending == 2;
        Clear(0, 0, 255, 255);
        EXPECT_EQ(m_Mesh->Mesh_Draw(m_Pass, handle, m_Item), 1);
        const Pixel expected = c.factor < 0 ? Pixel{0, 0, 255, 255}
                                            : Pixel{int(std::lround(0.8f * c.factor * 255)),
                                                    int(std::lround(0.6f * c.factor * 255)),
                                                    int(std::lround(0.4f * c.factor * 255)), 255};
        ExpectNear(Centre(), expected, 2, "centre");
        set.Illumination_ReleaseHandle(handle);
    }
}

TEST_F(MeshDraw, ShadowOfABoxFallsOnThePlaneBehindIt)
{
    // Light along the view; the left half of the screen has a quad between the light and the plane.
    DRE_Mesh* blocker = MakeQuad(u"blocker", -1, 0, 1);
    DRE_Mesh* plane = MakeQuad(u"plane", -1, 1, 2);
    ASSERT_TRUE(blocker && plane);
    // The box spans y from 0 to 3, so the blocker at 1 and the plane at 2 both fall inside the
    // light's view.
    GEO_Box box{{-1, 0, -1}, {1, 3, 1}};
    m_Transformation.Transformation_SetLightFromBox({0, 1, 0}, MAT_Angle(), box);
    auto* shadow = static_cast<DX11_ShadowBuffer*>(
        m_Device->Device_GetResourceManager()->ResourceManager_GetShadowBuffer(u"shadow", 1));
    ASSERT_NE(shadow, nullptr);
    ASSERT_EQ(shadow->ShadowBuffer_Create(1), 1);
    m_Device->Device_SetShadowBuffer(shadow);

    m_Pass.m_Kind = DRE_RenderPass::KIND_SHADOW;
    m_Device->Device_BeginPass(DRE_RenderPass::KIND_SHADOW);
    m_Item.m_Fragment = blocker->Mesh_GetFragment(0);
    EXPECT_EQ(blocker->Mesh_DrawShadow(m_Pass, m_Item), 1);
    m_Device->Device_FinishPass(DRE_RenderPass::KIND_SHADOW);

    DOB_Illumination set(1, 1, 4);
    DOB_LightParallel* sun = set.Illumination_CreateParallelLight();
    sun->m_WorldDirection = {0, 1, 0};
    ASSERT_EQ(set.Illumination_EnableLight(sun), 1);
    DOB_Illumination::Handle* handle = set.Illumination_CreateHandle();
    m_Pass.m_Kind = DRE_RenderPass::KIND_COLOR;
    // With full strength and no ambient light, a shadowed pixel is exactly black, which makes the
    // expected red 0.
    m_Pass.m_ShadowStrength = 1.0f;
    m_Item.m_Fragment = plane->Mesh_GetFragment(0);
    const uint32_t noReceiver = 1u << DRE_MaterialBase::MATERIAL_FLAG::NoShadowReceiver;
    struct Case
    {
        const char* what;
        uint32_t state;    // of the light set: bit 1, the shadow view is placed
        uint32_t addFlags; // of the material
        int shadowed;      // red under the blocker
    };
    const Case cases[] = {
        {"shadow view placed", 2, 0, 0},
        {"no shadow receiver", 2, noReceiver, 204},
        {"shadow view not placed this frame", 0, 0, 204},
    };
    // Kept so that each case starts from the original flags; otherwise the no-receiver bit of the
    // second case would still be set in the third.
    const uint32_t flags = m_Material.Base.m_Value.BaseFlags.m_Value;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set after the handle was created: the draw reads the state of the light set at that
        // moment, so one handle serves all cases.
        set.m_State = c.state;
        m_Material.Base.m_Value.BaseFlags.m_Value = flags | c.addFlags;
        Clear(0, 0, 255, 255);
        EXPECT_EQ(plane->Mesh_Draw(m_Pass, handle, m_Item), 1);
        ExpectNear(Screen(0.25f, 0.5f), {c.shadowed, int(c.shadowed * 0.75f), int(c.shadowed * 0.5f), 255}, 2,
                   "under the blocker");
        // The right half has no blocker and must stay fully lit in all cases: (0.8, 0.6, 0.4) x
        // 255 = (204, 153, 102).
        ExpectNear(Screen(0.75f, 0.5f), {204, 153, 102, 255}, 2, "beside it");
    }
    set.Illumination_ReleaseHandle(handle);
    // The device is detached from the shadow buffer so that later drawing does not go on using it.
    m_Device->Device_SetShadowBuffer(nullptr);
}
