// Skeletons, slots, chaining and what the visual graph hands down, on visuals with real assets.
#include "scene/avatar/visual_world.h"

#include "render/dre_substitution.h"
#include "asset/kinds/sga_slots.h"
#include "render/dre_texture.h"
#include "scene/ady_body.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using Events = std::vector<std::string>;

// A body of three bones: root at the origin, spine 1 up, head 1 further up.
std::string ChainBody()
{
    // Each offset counts from the bone before it, so head ends at z = 0 + 1 + 1 = 2. The tests
    // below rely on that height and on the order of the list: spine is node 1 and head is node 2.
    return VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}, {"spine", {0.0f, 0.0f, 1.0f}}, {"head", {0.0f, 0.0f, 1.0f}}});
}

// Compares bits, not values: 0 and -0 differ here. An expected matrix must therefore come from the
// same operations in the same order as the tested one; a result that is merely close belongs in
// ChainNear.
bool ChainSame(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Allows 1e-5 per component, for expected points written by hand. The checks do not stop the test,
// and a failure is reported at these lines, not at the caller's, so the caller has to be told from
// the values.
void ChainNear(const MAT_Vector3& a, const MAT_Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

class VisualChain : public VisualWorld
{
protected:
    // A visual reset to the kind, requesting the asset, placed at the point.
    SGS_Visual* Place(const char16_t* name, const char16_t* asset, MAT_Vector3 at, int32_t kind = 0)
    {
        // The request only starts the load. Callers run LoadFor before they read the skeleton,
        // slots or voxels, and a chain made earlier stays pending until the parent has its asset.
        SGS_Visual* v = MakeVisual(name);
        v->Visual_Reset(kind, 0);
        v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
        v->Body_SetPosition(at, 0);
        return v;
    }
};

TEST_F(VisualChain, SlotTransformsLocalAndWorld)
{
    // The three slots separate the cases: "hat" has a bone and an offset, "ring" a bone and no
    // offset, so it must equal the bone matrix, and "hip" an offset and no bone.
    Serve("body", {{"m.msh", mesh_builders::MeshText()},
                   {"m.brb", ChainBody()},
                   {"m.slt", VisualSlot(0, "hat", "rc", "0, 0, 0.5", "bone = \"head\"\n") +
                                 VisualSlot(1, "ring", "rc", "0, 0, 0", "bone = \"head\"\n") +
                                 VisualSlot(2, "hip", "rp", "1, 0, 0")}});
    SGS_Visual* body = Place(u"body", u"body", {5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(body));
    KIN_Tree* skeleton = body->Visual_GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->Tree_GetNodeCount(), 3);
    const MAT_CoordinateSystem head = skeleton->Tree_GetNode(2).m_World;
    ChainNear(head.origin, {0.0f, 0.0f, 2.0f});
    const MAT_CoordinateSystem& world = body->Body_GetWorld();

    MAT_CoordinateSystem out;
    // The second argument picks the space: 0 is relative to the visual, 1 is the world. The hat
    // sits 0.5 above head, so 2 + 0.5 = 2.5 in the visual's own space, and the world answer is
    // that same point moved by the body's placement at x = 5.
    ASSERT_EQ(body->Visual_GetSlotTransform(0, 0, out, nullptr), 1);
    ChainNear(out.origin, {0.0f, 0.0f, 2.5f});
    ASSERT_EQ(body->Visual_GetSlotTransform(0, 1, out, nullptr), 1);
    ChainNear(out.origin, world.CoordinateSystem_Transform({0.0f, 0.0f, 2.5f}));
    // An identity slot gives exactly the bone matrix, or world times bone.
    ASSERT_EQ(body->Visual_GetSlotTransform(1, 0, out, nullptr), 1);
    EXPECT_TRUE(ChainSame(out, head));
    ASSERT_EQ(body->Visual_GetSlotTransform(1, 1, out, nullptr), 1);
    // The world stands on the left and the bone on the right. The comparison is bitwise, so even a
    // product that differs in the last digit fails.
    EXPECT_TRUE(ChainSame(out, world.CoordinateSystem_Multiply(head)));
    // Without a bone the slot is placed on the visual itself.
    ASSERT_EQ(body->Visual_GetSlotTransform(2, 0, out, nullptr), 1);
    ChainNear(out.origin, {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(body->Visual_GetSlotTransformByType(MOS_StringTemp(u"hip"), 0, 1, out, nullptr), 1);
    ChainNear(out.origin, world.CoordinateSystem_Transform({1.0f, 0.0f, 0.0f}));

    // Bad indexes never stop anything.
    const struct
    {
        // An "rc" slot reads as link 0 and an "rp" slot as 1. Indexes below 0 or from 3 on give 4,
        // the same value a graph node reports while its chain is still pending.
        int32_t index;
        int32_t link;
    } links[] = {{-1, 4}, {0, 0}, {2, 1}, {3, 4}, {1000, 4}};
    for (const auto& l : links) EXPECT_EQ(body->Visual_GetSlotLink(l.index), l.link) << l.index;
    // Index 3 is the first one past the three slots, and "tail" is no slot type of this asset.
    // Both calls answer 0 instead of a transformation.
    EXPECT_EQ(body->Visual_GetSlotTransform(3, 1, out, nullptr), 0);
    EXPECT_EQ(body->Visual_GetSlotTransformByType(MOS_StringTemp(u"tail"), 0, 1, out, nullptr), 0);
    EXPECT_EQ(body->Visual_FindSlotIndex(MOS_StringTemp(u"ring"), 0), 1);
    EXPECT_TRUE(body->Visual_GetSlotTypeText(7).StringMemory_IsEmpty());
    SGS_Visual::Text type;
    EXPECT_EQ(body->Visual_GetSlotType(2, type), 1);
    EXPECT_EQ(type, SGS_Visual::Text(u"hip"));
    EXPECT_EQ(body->Visual_GetSlotType(-1, type), 0);
}

TEST_F(VisualChain, SlotBonesAreFoundUpTheChainAndTheCachedIndexIsChecked)
{
    Serve("body", {{"m.msh", mesh_builders::MeshText()},
                   {"m.brb", ChainBody()},
                   {"m.slt", VisualSlot(0, "seat", "ps", "0, 0, 0")}});
    // The stick's skeleton has a single bone named root, so it can neither match "head" by name
    // nor hold an index of 2. That makes it the visual to be skipped on the way up the chain.
    Serve("stick", {{"m.msh", mesh_builders::MeshText()},
                    {"m.brb", VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}})},
                    {"m.slt", VisualSlot(0, "grip", "ps", "0, 0, 0")}});
    // The holder has no skeleton: its slots name bones of the visuals it hangs on.
    Serve("holder", {{"m.msh", mesh_builders::MeshText()},
                     {"m.slt", VisualSlot(0, "feather", "rc", "0, 0, 0.25", "bone = \"head\"\n") +
                                   VisualSlot(1, "tail", "rc", "0, 0, 0.25", "bone = \"tail\"\n")}});
    SGS_Visual* body = Place(u"body", u"body", {2.0f, 0.0f, 0.0f});
    SGS_Visual* stick = Place(u"stick", u"stick", {0.0f, 0.0f, 0.0f});
    SGS_Visual* holder = Place(u"holder", u"holder", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(body));
    ASSERT_TRUE(LoadFor(stick));
    ASSERT_TRUE(LoadFor(holder));
    holder->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 0);
    ASSERT_EQ(holder->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_CHAINED);

    MAT_CoordinateSystem out;
    ASSERT_EQ(holder->Visual_GetSlotTransform(0, 1, out, nullptr), 1);
    // The lookup leaves the index of the bone it found in the holder: 2, the body's head. The slot
    // then lies at 2 + 0.25 = 2.25 in the body's space and follows the body's world, not the
    // holder's.
    EXPECT_EQ(holder->Visual_GetCachedBoneIndex(), 2);
    ChainNear(out.origin, body->Body_GetWorld().CoordinateSystem_Transform({0.0f, 0.0f, 2.25f}));
    // A bone nowhere in the chain: the slot sits on the holder itself.
    ASSERT_EQ(holder->Visual_GetSlotTransform(1, 1, out, nullptr), 1);
    ChainNear(out.origin, holder->Body_GetWorld().CoordinateSystem_Transform({0.0f, 0.0f, 0.25f}));

    // Now below a one-bone stick on the body: the cached index 2 is past the stick's bones, so it
    // is not read there; the body still answers.
    stick->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 0);
    // Chaining again needs no unchaining first: the holder moves from the body to the stick, and
    // the chain is now holder, stick, body.
    holder->Visual_GetGraph()->VisualGraph_ChainTo(stick->Visual_GetGraph(), 0);
    ASSERT_EQ(holder->Visual_GetSlotTransform(0, 0, out, nullptr), 1);
    // With 0 as the space the result is relative to the visual that owns the bone, here the body
    // two steps up. It is the bone's matrix times the slot's, in that order, bit for bit.
    EXPECT_TRUE(ChainSame(out, body->Visual_GetSkeleton()->Tree_GetNode(2).m_World.CoordinateSystem_Multiply(
                                   holder->Visual_GetCurrentAsset()->Visual_GetSlots()->Slots_GetSlot(0)->m_Transformation)));
    EXPECT_EQ(holder->Visual_GetCachedBoneIndex(), 2);
}

