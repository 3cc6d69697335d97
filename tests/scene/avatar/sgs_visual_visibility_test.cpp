// Readiness and visibility of visuals over ticks of a stepped and rendered room scene.
#include "scene/avatar/visual_world.h"

#include "scene/ady_body.h"
#include "scene/embeds/emb_embeds.h"

namespace
{
using Events = std::vector<std::string>;

const char* const kVisibilityAnimatedVis = "[animation]\n{\ndefault = \"idle-01\"\n}\n";
} // namespace

class VisualVisibility : public VisualWorld
{
protected:
    // The item "lamp" bound and its asset loaded, without coordinates yet; null when it did not load.
    SGS_Visual* LoadedLamp()
    {
        ServePlain("lamp");
        SGD_Visual* data = MakeItem(u"lamp", u"anim", u"lamp");
        SGS_Visual* v = MakeVisual(u"lamp");
        v->Visual_SetData(data, 1, 0);
        return LoadFor(v) ? v : nullptr;
    }
};

TEST_F(VisualVisibility, EachValidityCheckLogsItsReason)
{
    ServePlain("lamp");
    ServePlain("pet", kVisibilityAnimatedVis);
    SGS_Visual* lamp = MakeVisual(u"lamp");
    lamp->Visual_Reset(0, 0);
    m_Assets->Lines().clear();
    EXPECT_EQ(lamp->Visual_HasValidAssets(1, 0), 0);
    EXPECT_TRUE(m_Assets->Lines().empty());
    EXPECT_EQ(lamp->Visual_HasValidAssets(1, 1), 0);
    EXPECT_EQ(m_Assets->Lines(),
              (std::vector<std::string>{"[ERROR] SGS_Visual::Visual_HasValidAssets() - visual-lamp: asset is not set!"}));

    lamp->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(lamp));
    SGA_Visual* asset = lamp->Visual_GetCurrentAsset();
    lamp->Visual_SetFlags(lamp->Visual_GetFlags() & ~0xE0u);
    asset->m_State = SGA_Asset::ASSET_STATE::loading;
    m_Assets->Lines().clear();
    EXPECT_EQ(lamp->Visual_HasValidAssets(7, 1), 0);
    EXPECT_EQ(m_Assets->Lines(),
              (std::vector<std::string>{"[ERROR] SGS_Visual::Visual_HasValidAssets() - lamp: asset is not loaded!"}));
    asset->m_State = SGA_Asset::ASSET_STATE::loaded;
    EXPECT_EQ(lamp->Visual_HasValidAssets(7, 1), 1);
    // Passed checks are remembered until a rebuild.
    EXPECT_EQ(lamp->Visual_GetFlags() & 0xE0u, 0xE0u);
    asset->m_State = SGA_Asset::ASSET_STATE::loading;
    EXPECT_EQ(lamp->Visual_HasValidAssets(7, 1), 1);
    lamp->Visual_Rebuild(1);
    EXPECT_EQ(lamp->Visual_HasValidAssets(1, 0), 0);
    asset->m_State = SGA_Asset::ASSET_STATE::loaded;

    // Default animations need the animation embed (the embeds start makes it), playing.
    SGS_Visual* pet = MakeVisual(u"pet");
    pet->Visual_Reset(0, 0);
    pet->Visual_RequestAsset(MOS_StringTemp(u"pet"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(pet));
    pet->Visual_StopEmbeds(0);
    m_Assets->Lines().clear();
    EXPECT_EQ(pet->Visual_HasValidAssets(3, 1), 1);
    EXPECT_EQ(pet->Visual_HasValidAssets(4, 1), 0);
    pet->Visual_StartEmbeds(0);
    EMB_Animation* animation = pet->Visual_GetAnimationEmbed();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(pet->Visual_HasValidAssets(4, 1), 0);
    animation->m_AnimationFlags |= EMB_Animation::FLAG_ACTIVE;
    EXPECT_EQ(pet->Visual_HasValidAssets(4, 1), 1);
    EXPECT_EQ(m_Assets->Lines(),
              (std::vector<std::string>{
                  "[ERROR] SGS_Visual::Visual_HasValidAssets() - pet: default animation is not loaded",
                  "[ERROR] SGS_Visual::Visual_HasValidAssets() - pet: default animation is not playing!"}));
}

