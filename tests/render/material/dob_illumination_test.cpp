/*
 * Checks how a light set moves lights between its inactive, enabled and active lists, how handles
 * pick spherical lights for a box, and how lights are read from JSON, written and copied. Enabling
 * a light asks for a place; the maximum for its kind and the mode of the set decide whether it
 * becomes active or waits in the enabled list. The tests hold bare pointers to lights that belong
 * to the set which created them. List contents are compared as vectors, so membership and order
 * are checked together. The shared default set is read here but not changed.
 */
#include "render/material/dob_illumination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The caller owns the document. A failed parse is recorded as a test failure, but the document is
// still returned and the test goes on with it.
std::unique_ptr<JSN_Json> Parse(const std::u16string& text)
{
    auto doc = std::make_unique<JSN_Json>();
    EXPECT_TRUE(doc->Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0));
    return doc;
}

// Takes a snapshot of one list in list order. Later enabling or deleting does not change the
// vector, so call it again after each step that is to be checked.
std::vector<DOB_Light*> Lights(DOB_Illumination& set, int kind, int list)
{
    std::vector<DOB_Light*> out;
    for (auto* n = set.Illumination_GetList(kind, list).ListDLL_GetFirst(); n; n = n->Node_GetNext())
        out.push_back(n->Node_GetItem());
    return out;
}

using L = std::vector<DOB_Light*>;
constexpr int kA = DOB_Light::KIND_AMBIENT, kP = DOB_Light::KIND_PARALLEL, kS = DOB_Light::KIND_SPHERICAL;
// An enabled light stands in the active list, or in the enabled list while it waits for a free
// place or for the other mode.
constexpr int kInactive = DOB_Illumination::LIST_INACTIVE, kEnabled = DOB_Illumination::LIST_ENABLED,
              kActive = DOB_Illumination::LIST_ACTIVE;

// Writes the range fields directly, so the falloff line must be worked out here too: strength 1 at
// m_MinRange, 0 at d1. With a minimum of 0 and d1 10 the slope is -0.1 and the offset 1. d1 must
// differ from m_MinRange, or the slope divides by zero.
DOB_LightSpherical* PlaceLight(DOB_Illumination& set, const MAT_Vector3& at, float d1, float brightness)
{
    DOB_LightSpherical* l = set.Illumination_CreateSphericalLight();
    MAT_CoordinateSystem s = MAT_CoordinateSystem::GetStaticIdentity();
    s.origin = at;
    l->LightSpherical_SetCoordinateSystem(s);
    l->m_MaxRange = d1;
    l->m_Slope = 1.0f / (l->m_MinRange - d1);
    l->m_Offset = 1.0f - l->m_Slope * l->m_MinRange;
    l->m_Brightness = brightness;
    return l;
}

const GEO_Box kUnitBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
} // namespace

TEST(Illumination, MaximaDisplaceAndPromote)
{
    // The arguments are the greatest numbers of active ambient, parallel and spherical lights, in
    // that order.
    DOB_Illumination set(1, 1, INT_MAX);
    DOB_Light* a1 = set.Illumination_CreateAmbientLight();
    DOB_Light* a2 = set.Illumination_CreateAmbientLight();
    EXPECT_EQ(Lights(set, kA, kInactive), (L{a1, a2}));
    EXPECT_EQ(set.Illumination_EnableLight(a1), 1);
    EXPECT_EQ(set.Illumination_EnableLight(a2), 1);
    // With one ambient place, the light enabled last takes it and the earlier one goes back to
    // waiting, still enabled.
    EXPECT_EQ(Lights(set, kA, kActive), (L{a2}));
    EXPECT_EQ(Lights(set, kA, kEnabled), (L{a1}));
    EXPECT_EQ(set.Illumination_EnableLight(a2), 1); // already active: nothing changes
    EXPECT_EQ(set.Illumination_DeleteLight(a2), 1);
    EXPECT_EQ(Lights(set, kA, kActive), (L{a1})); // promoted
    EXPECT_EQ(set.Illumination_DeleteLight(nullptr), 0);
    EXPECT_EQ(set.Illumination_EnableLight(nullptr), 0);

    // A light of another set is not enabled here.
    DOB_Illumination other(1, 1, INT_MAX);
    DOB_Light* foreign = other.Illumination_CreateAmbientLight();
    EXPECT_EQ(set.Illumination_EnableLight(foreign), 0);
    EXPECT_EQ(Lights(other, kA, kInactive), (L{foreign}));

    // Spherical lights: many at once.
    for (int i = 0; i < 5; ++i) set.Illumination_EnableLight(set.Illumination_CreateSphericalLight());
    EXPECT_EQ(set.Illumination_GetList(kS, kActive).ListDLL_GetCount(), 5);
    EXPECT_EQ(set.Illumination_IsKindActive(kS), 1);
    EXPECT_EQ(set.Illumination_IsKindActive(kP), 0);
}

