// Texture coarsening on real texture objects and the texture manager's accounts: the keys the
// visuals report, the video plan and its application from both ends, recollection, the change
// report, totals above 4 GiB and the main-memory drops.
#include "render/scene/ren_coarsener.h"

#include "platform/os_command_line.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture_manager.h"
#include "render/material/dre_material.h"
#include "render/scene/ren_test_scene.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// A device without a graphics API: the texture manager's accounts and a resource manager.
class CoarsenDevice : public DRE_Device
{
public:
    CoarsenDevice() : DRE_Device(1024, 1024) { Device_SetResourceManager(new DRE_ResourceManager()); }
    ~CoarsenDevice() override
    {
        DRE_ResourceManager* manager = Device_GetResourceManager();
        Device_SetResourceManager(nullptr);
        Device_ResourceManagerDelete(&manager);
    }
    void Device_SetFrameBuffer(DRE_FrameBuffer*) override {}
    DRE_FrameBuffer* Device_GetFrameBuffer() override { return nullptr; }
    int32_t Device_ReadRectangle(PIG_Point, PIG_Point, PIG_Bitmap32*) override { return 0; }
    void Device_SetShadowBuffer(DRE_FrameBuffer*) override {}
    DRE_FrameBuffer* Device_GetShadowBuffer() override { return nullptr; }
};

class CoarsenScene : public RenTestScene
{
public:
    CON_ListDLL<REN_Visual>* VisualHost_GetAllVisuals() override { return &m_All; }
};

std::u16string CoarsenName(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class Coarsening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool switched = []
        {
            SwitchTable table;
            table.m_Values["-REN_Coarsener"] = "i";
            REN_Coarsener::GetStaticClass()->Class_ReadLogSwitch();
            return true;
        }();
        (void)switched;
        m_Device = std::make_unique<CoarsenDevice>();
        m_Scene = std::make_unique<CoarsenScene>();
        m_Scene->m_Camera = &m_Scene->m_Transformation;
    }
    void TearDown() override
    {
        m_Scene.reset();
        m_Device.reset();
    }

    DRE_TextureManager* Accounts() { return m_Device->Device_GetTextureManager(); }
    void SetAccount(int32_t account, uint64_t bytes)
    {
        Accounts()->TextureManager_SubtractBytes(account, Accounts()->TextureManager_GetBytes(account));
        Accounts()->TextureManager_AddBytes(account, bytes);
    }

    // A square coarsenable RGBA texture with a full level table, started at the given level. With
    // held data each level keeps one byte more than the next, so that every drop frees bytes.
    DRE_Texture* Texture(int32_t size, int32_t firstLevel = 0, bool held = false)
    {
        const std::string name = "tex" + std::to_string(m_Made++);
        DRE_Texture* t = m_Device->Device_GetResourceManager()->ResourceManager_GetTexture(name.c_str(), 1);
        t->m_SourceName = name.c_str();
        t->m_Flags = DRE_Texture::FLAG_COARSENABLE | DRE_Texture::FLAG_POWER_OF_TWO | DRE_Texture::FLAG_OWNER_FIRST_LEVEL;
        t->Texture_AllocateMipMapChains(1);
        DRE_MipMapChain* chain = t->Texture_GetChain(0);
        EXPECT_EQ(chain->MipMapChain_CreateEmpty({size, size}, DRE_MipMapChain::TF_RGBA8), 1);
        chain->m_TexelFormat = DRE_MipMapChain::TF_RGBA8;
        const int32_t levels = chain->MipMapChain_GetLevelCount();
        if (held)
            for (int32_t i = 0; i < levels; ++i)
                chain->MipMapChain_GetLevel(i)->m_Data = std::make_unique<std::vector<uint8_t>>(size_t(levels - i));
        t->Texture_UpdateMemoryUsage(0);
        t->Texture_SetFirstLevel(firstLevel, 0);
        return t;
    }

    // A visual at (x, 0, 0) whose one fragment draws the texture, with the material's measured areas.
    REN_Visual* Show(DRE_Texture* texture, float x, float areaTexel = 1.0f, float areaModel = 1.0f, int32_t valid = 1)
    {
        const std::u16string name = CoarsenName("mesh" + std::to_string(m_Made++));
        DRE_Mesh* mesh = RenTestMesh(m_Scene->m_Manager, name.c_str(), 1);
        DRE_MaterialProperties& properties = mesh->Mesh_GetMaterial(0)->m_Properties;
        DRE_MaterialTexture& slot = properties.Diffuse.m_Value.DiffuseTexture.m_Value;
        slot.MaterialTexture_SetTexture(texture);
        slot.PropertyFlags.m_Value |= 1u << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
        DRE_MaterialDimension& dimension = properties.Dimension.m_Value;
        dimension.DimensionIsValid.m_Value = valid;
        dimension.DimensionAreaTexel.m_Value = areaTexel;
        dimension.DimensionAreaModel.m_Value = areaModel;
        REN_Visual* visual = m_Scene->Create();
        visual->Visual_SetMesh(REN_Visual::kNoBatchingKey, mesh, 0);
        visual->m_Centre = RenTestAt(x);
        return visual;
    }

    // textures[i] is shown at distance 1 + 0.7 i, so its key rises with i (and no quarter of one
    // key equals another).
    std::vector<DRE_Texture*> Row(int32_t count, int32_t size)
    {
        std::vector<DRE_Texture*> textures;
        for (int32_t i = 0; i < count; ++i)
        {
            textures.push_back(Texture(size));
            Show(textures.back(), 1.0f + 0.7f * float(i));
        }
        return textures;
    }

    static std::set<int32_t> AtLevel(const std::vector<DRE_Texture*>& textures, int32_t level)
    {
        std::set<int32_t> out;
        for (size_t i = 0; i < textures.size(); ++i)
            if (textures[i]->m_FirstLevel == level) out.insert(int32_t(i));
        return out;
    }

    static uint64_t VideoBytes(const std::vector<DRE_Texture*>& textures)
    {
        uint64_t total = 0;
        for (DRE_Texture* t : textures) total += t->Texture_ComputeBytes(t->m_FirstLevel);
        return total;
    }

    std::unique_ptr<CoarsenDevice> m_Device;
    std::unique_ptr<CoarsenScene> m_Scene;
    int32_t m_Made = 0;
};
} // namespace