TEST_F(VisualChain, LightCollectorBySlotByBoneOrIdentity)
{
    Serve("lit", {{"m.msh", mesh_builders::MeshText()},
                  {"m.slt", VisualSlot(0, "hat", "rc", "0, 0, 0") + VisualSlot(1, "lightcollector", "rc", "0, 1, 0")}});
    Serve("boned", {{"m.msh", mesh_builders::MeshText()}, {"m.brb", ChainBody()}});
    Serve("single", {{"m.msh", mesh_builders::MeshText()}, {"m.brb", VisualSkeleton({{"root", {0.0f, 0.0f, 3.0f}}})}});
    SGS_Visual* lit = Place(u"lit", u"lit", {0.0f, 0.0f, 0.0f});
    SGS_Visual* boned = Place(u"boned", u"boned", {0.0f, 0.0f, 0.0f});
    SGS_Visual* single = Place(u"single", u"single", {0.0f, 0.0f, 0.0f});
    for (SGS_Visual* v : {lit, boned, single}) ASSERT_TRUE(LoadFor(v));

    // The index counts slots when VF_LIGHT_COLLECTOR_SLOT is set and bones when it is not. Both
    // "lit" and "boned" answer 1, so the flag alone tells the second slot of the one from the
    // spine of the other.
    EXPECT_EQ(lit->Visual_GetLightCollectorIndex(), 1);
    EXPECT_TRUE(lit->Visual_GetFlags() & SGS_Visual::VF_LIGHT_COLLECTOR_SLOT);
    ChainNear(lit->Visual_GetLightCollectorTransform(0).origin, {0.0f, 1.0f, 0.0f});

    EXPECT_EQ(boned->Visual_GetLightCollectorIndex(), 1);
    EXPECT_FALSE(boned->Visual_GetFlags() & SGS_Visual::VF_LIGHT_COLLECTOR_SLOT);
    EXPECT_TRUE(ChainSame(boned->Visual_GetLightCollectorTransform(0), boned->Visual_GetSkeleton()->Tree_GetNode(1).m_World));

    // A skeleton of one bone gives no collector: the index is -1 and the transformation is the
    // identity, not the root's, which stands at z = 3 so that the two cannot be confused.
    EXPECT_EQ(single->Visual_GetLightCollectorIndex(), -1);
    EXPECT_TRUE(ChainSame(single->Visual_GetLightCollectorTransform(1), MAT_CoordinateSystem::GetStaticIdentity()));
    // The render visual gets the local light collector once shown.
    for (int i = 0; i < 3; ++i) Frame();
    REN_Visual* render = lit->Visual_GetRenderVisual();
    ChainNear(render->m_ModelTransformation.origin, {0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(render->m_Flags & REN_Visual::FLAG_MODEL_TRANSFORMATION);
    // Without a collector the render visual carries no model transformation at all, rather than an
    // identity with the flag set.
    EXPECT_FALSE(single->Visual_GetRenderVisual()->m_Flags & REN_Visual::FLAG_MODEL_TRANSFORMATION);
}

TEST_F(VisualChain, ChainedVisualsFollowTheirParentByLinkMode)
{
    // The slots are in the order of the parts below, so part i hangs on slot i. The 90 degree turn
    // on "rc" and "rp" shows which of them hands its rotation down, and the height of 1 shows
    // which hand down the offset.
    Serve("base", {{"m.msh", mesh_builders::MeshText()},
                   {"m.slt", VisualSlot(0, "rc", "rc", "0, 0, 1", "rot = 0, 0, 90\n") +
                                 VisualSlot(1, "rp", "rp", "0, 0, 1", "rot = 0, 0, 90\n") +
                                 VisualSlot(2, "ps", "ps", "0, 0, 1") + VisualSlot(3, "inf", "inf", "0, 0, 1")}});
    Serve("part", {{"m.msh", mesh_builders::MeshText()}, {"m.vox", mesh_builders::VoxBytes(2, 2, 1, {0, 0, 0}, {2, 2, 1}, {1, 0, 0, 0})}});
    SGS_Visual* base = Place(u"base", u"base", {0.0f, 0.0f, 0.0f});
    std::vector<SGS_Visual*> parts;
    // Requested while unchained and asking for grid objects, the parts' asset keeps its voxels.
    for (const char16_t* name : {u"rc", u"rp", u"ps", u"inf"})
    {
        parts.push_back(Place(name, u"part", {0.0f, 0.0f, 0.0f}));
        // The flag has to be set before the asset has loaded, because the voxels are checked right
        // after the load and are gone again once the parts are chained.
        parts.back()->Visual_SetFlags(parts.back()->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
    }
    ASSERT_TRUE(LoadFor(base));
    ASSERT_TRUE(LoadFor(parts[0]));
    ASSERT_NE(parts[0]->Visual_GetCurrentAsset()->Visual_GetVoxels(), nullptr);
    for (int i = 0; i < 4; ++i) parts[size_t(i)]->Visual_GetGraph()->VisualGraph_ChainTo(base->Visual_GetGraph(), i);
    // Chained: the asset's voxels are flushed, the grid objects with them; render children but for "inf".
    EXPECT_EQ(parts[0]->Visual_GetCurrentAsset()->Visual_GetVoxels(), nullptr);
    EXPECT_EQ(parts[0]->Visual_GetGridObject(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parts[size_t(i)]->Visual_GetRenderVisual()->Visual_GetParent(),
                  i == 3 ? nullptr : base->Visual_GetRenderVisual())
            << i;
    // A chained part reports no scaling time of its own: the 0.3 asked for comes back as 0.
    EXPECT_EQ(parts[2]->Visual_GetScalingDuration(0.3f), 0.0f);

    // The base glides to a new place; the parts follow as their links say.
    for (int i = 0; i < 14; ++i) Frame();
    // The 20 frames that follow must outlast the glide of 0.5. With fewer, the base would still be
    // between 0 and 4 and every placement below would be compared midway.
    base->Body_GetDynamics()->Body_SetTargetPosition({4.0f, 0.0f, 0.0f}, 0, 0.5f);
    for (int i = 0; i < 20; ++i) Frame();
    const MAT_CoordinateSystem& world = base->Body_GetWorld();
    ChainNear(world.origin, {4.0f, 0.0f, 0.0f});
    MAT_CoordinateSystem slot;
    ASSERT_EQ(base->Visual_GetSlotTransform(0, 1, slot, parts[0]), 1);
    EXPECT_TRUE(ChainSame(parts[0]->Body_GetCoordinateSystem(0), slot));
    ChainNear(parts[1]->Body_GetCoordinateSystem(0).origin, {4.0f, 0.0f, 1.0f});
    // The first axis keeps x = 1. Had the slot's 90 degree turn been taken over, it would be 0.
    EXPECT_EQ(parts[1]->Body_GetCoordinateSystem(0).axes.row[0].x, 1.0f); // only the position
    // A "ps" part takes the parent's world as it is. The slot's height of 1 is ignored, so the
    // part stands at (4, 0, 0) and not at (4, 0, 1).
    EXPECT_TRUE(ChainSame(parts[2]->Body_GetCoordinateSystem(0), world));
    // The "inf" part is chained too, yet it stays where it was placed while its parent moves away.
    ChainNear(parts[3]->Body_GetCoordinateSystem(0).origin, {0.0f, 0.0f, 0.0f});

    // Unchained: the render visual returns to the scene's top level.
    parts[0]->Visual_GetGraph()->VisualGraph_Unchain(0);
    EXPECT_EQ(parts[0]->Visual_GetRenderVisual()->Visual_GetParent(), nullptr);
}

TEST_F(VisualChain, AChainedVisualFollowsEveryChangeAfterQuietFrames)
{
    Serve("base", {{"m.msh", mesh_builders::MeshText()},
                   {"m.slt", VisualSlot(0, "a", "rc", "0, 0, 1", "rot = 0, 0, 90\n") + VisualSlot(1, "b", "rc", "0, 0, 3")}});
    // Slot "b" lies at 4 here and at 3 in "base", so a part that still used the old asset's slot
    // after the replacement would end at the wrong height.
    Serve("base2", {{"m.msh", mesh_builders::MeshText()},
                    {"m.slt", VisualSlot(0, "a", "rc", "0, 0, 1") + VisualSlot(1, "b", "rc", "0, 0, 4")}});
    ServePlain("part");
    SGS_Visual* base = Place(u"base", u"base", {0.0f, 0.0f, 0.0f});
    SGS_Visual* part = Place(u"part", u"part", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(base));
    ASSERT_TRUE(LoadFor(part));
    part->Visual_GetGraph()->VisualGraph_ChainTo(base->Visual_GetGraph(), 0);
    for (int i = 0; i < 14; ++i) Frame();
    ASSERT_TRUE(part->Visual_GetRenderVisual()->Visual_IsVisible());

    // Each change comes after frames in which nothing moved; the part's placement is then the
    // parent's world times its slot's transformation again, and its change bits go a frame later.
    MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
    model.origin = {0.0f, 1.0f, 0.0f};
    // The steps build on each other and cannot be reordered. Height: slot a at 1, times scale 2 =
    // 2, then slot b at 3 times 2 = 6, then 4 times 2 = 8 with the new asset. The model
    // transformation adds its y of 1 unscaled, from the third step until the asset is replaced.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        MAT_Vector3 origin;
    } steps[] = {
        {"parent placed", [&] { base->Body_SetPosition({3.0f, 0.0f, 0.0f}, 0); }, {3.0f, 0.0f, 1.0f}},
        {"parent scaled", [&] { base->Body_SetScale({2.0f, 2.0f, 2.0f}, 0); }, {3.0f, 0.0f, 2.0f}},
        {"parent's model transformation", [&] { base->Body_SetCoordinateSystem(model, 1); }, {3.0f, 1.0f, 2.0f}},
        {"parent's x then y held",
         [&]
         {
             // The hold ends with the lambda, before the frame that follows the step, so x and y
             // are both in place by then. The expected y is the placement's 1 plus the model
             // transformation's 1.
             SGS_Body::WorldHold hold(*base);
             base->Body_SetPlacementXThenY(5.0f, 1.0f);
         },
         {5.0f, 2.0f, 2.0f}},
        {"part moved away", [&] { part->Body_SetPosition({9.0f, 9.0f, 9.0f}, 0); }, {5.0f, 2.0f, 2.0f}},
        {"part on another slot", [&] { part->Visual_GetGraph()->VisualGraph_ChainTo(base->Visual_GetGraph(), 1); },
         {5.0f, 2.0f, 6.0f}},
        {"parent's asset replaced",
         [&]
         {
             // The chain must survive the replacement: the part stays on slot index 1, which now
             // means the new asset's slot at 4.
             base->Visual_RequestAsset(MOS_StringTemp(u"base2"), 0, 1, 0);
             ASSERT_TRUE(LoadFor(base));
         },
         {5.0f, 1.0f, 8.0f}}, // the new asset's model transformation: the identity
        {"parent glides",
         [&]
         {
             base->Body_GetDynamics()->Body_SetTargetPosition({7.0f, 1.0f, 0.0f}, 0, 0.2f);
             for (int i = 0; i < 12; ++i) Frame();
         },
         {7.0f, 1.0f, 8.0f}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        // The quiet frames let the change bits of the step before run out, so that the next
        // placement can come from this step's change alone.
        for (int i = 0; i < 3; ++i) Frame();
        step.apply();
        Frame();
        const SGS_VisualGraph* graph = part->Visual_GetGraph();
        ASSERT_EQ(graph->VisualGraph_GetState(), SGS_VisualGraph::CS_CHAINED);
        // The slot is looked up again in each step, since one step changes the slot index and
        // another the asset that owns the slots.
        const SGA_Slots::Slot* slot =
            base->Visual_GetCurrentAsset()->Visual_GetSlots()->Slots_GetSlot(graph->VisualGraph_GetSlotIndex());
        EXPECT_TRUE(ChainSame(part->Body_GetCoordinateSystem(0),
                              base->Body_GetWorld().CoordinateSystem_Multiply(slot->m_Transformation)));
        // The comparison above takes its expected value from the base's own world and would still
        // pass if that world were wrong. The written numbers catch that case.
        ChainNear(part->Body_GetCoordinateSystem(0).origin, step.origin);
        Frame();
        // After the second frame the two change bits are gone and BF_HAS_COORDINATES stays. A bit
        // left behind would make an unmoved part look moved in later frames.
        EXPECT_EQ(part->Body_GetFlags() & (SGS_Body::BF_HAS_COORDINATES | SGS_Body::BF_POSITION0_CHANGED |
                                           SGS_Body::BF_ROTATION0_CHANGED),
                  SGS_Body::BF_HAS_COORDINATES);
    }
    part->Visual_GetGraph()->VisualGraph_Unchain(0);
}

TEST_F(VisualChain, ColourMarkPickabilityAndSubstitutionsReachTheChildren)
{
    Serve("base", {{"m.msh", mesh_builders::MeshText()},
                   {"m.vis", "[visual]\n{\nneverpickable = 1\n}\n"},
                   {"m.slt", VisualSlot(0, "top", "rc", "0, 0, 1")}});
    ServePlain("part");
    SGS_Visual* base = Place(u"base", u"base", {0.0f, 0.0f, 0.0f});
    SGS_Visual* part = Place(u"part", u"part", {0.0f, 0.0f, 0.0f}, 4);
    ASSERT_TRUE(LoadFor(base));
    ASSERT_TRUE(LoadFor(part));
    EXPECT_TRUE(base->Visual_GetFlags() & SGS_Visual::VF_NOT_PICKABLE);
    EXPECT_FALSE(part->Visual_GetFlags() & SGS_Visual::VF_NOT_PICKABLE);
    part->Visual_GetGraph()->VisualGraph_ChainTo(base->Visual_GetGraph(), 0);
    // The part's own asset does not forbid picking, as the check before the chaining shows. Both
    // bits come from the parent: one says where the ban comes from, the other is the ban itself.
    EXPECT_EQ(part->Visual_GetFlags() & (SGS_Visual::VF_NOT_PICKABLE_PARENT | SGS_Visual::VF_NOT_PICKABLE),
              SGS_Visual::VF_NOT_PICKABLE_PARENT | SGS_Visual::VF_NOT_PICKABLE);

    // Colour: (colour 0 + colour 1, alpha times visibility) times the parent's, in steps of 1/511.
    base->Member_SetColor({0.3f, 1.0f, 1.0f, 1.0f}, 0);
    // 0.3 * 511 = 153.3, which rounds to 153, so red is 153/511, about 0.2994. The checks are
    // exact and repeat the arithmetic in the same order.
    const float q = std::floor(0.3f * 511.0f + 0.5f) / 511.0f;
    EXPECT_EQ(base->Visual_GetRenderVisual()->m_Instance.m_Color.r, q);
    EXPECT_TRUE(part->Visual_GetFlags() & SGS_Visual::VF_TRANSFORM_DIRTY);
    part->Member_SetColor({0.5f, 0.25f, 1.0f, 1.0f}, 0);
    part->Member_SetColor({0.1f, 0.0f, 0.0f, 0.0f}, 1);
    const PIG_Color::RGBA_F32& child = part->Visual_GetRenderVisual()->m_Instance.m_Color;
    // The parent's already rounded colour is multiplied and the product rounded again: (0.5 + 0.1)
    // * 153 = 91.8, giving 92/511. Green is 0.25 * 511 = 127.75, giving 128/511, because the
    // parent's green is 1.
    EXPECT_EQ(child.r, std::floor(0.6f * q * 511.0f + 0.5f) / 511.0f);
    EXPECT_EQ(child.g, std::floor(0.25f * 511.0f + 0.5f) / 511.0f);
    EXPECT_EQ(child.a, 1.0f);

    // Mark: the child's render visual is marked with its parent's.
    base->Visual_SetRenderMark(1);
    EXPECT_TRUE(base->Visual_GetRenderVisual()->m_Instance.m_RenderFlags & 16u);
    EXPECT_TRUE(part->Visual_GetRenderVisual()->m_Instance.m_RenderFlags & 16u);
    base->Visual_SetRenderMark(0);
    EXPECT_FALSE(part->Visual_GetRenderVisual()->m_Instance.m_RenderFlags & 16u);

    // Substitutions reach the render visuals whose meshes draw with them.
    DRE_Texture bark(SGS_Visual::Text(u"bark"));
    DRE_Texture* texture = &bark;
    DRE_Substitution list;
    list.Substitution_Set(SGS_Visual::Text(u"wood"), texture);
    // The list is given to the base alone; the loop finds the same texture under "wood" in the
    // part's list as well.
    base->Visual_ApplySubstitutions(list);
    for (SGS_Visual* v : {base, part})
    {
        DRE_Substitution* got = v->Visual_GetRenderVisual()->Visual_GetSubstitution(0);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->Substitution_FindTexture(SGS_Visual::Text(u"wood")), texture);
    }
    // The texture is a local of this test and dies before the fixture's visuals do, so its entry
    // is taken out of both visuals' lists before the end.
    list.Substitution_Remove(SGS_Visual::Text(u"wood"));
    for (SGS_Visual* v : {base, part}) v->Visual_GetRenderVisual()->Visual_GetSubstitution(1)->Substitution_Remove(SGS_Visual::Text(u"wood"));
}

TEST_F(VisualChain, SkeletonModificationsFromTheDescriptionOrAFittingAncestor)
{
    Serve("body", {{"m.msh", mesh_builders::MeshText()},
                   {"m.brb", ChainBody()},
                   {"m.slt", VisualSlot(0, "hat", "ps", "0, 0, 0")}});
    Serve("named", {{"m.msh", mesh_builders::MeshText()}, {"m.vis", "[visual]\n{\nskinningmodifier = \"nobody\"\n}\n"}});
    ServePlain("hat");
    SGS_Visual* body = Place(u"body", u"body", {0.0f, 0.0f, 0.0f});
    SGS_Visual* named = Place(u"named", u"named", {0.0f, 0.0f, 0.0f});
    SGS_Visual* hat = Place(u"hat", u"hat", {0.0f, 0.0f, 0.0f}, 4);
    for (SGS_Visual* v : {body, named, hat}) ASSERT_TRUE(LoadFor(v));
    // A transformer the modifier does not hold: no modification, the flag set all the same.
    EXPECT_TRUE(named->Visual_GetFlags() & SGS_Visual::VF_SKELETON_MODIFIED);
    EXPECT_EQ(named->Visual_GetRenderVisual()->m_Instance.m_SkeletonModification, nullptr);

    // A "ps" child takes the first ancestor's modification that covers the bones of its mesh.
    KIN_Tree_Skeleton_Modification partial, covering;
    // The tables differ by one bone: the covering one has root, a, b and c, the partial one lacks
    // c. That single gap is enough for the partial one to be refused.
    partial.m_HasTable = covering.m_HasTable = true;
    for (const char* bone : {"root", "a", "b", "c"})
    {
        KIN_Tree_Skeleton_Modification::BoneScale scale;
        scale.active = 1;
        scale.name = std::u16string(bone, bone + std::strlen(bone));
        covering.m_Table.push_back(scale);
        if (std::string(bone) != "c") partial.m_Table.push_back(scale);
    }
    body->Visual_SetRenderSkeletonModification(&partial);
    hat->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 0);
    EXPECT_EQ(hat->Visual_GetRenderVisual()->m_Instance.m_SkeletonModification, nullptr);
    body->Visual_SetRenderSkeletonModification(&covering);
    // The hat looks up its ancestors again here and now finds a modification that fits. It shares
    // the body's pointer and owns no copy.
    hat->Visual_ApplySkeletonModification();
    EXPECT_EQ(hat->Visual_GetRenderVisual()->m_Instance.m_SkeletonModification, &covering);
    // A modification taken from an ancestor leaves the flag clear; the visual above, whose own
    // description names a modifier, has it set.
    EXPECT_FALSE(hat->Visual_GetFlags() & SGS_Visual::VF_SKELETON_MODIFIED);
    // Shown, the hat draws with the body's skeleton.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(hat->Visual_GetRenderVisual()->m_Instance.m_Pose, body->Visual_GetSkeleton());
    hat->Visual_GetGraph()->VisualGraph_Unchain(0);
    // Both modifications are locals of this test, while the visuals live on in the fixture. Their
    // pointers are cleared here so that no render visual keeps an address that is about to vanish.
    body->Visual_SetRenderSkeletonModification(nullptr);
    hat->Visual_SetRenderSkeletonModification(nullptr);
}

TEST_F(VisualChain, ThePoseFollowsTheSkeletonThroughReplacedAssetsAndADeletedSkeleton)
{
    Serve("body", {{"m.msh", mesh_builders::MeshText()},
                   {"m.brb", ChainBody()},
                   {"m.slt", VisualSlot(0, "hat", "ps", "0, 0, 0")}});
    // The statue has the same "ps" slot as the body but no skeleton, so the hat has the same place
    // to hang on and the pose is what changes.
    Serve("statue", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "hat", "ps", "0, 0, 0")}});
    ServePlain("hat");
    SGS_Visual* body = Place(u"body", u"body", {0.0f, 0.0f, 0.0f});
    SGS_Visual* hat = Place(u"hat", u"hat", {0.0f, 0.0f, 0.0f}, 4);
    for (SGS_Visual* v : {body, hat}) ASSERT_TRUE(LoadFor(v));
    hat->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 0);
    for (int i = 0; i < 3; ++i) Frame();
    // The poses the frame gives: the body's own skeleton, and the "ps" hat's its parent's.
    const auto poses = [&]
    {
        return std::make_pair(body->Visual_GetRenderVisual()->m_Instance.m_Pose,
                              hat->Visual_GetRenderVisual()->m_Instance.m_Pose);
    };
    KIN_Tree* first = body->Visual_GetSkeleton();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(poses(), std::make_pair(first, first));

    // An asset without skeleton: neither draws with one.
    body->Visual_RequestAsset(MOS_StringTemp(u"statue"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(body));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(body->Visual_GetSkeleton(), nullptr);
    // The casts give the null pairs the type of the poses; a bare nullptr would make pairs of
    // another type.
    EXPECT_EQ(poses(), std::make_pair(static_cast<KIN_Tree*>(nullptr), static_cast<KIN_Tree*>(nullptr)));

    // The skeleton's asset again: a new skeleton, which both take.
    body->Visual_RequestAsset(MOS_StringTemp(u"body"), 0, 1, 0);
    ASSERT_TRUE(LoadFor(body));
    for (int i = 0; i < 3; ++i) Frame();
    // An allocator may hand out the first skeleton's address again, so a difference between the
    // two pointers would prove nothing. What counts is that both visuals draw with the current
    // one.
    KIN_Tree* second = body->Visual_GetSkeleton();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(poses(), std::make_pair(second, second));

    // A skeleton deleted from outside empties the reference: the next frame draws without one.
    delete second;
    // The body's reference is empty at once, without a frame. The render visuals are compared
    // after the next Frame, which brings the null to the body and to the hat that borrows from it.
    EXPECT_EQ(body->Visual_GetSkeleton(), nullptr);
    Frame();
    EXPECT_EQ(poses(), std::make_pair(static_cast<KIN_Tree*>(nullptr), static_cast<KIN_Tree*>(nullptr)));
    hat->Visual_GetGraph()->VisualGraph_Unchain(0);
}