// A promotion inside an activation can fill a kind again; the activated light then waits.
TEST(Illumination, ActivationNeverExceedsTheMaximum)
{
    DOB_Illumination set(1, 1, INT_MAX);
    DOB_Light* x = set.Illumination_CreateAmbientLight();
    DOB_Light* y = set.Illumination_CreateAmbientLight();
    DOB_Light* z = set.Illumination_CreateAmbientLight();
    set.Illumination_EnableLight(z);
    set.Illumination_EnableLight(y); // displaces z, which waits enabled
    EXPECT_EQ(Lights(set, kA, kActive), (L{y}));
    // Taking y out frees the place, and that step at once promotes the waiting z. The place is
    // full again when x gets its turn, so x waits although the call returns 1.
    EXPECT_EQ(set.Illumination_EnableLight(x), 1); // displacing y promotes the newer z
    EXPECT_EQ(Lights(set, kA, kActive), (L{z}));
    // x stands ahead of y although y was enabled first, so this list does not follow the order of
    // the enable calls.
    EXPECT_EQ(Lights(set, kA, kEnabled), (L{x, y}));
}

TEST(Illumination, ModeDecidesWhichLightsMayBeActive)
{
    DOB_Illumination set(1, 1, INT_MAX);
    DOB_Light* plain = set.Illumination_CreateAmbientLight();
    DOB_Light* ar = set.Illumination_CreateParallelLight();
    // Set before EnableLight, because the choice between active and waiting depends on this flag.
    ar->m_Flags = DOB_Light::LF_AR;
    DOB_Light* sphere = set.Illumination_CreateSphericalLight();
    for (DOB_Light* l : {plain, ar, sphere}) set.Illumination_EnableLight(l);
    EXPECT_EQ(Lights(set, kA, kActive), (L{plain}));
    // No other parallel light exists, so the place is free: it is the mode, not the maximum, that
    // keeps this light waiting.
    EXPECT_EQ(Lights(set, kP, kEnabled), (L{ar}));
    EXPECT_EQ(Lights(set, kS, kActive), (L{sphere}));
    // The change of mode sorts the enabled lights anew without another EnableLight call. Spherical
    // lights stay active in both modes.
    set.Illumination_SetMode(1);
    EXPECT_EQ(Lights(set, kA, kEnabled), (L{plain}));
    EXPECT_EQ(Lights(set, kP, kActive), (L{ar}));
    EXPECT_EQ(Lights(set, kS, kActive), (L{sphere}));
}