TEST_F(Coarsening, VisualsReportEachTextureOnceWithItsSmallestKey)
{
    DRE_Texture* shared = Texture(64);
    DRE_Texture* unmeasured = Texture(64);
    DRE_Texture* released = Texture(64);
    DRE_Texture* substitute = Texture(32);
    // key = texels x texel area / (model area x scale^2 / distance^2)
    REN_Visual* far = Show(shared, 3.0f, 2.0f, 4.0f);
    Show(shared, 1.0f, 2.0f, 4.0f);
    Show(unmeasured, 1.0f, 1.0f, 1.0f, 0);
    Show(released, 1.0f);
    released->m_Flags |= DRE_Texture::FLAG_RELEASED;
    DRE_Texture* own = Texture(64);
    REN_Visual* swapped = Show(own, 2.0f);
    swapped->Visual_GetSubstitution(1)->Substitution_Set(own->m_SourceName, substitute);
    m_Scene->Create(); // no mesh: nothing

    std::vector<DRE_Texture*> out;
    const MAT_Vector3 camera{0.0f, 0.0f, 0.0f};
    far->Visual_CoarseningExportTextures(camera, out);
    EXPECT_FLOAT_EQ(shared->m_CoarseningMetric, 4096.0f * 2.0f * 9.0f / 4.0f);
    for (auto* node = m_Scene->m_All.ListDLL_GetFirst(); node; node = node->Node_GetNext())
        node->Node_GetItem()->Visual_CoarseningExportTextures(camera, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], shared);
    EXPECT_EQ(out[1], substitute);
    EXPECT_FLOAT_EQ(shared->m_CoarseningMetric, 4096.0f * 2.0f / 4.0f);
    EXPECT_FLOAT_EQ(substitute->m_CoarseningMetric, 1024.0f * 4.0f);
    EXPECT_EQ(shared->m_Flags & 0x40000u, 0x40000u); // bit 18: reported in this collection
    EXPECT_EQ(unmeasured->m_Flags & 0x40000u, 0u);
    EXPECT_EQ(released->m_Flags & 0x40000u, 0u); // bit 21: never coarsened

    // Taking a texture into a plan clears its bit; a texture that may not start at level 1 (2 x 2
    // has two levels) gives no entry.
    REN_Coarsener::HeapTexture entry;
    uint64_t required = 0, actual = 0;
    EXPECT_EQ(entry.HeapTexture_Init(shared, 0, required, actual), 1);
    EXPECT_EQ(shared->m_Flags & 0x40000u, 0u);
    EXPECT_EQ(entry.HeapTexture_Init(shared, 0, required, actual), 0);
    EXPECT_EQ(required, shared->Texture_ComputeBytes(0));
    EXPECT_EQ(actual, required);
    DRE_Texture* tiny = Texture(2);
    tiny->m_Flags |= 0x40000u;
    EXPECT_EQ(entry.HeapTexture_Init(tiny, 0, required, actual), 0);
    EXPECT_EQ(tiny->m_Flags & 0x40000u, 0u);
}