TEST_F(VisualChain, DefaultAnimationsAndTheirEnumerations)
{
    ServePlain("pet", "[animation]\n{\ndefault = \"idle-01\"\nwalk = \"walk-01\"\n}\n[animation-f]\n{\nsit = \"sit-f\"\n}\n");
    SGS_Visual* pet = Place(u"pet", u"pet", {0.0f, 0.0f, 0.0f});
    using Type = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;
    // Starts as the pet so that the null expected after the failed lookup can only have been
    // written by the call.
    SGS_Visual* owner = pet;
    EXPECT_EQ(pet->Visual_GetDefaultAnimation(Type(Type::DEFAULT), &owner), nullptr); // not loaded yet
    EXPECT_EQ(owner, nullptr);
    ASSERT_TRUE(LoadFor(pet));
    const SGA_DefaultAnimations::Entry* entry = pet->Visual_GetDefaultAnimation(Type(Type::WALK), &owner);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Name, SGS_Visual::Text(u"walk-01"));
    EXPECT_EQ(owner, pet);
    EXPECT_EQ(pet->Visual_GetDefaultAnimation(Type(Type::NONE), &owner), nullptr);
    // The "sit" entry stands in the "-f" section alone, and a lookup without a target does not
    // fall back to it. The owner argument may be null.
    EXPECT_EQ(pet->Visual_GetDefaultAnimation(Type(Type::SIT), nullptr), nullptr); // only for "-f"

    const char* texts[] = {"default", "walk", "sit", "face", "active"};
    for (int i = 0; i < 5; ++i)
    {
        Type t;
        t.m_Value = i;
        EXPECT_EQ(Narrow(t.StaticEnumBase_ToString()), texts[i]);
    }
    // Earlier log lines are dropped so that the one line expected below must come from the value
    // 7.
    m_Assets->Lines().clear();
    Type out;
    out.m_Value = 7;
    EXPECT_TRUE(out.StaticEnumBase_ToString().StringMemory_IsEmpty());
    ASSERT_EQ(m_Assets->Lines().size(), 1u);
    EXPECT_NE(m_Assets->Lines()[0].find("[WARN]"), std::string::npos);
    EXPECT_NE(m_Assets->Lines()[0].find("enum does not fit range (num): 7"), std::string::npos);
    out.m_Value = 1;
    // An unknown text is refused and the old value 1 stays, so callers can keep a default across a
    // failed parse.
    EXPECT_FALSE(out.StaticEnumBase_FromString(MOS_StringTemp(u"run")));
    EXPECT_EQ(out.m_Value, 1);
    SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET target;
    EXPECT_TRUE(target.StaticEnumBase_FromString(MOS_StringTemp(u"-f")));
    EXPECT_EQ(target.m_Value, 2);
}