TEST_F(VisualVisibility, AParkedVisualDrawsNoFrameUntilShownThenGrowsIn)
{
    SGS_Visual* v = LoadedLamp();
    ASSERT_NE(v, nullptr);
    // Loaded but without coordinates, two minutes on: parked near 0.01 and not drawn, it changes
    // nothing the frame's signature reads (a change there draws the room's frame whole), beat
    // after beat.
    m_Beat = 30 * 120;
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(v->Member_IsDrawn(), 0);
    const auto changes = [] { return SGS_Body::Body_GetChangeStamp() - SGS_Body::Body_GetPoseChanges(); };
    const uint32_t before = changes();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(changes(), before);
    EXPECT_LT(v->Body_GetScale(0).x, 0.011f);

    // Placed: shown, it grows in to full size in 0.3 s (nine beats of 1/30 s).
    v->Body_SetPosition({1.0f, 2.0f, 0.0f}, 0);
    for (int i = 0; i < 13; ++i) Frame();
    EXPECT_EQ(v->Member_IsDrawn(), 1);
    EXPECT_EQ(v->Body_GetScale(0).x, 1.0f);
}

TEST_F(VisualVisibility, ShownOnlyOnceLoadedAndPlacedThenGrowsIn)
{
    SGS_Visual* v = LoadedLamp();
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    // Loaded but without coordinates: not drawn.
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp asset 0"}));
    EXPECT_EQ(v->Member_IsDrawn(), 0);
    EXPECT_FALSE(v->Visual_GetRenderVisual()->Visual_IsVisible());

    v->Body_SetPosition({1.0f, 2.0f, 0.0f}, 0);
    Frame();
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp can", "lamp visibility 1", "lamp rendered"}));
    const uint32_t shown = SGS_Visual::VF_CAN_BE_RENDERED | SGS_Visual::VF_CAN_BE_RENDERED_FIRED |
                           SGS_Visual::VF_SHOWN | SGS_Visual::VF_WANTS_SHOWN | SGS_Visual::VF_RENDERED_INITIALLY |
                           SGS_Visual::VF_GROW_IN;
    EXPECT_EQ(v->Visual_GetFlags() & shown, shown);
    EXPECT_EQ(v->Visual_GetFlags() & SGS_Visual::VF_SHOW_PENDING, 0u);
    EXPECT_TRUE(v->Visual_GetRenderVisual()->Visual_IsVisible());
    // The reset's show ran with duration 0 right after the first rendering.
    EXPECT_EQ(v->Member_GetVisibility(), 1.0f);
    EXPECT_EQ(v->Visual_GetRenderVisual()->m_Instance.m_Placement.origin.y, 2.0f);

    // The grow-in: from 0.01 to 1 in 0.3 s (nine beats of 1/30 s).
    std::vector<float> scales;
    for (int i = 0; i < 12; ++i)
    {
        scales.push_back(v->Body_GetScale(0).x);
        Frame();
    }
    EXPECT_LT(scales[0], 0.2f);
    EXPECT_GT(scales[5], scales[2]);
    EXPECT_LT(scales[5], 1.0f);
    EXPECT_EQ(scales[11], 1.0f);
    EXPECT_FLOAT_EQ(v->Visual_GetRenderVisual()->m_Scale, 1.0f);

    // Not wanting any more: hidden; again: shown, without a second first rendering.
    v->Member_SetFlags(v->Member_GetFlags() | SGS_Member::MF_FILTERED);
    Frame();
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp visibility 0"}));
    EXPECT_FALSE(v->Visual_GetRenderVisual()->Visual_IsVisible());
    v->Member_SetFlags(v->Member_GetFlags() & ~uint32_t(SGS_Member::MF_FILTERED));
    Frame();
    EXPECT_EQ(m_Trace.Take(), (Events{"lamp visibility 1"}));

    // Readiness cleared again (as the avatar does): no second VisualCanBeRendered.
    v->Visual_SetFlags(v->Visual_GetFlags() & ~uint32_t(SGS_Visual::VF_CAN_BE_RENDERED));
    Frame();
    Frame();
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_TRUE(v->Visual_GetFlags() & SGS_Visual::VF_CAN_BE_RENDERED);
}