TEST_F(Coarsening, ChangesComeFromBothEndsOfTheList)
{
    // With no video budget every texture of 64 x 64 (seven levels) is planned at level 4.
    std::vector<DRE_Texture*> textures = Row(25, 64);
    SetAccount(DRE_TextureManager::VIDEO_BUDGET, 0);
    REN_Coarsener coarsener(0, nullptr, 0);
    const std::set<int32_t> frames[] = {{0, 24, 1, 23, 2, 22, 3, 21, 4, 20},
                                        {0, 24, 1, 23, 2, 22, 3, 21, 4, 20, 5, 19, 6, 18, 7, 17, 8, 16, 9, 15},
                                        {}};
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        const uint64_t actual = coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 10, 0, 0);
        EXPECT_EQ(actual, VideoBytes(textures));
        if (frame < 2)
        {
            EXPECT_EQ(AtLevel(textures, 4), frames[frame]);
        }
    }
    EXPECT_EQ(AtLevel(textures, 4).size(), 25u);
    EXPECT_EQ(coarsener.Coarsener_GetChangeCount(), 25);
    // Used up: no further change, and a texture set back stays back until a new collection.
    textures[7]->Texture_SetFirstLevel(0, 0);
    coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 10, 0, 0);
    EXPECT_EQ(textures[7]->m_FirstLevel, 0);
    coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 10, 1, 0);
    EXPECT_EQ(textures[7]->m_FirstLevel, 4);
}