// Records the chain events of a node as "<state> <link>".
class ChainGraphRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ChainGraphRecorder, "ChainGraphRecorder", RTTI_Node)

public:
    void OnChained(const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& r)
    {
        // The link mode is read from the sending node while the event is handled, so the node must
        // already hold its new link mode when it sends. The recorded text shows that order.
        auto* node = static_cast<SGS_VisualGraph*>(r.m_Event->Event_GetSender());
        m_Events.push_back(std::to_string(int(r.Arg<1>())) + " " + std::to_string(node->VisualGraph_GetLinkMode()));
    }
    std::vector<std::string> m_Events;
    // One handler for each connected node, since the test listens to two nodes with one recorder.
    EVS_HandlerTemplate<ChainGraphRecorder> m_Handlers[2];
};

TEST_F(VisualChain, TheGraphResolvesChainsOnLoadedParents)
{
    Serve("base", {{"m.msh", mesh_builders::MeshText()},
                   {"m.slt", VisualSlot(0, "seat", "rp", "0, 0, 0") + VisualSlot(1, "halo", "inf", "0, 0, 2")}});
    ServePlain("part");
    SGS_Visual* loaded = Place(u"loaded", u"base", {0.0f, 0.0f, 0.0f});
    SGS_Visual* part = Place(u"part", u"part", {0.0f, 0.0f, 0.0f});
    SGS_Visual* late = Place(u"late", u"part", {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(LoadFor(loaded));
    ASSERT_TRUE(LoadFor(part));
    ChainGraphRecorder recorder;
    for (int i = 0; i < 2; ++i)
    {
        SGS_VisualGraph* node = (i ? late : part)->Visual_GetGraph();
        EVS_Connect(node->ChainedToParent, node, &recorder, recorder.m_Handlers[i], &ChainGraphRecorder::OnChained);
    }
    // To a loaded parent: pending, then chained with the slot's link mode.
    part->Visual_GetGraph()->VisualGraph_ChainTo(loaded->Visual_GetGraph(), 0);
    // Both events arrive within the call itself. State 1 is pending, with link 4 as no slot is
    // resolved yet; state 2 is chained, with 1 for the "rp" slot.
    EXPECT_EQ(recorder.m_Events, (Events{"1 4", "2 1"}));
    EXPECT_EQ(part->Visual_GetGraph()->VisualGraph_GetSlotName(), SGS_Visual::Text(u"seat"));

    // To a parent still loading: pending until the first question after its load.
    recorder.m_Events.clear();
    SGS_Visual* loading = Place(u"loading", u"base", {0.0f, 0.0f, 0.0f});
    // The second request replaces the first before any frame runs, so the parent has no asset yet
    // when the other visual is chained to it.
    loading->Visual_RequestAsset(MOS_StringTemp(u"base2"), 0, 1, 0);
    Serve("base2", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "seat", "ps", "0, 0, 0")}});
    late->Visual_GetGraph()->VisualGraph_ChainTo(loading->Visual_GetGraph(), 0);
    EXPECT_EQ(recorder.m_Events, (Events{"1 4"}));
    EXPECT_EQ(late->Visual_GetGraph()->VisualGraph_GetState(), SGS_VisualGraph::CS_PENDING);
    ASSERT_TRUE(FrameUntil([&] { return loading->Visual_GetCurrentAsset() != nullptr; }, 3000, false));
    // Cleared after the load, so the event below must come from the question. Its link 2 is the
    // "ps" of the asset requested last; the one requested first would have given 1.
    recorder.m_Events.clear();
    EXPECT_EQ(late->Visual_GetGraph()->VisualGraph_IsChainResolved(), 1);
    EXPECT_EQ(recorder.m_Events, (Events{"2 2"}));

    // The root with the flag stops at an "inf" child.
    part->Visual_GetGraph()->VisualGraph_ChainTo(loaded->Visual_GetGraph(), 1);
    // With 1 the climb ends at the part, because its link to the parent is "inf"; with 0 it goes
    // on to the loaded visual.
    EXPECT_EQ(part->Visual_GetGraph()->VisualGraph_GetRoot(1), part->Visual_GetGraph());
    EXPECT_EQ(part->Visual_GetGraph()->VisualGraph_GetRoot(0), loaded->Visual_GetGraph());
    EXPECT_EQ(part->Visual_GetGraph()->VisualGraph_GetSlotName(), SGS_Visual::Text(u"halo"));
    part->Visual_GetGraph()->VisualGraph_Unchain(0);
    late->Visual_GetGraph()->VisualGraph_Unchain(0);
}