TEST(Illumination, HandleSelectsTheStrongestInRange)
{
    DOB_Illumination set(1, 1, INT_MAX);
    std::vector<DOB_LightSpherical*> lights;
    for (int i = 0; i < 40; ++i)
    {
        // Lights 35 to 39 stand too far away; weights repeat in pairs so ties occur.
        const float x = i < 35 ? 1.0f : 100.0f;
        // Weights are 1, 1, 2, 2 and so on. Light 34 has weight 18 and stands alone, since its
        // partner 35 is out of range. The lights in range share one distance, so brightness alone
        // decides their order.
        lights.push_back(PlaceLight(set, {x, 0, 0}, 10.0f, float(i / 2 + 1)));
        set.Illumination_EnableLight(lights.back());
    }
    DOB_Illumination::Handle* h = set.Illumination_CreateHandle();
    const auto& selection = h->Handle_Refresh(MAT_CoordinateSystem::GetStaticIdentity(), kUnitBox, 32);
    ASSERT_EQ(selection.Array_GetCount(), 32);
    // Greatest weight first; of a pair with equal weight the smaller id first.
    std::vector<DOB_LightSpherical*> want;
    // Starts as 34, 33, 32 down to 0; the loop below then swaps equal neighbours and skips past
    // the pair, giving 34, 32, 33, 30, 31 and so on.
    for (int i = 34; i >= 0; --i) want.push_back(lights[size_t(i)]);
    for (size_t i = 0; i + 1 < want.size(); ++i)
        if (want[i]->m_Brightness == want[i + 1]->m_Brightness) std::swap(want[i], want[i + 1]), ++i;
    // Of the 35 lights in range, 3, 0 and 1 fall away. The cut runs through the pair 2 and 3, so
    // the tie rule also decides who gets the last place.
    want.resize(32);
    EXPECT_EQ(std::vector<DOB_LightSpherical*>(selection.begin(), selection.end()), want);
    EXPECT_EQ(h->m_ListNode.Node_GetList(), &set.m_HandlesWithLights);

    // Deactivating a selected light takes it out; wanted 0 selects nothing.
    set.Illumination_DeleteLight(want[0]);
    // The reference still shows the handle's own array, which shrinks without a new refresh. The
    // three lights left out before do not move up into the gap.
    EXPECT_EQ(selection.Array_GetCount(), 31);
    // want[0] has been deleted and serves here as a pointer value to compare; it must not be
    // followed.
    EXPECT_EQ(std::count(selection.begin(), selection.end(), want[0]), 0);
    EXPECT_EQ(h->Handle_Refresh(MAT_CoordinateSystem::GetStaticIdentity(), kUnitBox, 0).Array_GetCount(), 0);
    // A handle changes between the two lists of the set as its selection becomes filled or empty.
    EXPECT_EQ(h->m_ListNode.Node_GetList(), &set.m_HandlesWithoutLights);
    EXPECT_EQ(h->Handle_Refresh(MAT_CoordinateSystem::GetStaticIdentity(), kUnitBox, -3).Array_GetCount(), 0);

    // With room for all: the lights in range in id order.
    const auto& all = h->Handle_Refresh(MAT_CoordinateSystem::GetStaticIdentity(), kUnitBox, 100);
    // 35 lights were in range and one has been deleted.
    ASSERT_EQ(all.Array_GetCount(), 34);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const DOB_LightSpherical* a, const DOB_LightSpherical* b)
                               { return a->m_Id < b->m_Id; }));
    EXPECT_EQ(set.Illumination_ReleaseHandle(nullptr), 0);
}

TEST(Illumination, RangeAndConeEdges)
{
    DOB_Illumination set(1, 1, INT_MAX);
    DOB_Illumination::Handle* h = set.Illumination_CreateHandle();
    // Radius 1.5: the box's corner (0, 1.5, 0) is the farthest.
    const GEO_Box box{{0, 0, 0}, {0, 1.5f, 0}};
    DOB_LightSpherical* l = PlaceLight(set, {0, 0.75f + 3, 0}, 2.0f, 1.0f);
    set.Illumination_EnableLight(l);
    // The range check works on the box stored in the handle, so a refresh has to come first.
    h->Handle_Refresh(MAT_CoordinateSystem::GetStaticIdentity(), box, 32);
    float squared = 0;
    // The light at y 3.75 is 3 away from the box's centre at y 0.75. With half the diagonal, 0.75,
    // as radius it would be out of range, since 2 + 0.75 is less than 3.
    EXPECT_EQ(h->Handle_IsLightInRange(l, &squared), 1); // 3 <= 2 + 1.5
    EXPECT_FLOAT_EQ(std::sqrt(squared), 3.0f);
    // In range does not mean lit at the centre: past the maximum range the falloff line goes below
    // zero, and the strength stops at 0.
    EXPECT_EQ(l->LightSpherical_GetStrength(3.0f), 0.0f);

    // A cone box ending exactly where the world box begins is apart; one beginning at its end is not.
    l->m_ConeFlag = 1;
    // A range this large lets the distance check pass, so the cone box alone decides the two
    // results below.
    l->m_MaxRange = 100;
    h->m_WorldBox = {{0, 0, 0}, {1, 1, 1}};
    l->m_ConeBox = {{-2, 0, 0}, {0, 1, 1}};
    EXPECT_EQ(h->Handle_IsLightInRange(l, nullptr), 0);
    l->m_ConeBox = {{1, 0, 0}, {2, 1, 1}};
    EXPECT_EQ(h->Handle_IsLightInRange(l, nullptr), 1);
}