TEST_F(Coarsening, PlanFitsTheBudgetDensestFirst)
{
    struct Case
    {
        const char* name;
        int32_t startLevel; // first level of every texture before the collection
        uint64_t budget;
        std::vector<int32_t> levels; // per texture, nearest (least dense) first
    };
    // 64 x 64: 21844 bytes from level 0, 5460 from 1, 1364 from 2, 340 from 3, 84 from 4.
    const Case cases[] = {
        {"all fits at full size", 0, 4 * 21844, {0, 0, 0, 0}},
        {"coarsened ones come back", 2, 4 * 21844, {0, 0, 0, 0}},
        {"one level off the two densest", 0, 2 * 21844 + 2 * 5460, {0, 0, 1, 1}},
        {"the densest goes furthest", 0, 21844 + 5460 + 1364 + 1364, {0, 1, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<DRE_Texture*> textures = Row(4, 64);
        for (DRE_Texture* t : textures) t->Texture_SetFirstLevel(c.startLevel, 0);
        SetAccount(DRE_TextureManager::VIDEO_BUDGET, c.budget);
        REN_Coarsener coarsener(0, nullptr, 0);
        const uint64_t actual = coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 20, 0, 0);
        EXPECT_EQ(coarsener.Coarsener_GetRequiredBytes(), 4u * 21844u);
        EXPECT_LE(actual, c.budget);
        EXPECT_EQ(actual, VideoBytes(textures));
        for (size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(textures[i]->m_FirstLevel, c.levels[i]) << i;
        if (c.startLevel == 0 && c.levels[3] == 0)
        {
            EXPECT_EQ(coarsener.Coarsener_GetChangeCount(), 0);
        }
    }
}

TEST_F(Coarsening, FramesRecollectEvery251stFrameAndOnChange)
{
    std::vector<DRE_Texture*> textures = Row(25, 64);
    SetAccount(DRE_TextureManager::VIDEO_BUDGET, 0);
    REN_Coarsener coarsener(0, nullptr, 0);
    int32_t changed = 0;
    // Viewport modes 1 and 2 take ten changes a frame, others twenty.
    coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(m_Scene.get(), 1, 1, changed);
    EXPECT_EQ(AtLevel(textures, 4).size(), 10u);
    coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(m_Scene.get(), 0, 2, changed);
    EXPECT_EQ(AtLevel(textures, 4).size(), 25u);

    textures[3]->Texture_SetFirstLevel(0, 0);
    for (int32_t frame = 3; frame < 251; ++frame)
        coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(m_Scene.get(), 0, frame, changed);
    EXPECT_EQ(textures[3]->m_FirstLevel, 0);
    coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(m_Scene.get(), 0, 251, changed);
    EXPECT_EQ(textures[3]->m_FirstLevel, 4);

    // A scene marked changed is collected at once and its mark taken.
    textures[5]->Texture_SetFirstLevel(0, 0);
    changed = 1;
    coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(m_Scene.get(), 0, 252, changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(textures[5]->m_FirstLevel, 4);
    // Another scene is collected at once: without visuals nothing is collected.
    CoarsenScene empty;
    EXPECT_EQ(coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(&empty, 0, 253, changed), 0u);
    EXPECT_EQ(coarsener.Coarsener_GetChangeCount(), 0);
}

TEST_F(Coarsening, ReportNeedsBothSwitchesAndAChange)
{
    struct Case
    {
        const char16_t* arguments;
        int32_t doNotTell;
        size_t lines;
    };
    const Case cases[] = {
        {u"-texturecoarser", 1, 2}, {u"-texturecoarser", 0, 0}, {u"-other", 1, 0}, {u"", 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines);
        TearDown();
        SetUp();
        std::vector<DRE_Texture*> textures = Row(3, 64);
        SetAccount(DRE_TextureManager::VIDEO_BUDGET, 2 * 21844);
        OS_CommandLine line;
        line.CommandLine_AddArguments(c.arguments);
        REN_Coarsener coarsener(0, &line, c.doNotTell);
        LogCapture log;
        coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 20, 0, 0);
        ASSERT_EQ(log.m_Lines.size(), c.lines);
        if (c.lines)
        {
            // 3 x 21844 planned down to 21844 + 2 x 5460: the two densest lose a level.
            EXPECT_NE(log.m_Lines[0].find("maximum/required/actual vid-mem: 43688 / 65532 / 32764"), std::string::npos)
                << log.m_Lines[0];
            EXPECT_NE(log.m_Lines[1].find("number of modified textures: 2"), std::string::npos) << log.m_Lines[1];
            EXPECT_NE(log.m_Lines[1].find("REN_Coarsener::Coarsener_AdjustTextureMemoryVideo"), std::string::npos);
        }
        // No change, no report.
        coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 20, 0, 0);
        EXPECT_EQ(log.m_Lines.size(), c.lines);
    }
}

TEST_F(Coarsening, TotalsAbove4GiBPlanCorrectly)
{
    // Four textures of 16384 x 16384 with fifteen levels: 1,431,655,764 bytes each from level 0.
    std::vector<DRE_Texture*> textures = Row(4, 16384);
    const uint64_t full = 1431655764u;
    ASSERT_EQ(textures[0]->Texture_ComputeBytes(0), full);
    const uint64_t budget = 3 * full + textures[3]->Texture_ComputeBytes(1);
    SetAccount(DRE_TextureManager::VIDEO_BUDGET, budget);
    OS_CommandLine line;
    line.CommandLine_AddArguments(u"-texturecoarser");
    REN_Coarsener coarsener(0, &line, 1);
    LogCapture log;
    const uint64_t actual = coarsener.Coarsener_AdjustTextureMemoryVideo(m_Scene.get(), 20, 0, 0);
    EXPECT_EQ(coarsener.Coarsener_GetRequiredBytes(), 4 * full);
    // Only the densest texture must lose one level.
    EXPECT_EQ(AtLevel(textures, 0), (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(textures[3]->m_FirstLevel, 1);
    EXPECT_EQ(actual, 3 * full + textures[3]->Texture_ComputeBytes(1));
    EXPECT_EQ(actual, VideoBytes(textures));
    ASSERT_EQ(log.m_Lines.size(), 2u);
    EXPECT_NE(log.m_Lines[0].find("4652881232 / 5726623056 / 4652881232"), std::string::npos)
        << log.m_Lines[0];
}

TEST_F(Coarsening, MainMemoryFallsToTheTarget)
{
    // 1024 x 1024 with eleven levels: 5,592,404 bytes, 1,398,100 after one drop.
    struct Case
    {
        uint32_t budgetMiB;
        int32_t textures;
        int32_t drops;
        uint64_t after;
    };
    const Case cases[] = {
        {16, 6, 6, 6 * 1398100u},                // target 8 MiB: half the budget
        {64, 13, 4, 9 * 5592404u + 4 * 1398100u}, // target 54 MiB: the budget less 10 MiB
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.budgetMiB);
        TearDown();
        SetUp();
        SetAccount(DRE_TextureManager::MAIN_BUDGET, uint64_t(c.budgetMiB) << 20);
        std::vector<DRE_Texture*> textures;
        for (int32_t i = 0; i < c.textures; ++i) textures.push_back(Texture(1024, 0, true));
        REN_Coarsener coarsener(0, nullptr, 0);
        EXPECT_EQ(coarsener.Coarsener_IsMainMemoryExceeded(), 1);
        coarsener.Coarsener_AdjustTextureMemoryMain(REN_Coarsener::kMainMarginMiB, {});
        EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES), c.after);
        EXPECT_EQ(coarsener.Coarsener_IsMainMemoryExceeded(), 0);
        int32_t drops = 0;
        for (DRE_Texture* t : textures) drops += t->m_CoarseningCount;
        EXPECT_EQ(drops, c.drops);
    }
}