TEST_F(VisualVisibility, AHideBeforeTheFirstRenderingWinsAndDisabledVisualsStayHidden)
{
    ServePlain("lamp");
    SGS_Visual* hidden = MakeVisual(u"hidden");
    SGS_Visual* off = MakeVisual(u"off");
    for (SGS_Visual* v : {hidden, off})
    {
        v->Visual_Reset(0, 0);
        v->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    }
    // Show (by the reset), then hide: the hide waits and wins.
    EXPECT_EQ(hidden->Visual_Hide(0.5f, 0.0f), 0);
    EXPECT_EQ(hidden->Visual_GetFlags() & (SGS_Visual::VF_HIDE_PENDING | SGS_Visual::VF_SHOW_PENDING),
              SGS_Visual::VF_HIDE_PENDING);
    off->Visual_SetFlags(off->Visual_GetFlags() & ~uint32_t(SGS_Visual::VF_ENABLED));
    ASSERT_TRUE(LoadFor(hidden));
    Frame();
    Frame();
    const Events events = m_Trace.Take();
    EXPECT_TRUE(Has(events, "hidden rendered"));
    EXPECT_TRUE(Has(events, "off can"));
    EXPECT_FALSE(Has(events, "off visibility 1"));
    EXPECT_EQ(hidden->Visual_GetFlags() & SGS_Visual::VF_HIDE_PENDING, 0u);
    EXPECT_EQ(hidden->Member_GetVisibility(), 0.0f);
    EXPECT_EQ(hidden->Visual_GetFlags() & SGS_Visual::VF_GROW_IN, 0u);
    EXPECT_EQ(off->Member_IsDrawn(), 1);
    EXPECT_FALSE(off->Visual_GetRenderVisual()->Visual_IsVisible());
    // Once rendered, show and hide act at once.
    EXPECT_NE(hidden->Visual_Show(0.0f, 0.0f), 0);
    EXPECT_EQ(hidden->Member_GetVisibility(), 1.0f);
}