TEST(Illumination, ReadsIndexedLightsAndDropsBrokenOnes)
{
    DOB_Illumination set(1, 1, INT_MAX);
    DOB_Illumination::LightGroup group;
    auto doc = Parse(uR"({"alight": {"c": {"r": 0.1}}, "alight1": {"c": {"r": 0.2}}, "alight3": {"c": {}},
                          "plight": {}, "slight": {"c": {}}})");
    // The count covers alight, alight1 and slight. Reading stops at the first missing number, so
    // alight3 is not reached without alight2, and plight is left out by the mask.
    EXPECT_EQ(set.Illumination_LightsFromJson(doc.get(), DOB_Illumination::KB_AMBIENT | DOB_Illumination::KB_SPHERICAL,
                                              group),
              3);
    ASSERT_EQ(group.LightGroup_GetCount(kA), 2);
    EXPECT_FLOAT_EQ(static_cast<DOB_LightAmbient*>(group.LightGroup_Get(kA, 1))->m_Color.x, 0.2f);
    EXPECT_EQ(group.LightGroup_GetCount(kP), 0);
    EXPECT_EQ(set.Illumination_DeleteLights(group), 3);

    // The middle one of three has no "c": it is deleted and the others keep their own members.
    auto broken = Parse(uR"({"alight": {"c": {"r": 0.1}}, "alight1": {}, "alight2": {"c": {"r": 0.3}}})");
    // An object that cannot be read does not end the series as a missing name does. The reused
    // group holds just the two new lights afterwards.
    EXPECT_EQ(set.Illumination_LightsFromJson(broken.get(), DOB_Illumination::KB_ALL, group), 2);
    ASSERT_EQ(group.LightGroup_GetCount(kA), 2);
    EXPECT_FLOAT_EQ(static_cast<DOB_LightAmbient*>(group.LightGroup_Get(kA, 1))->m_Color.x, 0.3f);
    // The broken light has left the set as well as the group, and lights read from JSON stay
    // inactive until they are enabled.
    EXPECT_EQ(set.Illumination_GetList(kA, kInactive).ListDLL_GetCount(), 2);
    EXPECT_EQ(set.Illumination_LightsFromJson(nullptr, DOB_Illumination::KB_ALL, group), 0);
}