TEST_F(Coarsening, MainMemoryDropsCoarseTexturesFirstAndSparesProtectedOnes)
{
    // A texture at first level 2 moves down a bucket per drop and is tried once per round; one at
    // level 0 is tried once; a protected one never. Far over budget, the pass ends when a round
    // drops nothing.
    DRE_Texture* coarse = Texture(1024, 2, true);
    DRE_Texture* full = Texture(1024, 0, true);
    DRE_Texture* kept = Texture(1024, 0, true);
    DRE_Texture* tiny = Texture(16, 0, true); // five levels: one drop leaves four
    SetAccount(DRE_TextureManager::MAIN_BUDGET, 1 << 20);
    REN_Coarsener coarsener(0, nullptr, 0);
    DRE_Texture* const protectedTextures[] = {kept};
    coarsener.Coarsener_AdjustTextureMemoryMain(10, protectedTextures);

    EXPECT_EQ(coarse->m_CoarseningCount, 3);
    EXPECT_EQ(coarse->Texture_GetChain(0)->MipMapChain_GetLevelCount(), 8);
    EXPECT_EQ(full->m_CoarseningCount, 1);
    EXPECT_EQ(full->Texture_GetChain(0)->MipMapChain_GetLevelCount(), 10);
    EXPECT_EQ(kept->m_CoarseningCount, 0);
    EXPECT_EQ(kept->Texture_GetChain(0)->MipMapChain_GetLevelCount(), 11);
    EXPECT_EQ(tiny->Texture_GetChain(0)->MipMapChain_GetLevelCount(), 4);
    for (DRE_Texture* t : {coarse, full, kept, tiny}) EXPECT_EQ(t->m_Flags & 0x1000000u, 0u); // bit 24 cleared
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES),
              coarse->m_MainBytes + full->m_MainBytes + kept->m_MainBytes + tiny->m_MainBytes);
    EXPECT_EQ(coarsener.Coarsener_IsMainMemoryExceeded(), 1);

    // Within the budget nothing happens.
    SetAccount(DRE_TextureManager::MAIN_BUDGET, uint64_t(1) << 30);
    coarsener.Coarsener_AdjustTextureMemoryMain(10, {});
    EXPECT_EQ(kept->m_CoarseningCount, 0);
}