TEST_F(VisualVisibility, AGroupStaysHiddenUntilMoreThanNinetyPercentAreReady)
{
    Serve("base", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "top", "rp", "0, 0, 1")}});
    ServePlain("part");
    SGS_Visual* root = MakeVisual(u"root");
    root->Visual_Reset(0, 0);
    root->Visual_RequestAsset(MOS_StringTemp(u"base"), 0, 1, 0);
    root->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    std::vector<SGS_Visual*> parts;
    for (int i = 0; i < 9; ++i)
    {
        const std::u16string name = u"part" + std::u16string(1, char16_t(u'0' + i));
        SGS_Visual* part = MakeVisual(name.c_str());
        part->Visual_Reset(SGS_Visual::VK_ATTACHMENT, 0);
        part->Visual_RequestAsset(MOS_StringTemp(u"part"), 0, 1, 0);
        part->Visual_GetGraph()->VisualGraph_ChainTo(root->Visual_GetGraph(), 0);
        parts.push_back(part);
    }
    // The ninth part is held back (a pending slot visual is not enabled): the embeds start places
    // every loaded part on the root's slot.
    parts[8]->Visual_SetFlags(parts[8]->Visual_GetFlags() & ~uint32_t(SGS_Visual::VF_ENABLED));
    ASSERT_TRUE(LoadFor(root));
    ASSERT_TRUE(LoadFor(parts.back()));
    // Eight of nine parts are placed: nine of ten want to be shown, exactly 90 %: all stay hidden.
    for (int i = 0; i < 8; ++i) parts[size_t(i)]->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    for (int i = 0; i < 4; ++i) Frame();
    Events events = m_Trace.Take();
    EXPECT_FALSE(Has(events, "root visibility 1"));
    EXPECT_FALSE(Has(events, "part0 visibility 1"));
    EXPECT_TRUE(Has(events, "part0 can"));
    EXPECT_FALSE(root->Visual_GetRenderVisual()->Visual_IsVisible());
    EXPECT_EQ(root->Visual_GetFlags() & SGS_Visual::VF_MOSTLY_READY, 0u);

    // The tenth: the whole group shows.
    parts[8]->Visual_SetFlags(parts[8]->Visual_GetFlags() | SGS_Visual::VF_ENABLED);
    parts[8]->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    Frame();
    Frame();
    events = m_Trace.Take();
    EXPECT_TRUE(Has(events, "root visibility 1"));
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(Has(events, "part" + std::to_string(i) + " visibility 1")) << i;
    EXPECT_TRUE(root->Visual_GetFlags() & SGS_Visual::VF_MOSTLY_READY);
    // The parts hang on the root's slot ("rp": the slot's position in the root's world, which
    // grows in with the root).
    for (int i = 0; i < 12; ++i) Frame();
    m_Trace.Take();
    EXPECT_FLOAT_EQ(parts[0]->Body_GetCoordinateSystem(0).origin.z, 1.0f);

    // The rule stays met: a part that stops wanting hides alone.
    parts[3]->Visual_SetFlags(parts[3]->Visual_GetFlags() & ~uint32_t(SGS_Visual::VF_ENABLED));
    Frame();
    EXPECT_EQ(m_Trace.Take(), (Events{"part3 visibility 0"}));
    EXPECT_TRUE(root->Visual_GetRenderVisual()->Visual_IsVisible());
}

TEST_F(VisualVisibility, AGroupCountsEachVisualOnceWhateverItsVisitMayDo)
{
    // A root, its children and a leaf under the sixth child. The fourth child is held back (not
    // enabled) and keeps render areas, so that its visit may change the graph: there the walk goes
    // on with the graph's iterator. Later the held child is quiet, and the walk hands over at the
    // sixth child, the one with a child of its own.
    Serve("base", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "top", "rp", "0, 0, 1")}});
    ServePlain("part");
    const struct
    {
        const char* group;
        int children;
        bool shownWhileHeld; // one of ten wanting no show is 90 %, one of twelve 91 %
    } cases[] = {{"a", 8, false}, {"b", 10, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.group);
        const std::string group = c.group;
        const auto place = [&](const std::string& name, const char16_t* asset, SGS_Visual* parent)
        {
            const std::u16string wide(name.begin(), name.end());
            SGS_Visual* v = MakeVisual(wide.c_str());
            v->Visual_Reset(parent ? SGS_Visual::VK_ATTACHMENT : 0, 0);
            v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
            if (parent) v->Visual_GetGraph()->VisualGraph_ChainTo(parent->Visual_GetGraph(), 0);
            return v;
        };
        SGS_Visual* root = place(group + "root", u"base", nullptr);
        std::vector<SGS_Visual*> children;
        for (int i = 0; i < c.children; ++i)
            children.push_back(place(group + "child" + std::to_string(i), i == 5 ? u"base" : u"part", root));
        SGS_Visual* leaf = place(group + "leaf", u"part", children[5]);
        SGS_Visual* held = children[3];
        held->Visual_SetFlags(held->Visual_GetFlags() & ~uint32_t(SGS_Visual::VF_ENABLED));
        ASSERT_TRUE(LoadFor(root));
        ASSERT_TRUE(LoadFor(children[5]));
        ASSERT_TRUE(LoadFor(leaf));
        for (SGS_Visual* v : children) v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        leaf->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        root->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        for (int i = 0; i < 6; ++i)
        {
            held->Visual_SetFlags(held->Visual_GetFlags() | SGS_Visual::VF_AREA0_VALID);
            Frame();
        }
        EXPECT_TRUE(held->Visual_GetFlags() & SGS_Visual::VF_CAN_BE_RENDERED);
        Events events = m_Trace.Take();
        EXPECT_TRUE(Has(events, group + "leaf can"));
        for (const std::string name : {"root", "child0", "child5", "leaf"})
            EXPECT_EQ(Has(events, group + name + " visibility 1"), c.shownWhileHeld) << name;
        EXPECT_FALSE(Has(events, group + "child3 visibility 1"));
        EXPECT_EQ((root->Visual_GetFlags() & SGS_Visual::VF_MOSTLY_READY) != 0, c.shownWhileHeld);

        // Enabled and quiet, the held child shows; so does every other visual of the group.
        held->Visual_SetFlags(held->Visual_GetFlags() | SGS_Visual::VF_ENABLED);
        for (int i = 0; i < 3; ++i) Frame();
        events = m_Trace.Take();
        EXPECT_TRUE(Has(events, group + "child3 visibility 1"));
        for (SGS_Visual* v : children) EXPECT_TRUE(v->Visual_GetRenderVisual()->Visual_IsVisible());
        for (SGS_Visual* v : {root, leaf}) EXPECT_TRUE(v->Visual_GetRenderVisual()->Visual_IsVisible());
    }
}