TEST(Illumination, WritesEveryActiveLightAndReadsThemBack)
{
    DOB_Illumination set(1, 1, INT_MAX);
    // Three different maximum ranges tell the lights apart after the round trip.
    for (float d1 : {2.0f, 3.0f, 4.0f})
    {
        DOB_LightSpherical* l = PlaceLight(set, {0, 0, 0}, d1, 1.0f);
        set.Illumination_EnableLight(l);
    }
    set.Illumination_EnableLight(set.Illumination_CreateAmbientLight());
    JSN_String text, withEnv;
    set.Illumination_ToJson(text, 0);
    set.Illumination_ToJson(withEnv, 1);
    auto plain = Parse(std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
    auto env = Parse(std::u16string(withEnv.StringMemory_GetText(), size_t(withEnv.StringMemory_GetLength())));
    EXPECT_EQ(plain->Section_FindMember(u"env"), nullptr);
    ASSERT_NE(env->Section_GetSection(u"env", 0), nullptr);
    EXPECT_TRUE(JSN_Equals(JSN_ToView(env->Section_GetSection(u"env", 0)->Section_GetStringOrDefault(u"type", JSN_String())),
                           u"plane"));

    DOB_Illumination copy(1, 1, INT_MAX);
    DOB_Illumination::LightGroup group;
    // Three spherical lights and one ambient light come back.
    EXPECT_EQ(copy.Illumination_LightsFromJson(plain.get(), DOB_Illumination::KB_ALL, group), 4);
    ASSERT_EQ(group.LightGroup_GetCount(kS), 3);
    // The order of writing is kept: index 0 has range 2, index 1 has 3 and index 2 has 4.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<DOB_LightSpherical*>(group.LightGroup_Get(kS, i))->m_MaxRange, float(i + 2));
}

TEST(Illumination, DefaultSetIsCopiedIntoNewSets)
{
    DOB_Illumination* defaults = DOB_GetDefaultIllumination();
    // Repeated calls give the same object, so a change made to it here would reach later users in
    // this process.
    ASSERT_EQ(defaults, DOB_GetDefaultIllumination());
    // Mode 0: the pair without "ar" is active, the other waits.
    ASSERT_EQ(defaults->Illumination_GetList(kA, kActive).ListDLL_GetCount(), 1);
    ASSERT_EQ(defaults->Illumination_GetList(kP, kActive).ListDLL_GetCount(), 1);
    // The cast relies on the lists being kept by kind: a list asked for with kP holds parallel
    // lights.
    const auto* parallel = static_cast<DOB_LightParallel*>(
        defaults->Illumination_GetList(kP, kActive).ListDLL_GetFirst()->Node_GetItem());
    EXPECT_EQ(parallel->m_Flags, DOB_Light::LF_SHADOW);
    EXPECT_EQ(parallel->m_RotationMode, 3);
    EXPECT_FLOAT_EQ(parallel->m_Color[1].y, 0.493f);
    const auto* waiting = static_cast<DOB_LightParallel*>(
        defaults->Illumination_GetList(kP, kEnabled).ListDLL_GetFirst()->Node_GetItem());
    EXPECT_EQ(waiting->m_Flags, DOB_Light::LF_SHADOW | DOB_Light::LF_AR);
    EXPECT_EQ(waiting->m_RotationMode, 4);

    DOB_Illumination scene(1, 1, INT_MAX);
    // Two ambient and two parallel lights are copied. Each pair competes for one place in the new
    // set, so one waits per kind.
    EXPECT_EQ(scene.Illumination_CopyAndEnableLights(*defaults, DOB_Illumination::KB_ALL, 1), 4);
    EXPECT_EQ(scene.Illumination_GetList(kA, kActive).ListDLL_GetCount(), 1);
    EXPECT_EQ(scene.Illumination_GetList(kA, kEnabled).ListDLL_GetCount(), 1);
    scene.Illumination_SetMode(1);
    const auto* active = static_cast<DOB_LightParallel*>(
        scene.Illumination_GetList(kP, kActive).ListDLL_GetFirst()->Node_GetItem());
    // The waiting copy can take over in mode 1 because its flags were copied with it.
    EXPECT_EQ(active->m_Flags & DOB_Light::LF_AR, DOB_Light::LF_AR);
}

TEST(Illumination, ParallelDirectionsFollowTheirMode)
{
    // Two parallel places are needed, or the second light enabled would push the first out of the
    // active list.
    DOB_Illumination set(1, 2, INT_MAX);
    auto* turned = set.Illumination_CreateParallelLight();
    auto* owned = set.Illumination_CreateParallelLight();
    owned->m_RotationMode = 2;
    owned->m_WorldDirection = {0, 0, 1};
    set.Illumination_EnableLight(turned);
    set.Illumination_EnableLight(owned);
    MAT_CoordinateSystem camera = MAT_CoordinateSystem::GetStaticIdentity();
    camera.axes.row[1] = {1, 0, 0}; // the camera looks along +x
    // The count includes the light in mode 2, although its direction keeps the value set above.
    EXPECT_EQ(set.Illumination_UpdateParallelDirections(camera, 0, 0), 2);
    EXPECT_FLOAT_EQ(turned->m_WorldDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(owned->m_WorldDirection.z, 1.0f);
}