TEST_F(VisualVisibility, EachStateOfTheFourVisibilityFlagsAnnouncesWhatIsDue)
{
    // "Can be rendered" is announced once it holds and was not yet; the shown state follows the
    // wanted one. Every combination of the four flags, on a visual rendered once already.
    SGS_Visual* v = MakeVisual(u"v");
    const uint32_t base = v->Visual_GetFlags() | SGS_Visual::VF_RENDERED_INITIALLY;
    for (uint32_t state = 0; state < 16; ++state)
    {
        const bool can = state & 1, announced = state & 2, shown = state & 4, wants = state & 8;
        SCOPED_TRACE(state);
        uint32_t flags =
            base & ~uint32_t(SGS_Visual::VF_CAN_BE_RENDERED | SGS_Visual::VF_CAN_BE_RENDERED_FIRED |
                             SGS_Visual::VF_SHOWN | SGS_Visual::VF_WANTS_SHOWN);
        if (can) flags |= SGS_Visual::VF_CAN_BE_RENDERED;
        if (announced) flags |= SGS_Visual::VF_CAN_BE_RENDERED_FIRED;
        if (shown) flags |= SGS_Visual::VF_SHOWN;
        if (wants) flags |= SGS_Visual::VF_WANTS_SHOWN;
        v->Visual_SetFlags(flags);
        Events expected;
        if (can && !announced) expected.push_back("v can");
        if (wants != shown) expected.push_back(wants ? "v visibility 1" : "v visibility 0");
        EXPECT_EQ(v->Visual_AnnounceVisibility(), !expected.empty());
        EXPECT_EQ(m_Trace.Take(), expected);
        // Announced, the state is one with nothing more to announce.
        EXPECT_EQ((v->Visual_GetFlags() & SGS_Visual::VF_SHOWN) != 0, wants);
        EXPECT_FALSE(v->Visual_AnnounceVisibility());
        EXPECT_TRUE(m_Trace.Take().empty());
    }
}

TEST_F(VisualVisibility, TheLoadedFractionCountsReadyVisuals)
{
    ServePlain("lamp");
    SGS_Visual* ready = MakeVisual(u"ready");
    SGS_Visual* waiting = MakeVisual(u"waiting");
    for (SGS_Visual* v : {ready, waiting})
    {
        v->Visual_Reset(0, 0);
        v->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
    }
    ready->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(1), 0.0f);
    ASSERT_TRUE(LoadFor(ready));
    // One of two can be rendered, with the flag set and clear alike.
    EXPECT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(1), 0.5f);
    EXPECT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(0), 0.5f);
    waiting->Body_SetPosition({1.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(1), 1.0f);
    EXPECT_EQ(m_Scene->Scene_GetVisualsLoadedFraction(0), 1.0f);
}
