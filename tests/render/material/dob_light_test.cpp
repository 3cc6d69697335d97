/*
 * Checks single lights: what a JSON object puts into their fields, what is written back, which
 * change events fire, and how setters treat equal or extreme values. JsonCases runs a table in
 * which a case gives the kind, the text, the expected result, a check of the fields and the
 * members expected in the output. A listener records the events of a light so that their number,
 * order and combined bits can be compared. JsonCases and the range test call SphericalWarnings
 * first, because the log switch of the spherical light is read once.
 */
#include "render/material/dob_illumination.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The caller owns the document and deletes it.
JSN_Json* ParseLight(const std::u16string& text)
{
    auto* doc = new JSN_Json();
    EXPECT_TRUE(doc->Json_ReadFromString(JSN_View(text.data(), int32_t(text.size())), 0)) << "bad fixture";
    return doc;
}

// The value at a path like "alight/c/r" as a number (booleans 1 or 0); NaN when missing.
double At(JSN_Section* root, const std::u16string& path)
{
    JSN_Section* s = root;
    size_t start = 0;
    for (;;)
    {
        // For "alight/c/r" the loop goes down through alight and c, and reads r as the member
        // because no slash follows it.
        const size_t slash = path.find(u'/', start);
        const std::u16string part =
            path.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        const JSN_View name(part.data(), int32_t(part.size()));
        if (slash == std::u16string::npos)
        {
            const JSN_Section::Connector* c = s->Section_FindMember(name);
            const JSN_Value* v =
                c ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
            // The odd number keeps an unexpected object apart from a missing member. A case that
            // wants "alight/f" absent thus fails if an f object is written, even an empty one.
            if (!v) return c ? -12345.0 : NAN; // an object where a value was expected
            // Numbers and integers are separate kinds, so both are accepted; a test need not know
            // which one the writer chose.
            if (v->Value_GetKind() == JSN_Value::KIND_NUMBER) return v->Value_GetNumber();
            if (v->Value_GetKind() == JSN_Value::KIND_INTEGER) return double(v->Value_GetInteger());
            if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN) return v->Value_GetFlag();
            // A string or other kind gives NaN as well, the same answer as for a missing member.
            return NAN;
        }
        s = s->Section_GetSection(name, 0);
        if (!s) return NAN;
        start = slash + 1;
    }
}

// With the default tolerance of 0 the components must match exactly. Directions that come from
// angles pass 1e-6 to allow for rounding.
void ExpectVector(const MAT_Vector3& v, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// This and the two helpers below cast without a check, so the light passed in must be of the
// matching kind.
const DOB_LightAmbient& Ambient(const DOB_Light& l)
{
    return static_cast<const DOB_LightAmbient&>(l);
}
const DOB_LightParallel& Parallel(const DOB_Light& l)
{
    return static_cast<const DOB_LightParallel&>(l);
}
const DOB_LightSpherical& Spherical(const DOB_Light& l)
{
    return static_cast<const DOB_LightSpherical&>(l);
}

// WARN on for the spherical light before its switch is first read (the switch is read once).
void SphericalWarnings()
{
    static SwitchTable* table = []
    {
        auto* t = new SwitchTable();
        // The entry must be in place before the class reads its switch on the next line. The table
        // is not deleted, so it lasts as long as the process.
        t->m_Values["-DOB_LightSpherical"] = "w,e";
        DOB_LightSpherical::GetStaticClass()->Class_ReadLogSwitch();
        return t;
    }();
    (void)table;
}

// Counts the change events of one light.
class Listener : public RTTI_Node
{
public:
    void On(const EVS_RecordT<uint32_t>& r) { m_Flags.push_back(r.Arg<0>()); }
    void Listen(DOB_Light* light)
    {
        EVS_Connect(light->LightModified, light, this, m_Handler, &Listener::On);
    }
    // One entry for each event, in order of arrival. Bits sent together stay in one entry, which
    // lets a test tell one combined event from two.
    std::vector<uint32_t> m_Flags;
    EVS_HandlerTemplate<Listener> m_Handler;
};
} // namespace

// Reading one light object, the fields it gives, and what the light writes back.
TEST(Light, JsonCases)
{
    // Serves as a mark in the table and is far from the values the cases expect, so comparing with
    // == is enough to recognise it.
    constexpr double kAbsent = -1.0e300;
    struct Case
    {
        const char* name;
        int kind;
        std::u16string json;
        // Selects the object by its number: 0 reads "slight", 1 reads "slight1".
        int index;
        // Expected return value of Light_FromJson; with 0 the write-back is skipped.
        int result;
        std::function<void(const DOB_Light&)> check;
        std::vector<std::pair<std::u16string, double>> written; // kAbsent: must be missing
    };
    const std::vector<Case> cases = {
        {"ambient colour with i",
         0,
         uR"({"alight": {"c": {"r": 0.5, "i": 2}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             // Missing components count as 1, and i multiplies them: 0.5 * 2 = 1 and 1 * 2 = 2.
             ExpectVector(Ambient(l).m_Color, 1, 2, 2);
             // The intensity is kept so that writing can divide it out again: 1 / 2 gives the
             // original 0.5. With i 0, as in the next case, the original 0.5 and 3 are lost and
             // zeros are written.
             EXPECT_EQ(Ambient(l).m_Intensity, 2.0f);
             EXPECT_EQ(l.m_Flags, 0u);
         },
         {{u"alight/c/r", 0.5},
          {u"alight/c/g", 1},
          {u"alight/c/b", 1},
          {u"alight/c/i", 2},
          {u"alight/f", kAbsent}}},
        {"ambient intensity 0",
         0,
         uR"({"alight": {"c": {"r": 0.5, "g": 3, "i": 0}}})",
         0,
         1,
         [](const DOB_Light& l) { ExpectVector(Ambient(l).m_Color, 0, 0, 0); },
         {{u"alight/c/r", 0}, {u"alight/c/g", 0}, {u"alight/c/i", 0}}},
        {"ambient without c",
         0,
         uR"({"alight": {"f": {"ar": true}}})",
         0,
         0,
         [](const DOB_Light& l) { EXPECT_EQ(l.m_Flags, 0u); },
         {}},
        {"flags ar",
         0,
         uR"({"alight": {"c": {}, "f": {"ar": true}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(l.m_Flags, 2u); },
         {{u"alight/f/shadow", 0}, {u"alight/f/ar", 1}}},
        {"flags shadow as integer",
         2,
         uR"({"slight": {"f": {"shadow": 3, "ar": "yes"}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(l.m_Flags, 1u); },
         {{u"slight/f/shadow", 1}, {u"slight/f/ar", 0}}},
        {"direction from a and b",
         1,
         uR"({"plight": {"a": {"a": 0, "b": 0}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             ExpectVector(Parallel(l).m_Direction, 0, 1, 0, 1e-6f);
             // Reading also sets the world direction, so it is usable before a camera update.
             ExpectVector(Parallel(l).m_WorldDirection, 0, 1, 0, 1e-6f);
             // A missing r means mode 1.
             EXPECT_EQ(Parallel(l).m_RotationMode, 1);
         },
         {{u"plight/a/a", 0}, {u"plight/a/b", 0}, {u"plight/a/r", 1}}},
        {"heading pi/2",
         1,
         uR"({"plight": {"a": {"a": 1.5707963, "b": 0, "r": 4}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             // The heading turns (0, 1, 0) towards negative x, so a quarter turn gives (-1, 0, 0).
             ExpectVector(Parallel(l).m_Direction, -1, 0, 0, 1e-6f);
             // An integer such as 4 is kept as the mode. In the next cases true gives 1, false
             // gives 0, and 7 falls back to 1.
             EXPECT_EQ(Parallel(l).m_RotationMode, 4);
         },
         {{u"plight/a/r", 4}}},
        {"a with r true",
         1,
         uR"({"plight": {"a": {"r": true}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Parallel(l).m_RotationMode, 1); },
         {}},
        {"a with r false",
         1,
         uR"({"plight": {"a": {"r": false}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Parallel(l).m_RotationMode, 0); },
         {{u"plight/a/r", 0}}},
        {"a with r 7",
         1,
         uR"({"plight": {"a": {"r": 7}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Parallel(l).m_RotationMode, 1); },
         {}},
        {"front without s, back with s",
         1,
         uR"({"plight": {"cf": {"r": 0.5, "i": 2}, "cb": {"g": 0.25, "s": 0.75}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             // Index 0 is filled from cf and index 1 from cb, each with its own intensity; cb has
             // no i, so its colour stays unscaled.
             ExpectVector(Parallel(l).m_Color[0], 1, 2, 2);
             ExpectVector(Parallel(l).m_Color[1], 1, 0.25f, 1);
             // A missing s reads as 0 and is then left out when written, which the list below
             // expects.
             EXPECT_EQ(Parallel(l).m_S[0], 0.0f);
             EXPECT_EQ(Parallel(l).m_S[1], 0.75f);
         },
         {{u"plight/cf/r", 0.5}, {u"plight/cf/i", 2}, {u"plight/cf/s", kAbsent}, {u"plight/cb/s", 0.75}}},
        {"range without d",
         2,
         uR"({"slight": {"c": {"r": 3, "g": 4, "b": 0}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             const auto& s = Spherical(l);
             EXPECT_EQ(s.m_MinRange, 0.0f);
             EXPECT_EQ(s.m_MaxRange, 1.0f);
             // Without d the range runs from 0 to 1: slope 1 / (0 - 1) = -1, offset 1 - (-1 * 0) =
             // 1.
             EXPECT_EQ(s.m_Slope, -1.0f);
             EXPECT_EQ(s.m_Offset, 1.0f);
             // Brightness is the length of the colour vector: the square root of 9 + 16 + 0.
             EXPECT_EQ(s.m_Brightness, 5.0f);
             // Slope times distance plus offset: -0.25 + 1.
             EXPECT_FLOAT_EQ(s.LightSpherical_GetStrength(0.25f), 0.75f);
         },
         {{u"slight/c/r", 3}, {u"slight/d/d1", 1}, {u"slight/cone", kAbsent}}},
        {"cone 30 45 on",
         2,
         uR"({"slight": {"d": {"d1": 4}, "cone": {"a0": 30, "a1": 45}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             // The cone counts as on when a1 is greater than a0. The cases below turn it off with
             // the order reversed and with both at 0.
             EXPECT_EQ(Spherical(l).m_ConeFlag, 1);
             EXPECT_EQ(Spherical(l).m_ConeBoxFlag, 1);
             EXPECT_GT(Spherical(l).m_ConeBox.maximum.x, 0.0f); // along the first axis
         },
         {{u"slight/d/d1", 4}, {u"slight/d/bl", 0}}},
        {"cone 45 30 off",
         2,
         uR"({"slight": {"cone": {"a0": 45, "a1": 30}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Spherical(l).m_ConeFlag, 0); },
         {}},
        {"cone 0 0 off",
         2,
         uR"({"slight": {"cone": {"a0": 0, "a1": 0}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Spherical(l).m_ConeFlag, 0); },
         {}},
        {"cone 0 180 off",
         2,
         uR"({"slight": {"cone": {"a0": 0, "a1": 180}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             EXPECT_EQ(Spherical(l).m_ConeFlag, 0);
             // The angle stored for 180 is negative, so it lies below the inner 0, and the cone is
             // off as with 45 and 30.
             EXPECT_LT(Spherical(l).m_OuterAngle.angle, 0.0f);
         },
         {}},
        {"no cone",
         2,
         uR"({"slight": {}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             EXPECT_EQ(Spherical(l).m_ConeFlag, 0);
             EXPECT_EQ(Spherical(l).m_InnerAngle.isZero, 1);
             // An outer angle of zero has cosine 1, so the cosine agrees with the angle even when
             // no cone was given.
             EXPECT_EQ(Spherical(l).m_OuterAngle.cosine, 1.0f);
         },
         {}},
        {"index 0 reads slight",
         2,
         uR"({"slight": {"d": {"d1": 2}}, "slight1": {"d": {"d1": 3}}})",
         0,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Spherical(l).m_MaxRange, 2.0f); },
         {{u"slight/d/d1", 2}}},
        {"index 1 reads slight1",
         2,
         uR"({"slight": {"d": {"d1": 2}}, "slight1": {"d": {"d1": 3}}})",
         1,
         1,
         [](const DOB_Light& l) { EXPECT_EQ(Spherical(l).m_MaxRange, 3.0f); },
         {{u"slight/d/d1", 3}}},
        {"index 2 missing", 2, uR"({"slight": {}, "slight1": {}})", 2, 0, [](const DOB_Light&) {}, {}},
        {"huge d0 stays finite",
         2,
         uR"({"slight": {"d": {"d0": 1e30, "d1": 5}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             const auto& s = Spherical(l);
             // Near 1e30 neighbouring floats lie more than 1e22 apart. Adding a small fixed amount
             // such as 0.1 would leave the maximum equal to the minimum, and the slope would
             // divide by zero.
             EXPECT_GT(s.m_MaxRange, s.m_MinRange);
             EXPECT_TRUE(std::isfinite(s.m_MaxRange));
             EXPECT_TRUE(std::isfinite(s.m_Slope));
             EXPECT_TRUE(std::isfinite(s.m_Offset));
             EXPECT_LT(s.m_Slope, 0.0f);
         },
         {}},
        {"largest d0 stays finite",
         2,
         uR"({"slight": {"d": {"d0": 1e300, "d1": 1e300}, "c": {"r": 1e30, "i": 1e30}}})",
         0,
         1,
         [](const DOB_Light& l)
         {
             const auto& s = Spherical(l);
             // 1e300 does not fit a float, whose largest value is about 3.4e38, and neither does
             // the colour product 1e30 * 1e30. Fields that depend on them must still end up
             // finite.
             for (float v : {s.m_MinRange, s.m_MaxRange, s.m_Slope, s.m_Offset, s.m_Color.x, s.m_Brightness})
                 EXPECT_TRUE(std::isfinite(v)) << v;
             EXPECT_GT(s.m_MaxRange, s.m_MinRange);
         },
         {}},
    };
    SphericalWarnings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh set for each case, so lights of earlier cases cannot affect this one.
        DOB_Illumination set(1, 1, INT32_MAX);
        DOB_Light* light = set.Illumination_CreateLight(c.kind);
        JSN_Json* doc = ParseLight(c.json);
        EXPECT_EQ(light->Light_FromJson(doc, c.index, nullptr), c.result);
        // Runs for refused objects too: "ambient without c" checks that its ar flag was not taken
        // over.
        c.check(*light);
        if (c.result)
        {
            JSN_Json out;
            // The document starts empty, so the light is written under the plain name even when it
            // was read from slight1. A failure here ends the whole test, not just this case.
            ASSERT_EQ(light->Light_ToJson(&out), 1);
            for (const auto& [path, value] : c.written)
            {
                SCOPED_TRACE(std::string(path.begin(), path.end()));
                const double got = At(&out, path);
                if (value == kAbsent)
                    EXPECT_TRUE(std::isnan(got));
                else
                    EXPECT_NEAR(got, value, 1e-6);
            }
        }
        delete doc;
    }
}

TEST(Light, RangeFixUpWarnsAndExtends)
{
    SphericalWarnings();
    LogCapture log;
    DOB_Illumination set(1, 1, INT32_MAX);
    DOB_LightSpherical* light = set.Illumination_CreateSphericalLight();
    JSN_Json* doc = ParseLight(uR"({"slight": {"d": {"d0": 5, "d1": 5}}})");
    ASSERT_EQ(light->Light_FromJson(doc, 0, nullptr), 1);
    // Equal ranges are pulled apart by 0.1. The slope is then 1 / (5 - 5.1) = -10 and the offset 1
    // + 10 * 5 = 51.
    EXPECT_FLOAT_EQ(light->m_MaxRange, 5.1f);
    // The difference of two floats near 5 keeps few exact digits of 0.1, hence the wider
    // tolerances.
    EXPECT_NEAR(light->m_Slope, -10.0f, 1e-3f);
    EXPECT_NEAR(light->m_Offset, 51.0f, 1e-2f);
    bool found = false;
    // Searches within the lines, so text that the log puts around the message does not matter. The
    // message shows the ranges as they were before the extension.
    for (const std::string& line : log.m_Lines)
        found = found ||
                line.find("min range >= max range: 5.0 - 5.0 -> extending max range!") != std::string::npos;
    EXPECT_TRUE(found);
    delete doc;
}

TEST(Light, EventsCopiesAndSetters)
{
    DOB_Illumination set(1, 1, INT32_MAX);
    Listener listener;
    DOB_LightSpherical* s = set.Illumination_CreateSphericalLight();
    listener.Listen(s);
    JSN_Json* doc =
        ParseLight(uR"({"slight": {"f": {"shadow": true}, "c": {"r": 2}, "d": {"d0": 1, "d1": 3}}})");
    s->Light_FromJson(doc, 0, nullptr);
    // The flags are reported in an event of their own, before one event that combines colour and
    // geometry.
    EXPECT_EQ(listener.m_Flags,
              (std::vector<uint32_t>{DOB_Light::MF_FLAGS, DOB_Light::MF_COLOR | DOB_Light::MF_GEOMETRY}));
    listener.m_Flags.clear();
    s->Light_FromJson(doc, 0, nullptr); // the same again: nothing fires
    EXPECT_TRUE(listener.m_Flags.empty());
    delete doc;

    // Another kind: refused, not even the flags change.
    DOB_LightAmbient* a = set.Illumination_CreateAmbientLight();
    // Gives the source a flag the target lacks, so a copy that started before the kind was refused
    // would show in p->m_Flags.
    a->m_Flags = DOB_Light::LF_AR;
    DOB_LightParallel* p = set.Illumination_CreateParallelLight();
    EXPECT_EQ(p->Light_CopySettings(a), 0);
    EXPECT_EQ(p->Light_CopySettings(nullptr), 0);
    EXPECT_EQ(p->m_Flags, 0u);

    // The intensity is not copied: the copy writes its colour scaled by its own intensity.
    DOB_LightParallel* source = set.Illumination_CreateParallelLight();
    JSN_Json* pdoc = ParseLight(uR"({"plight": {"cf": {"r": 0.5, "g": 0.5, "b": 0.5, "i": 2}}})");
    source->Light_FromJson(pdoc, 0, nullptr);
    EXPECT_EQ(p->Light_CopySettings(source), 1);
    JSN_Json a1, a2;
    source->Light_ToJson(&a1);
    p->Light_ToJson(&a2);
    // The source holds colour 1 with intensity 2 and writes 1 / 2. The copy holds the same colour
    // with its own intensity of 1 and writes 1.
    EXPECT_DOUBLE_EQ(At(&a1, u"plight/cf/r"), 0.5);
    EXPECT_DOUBLE_EQ(At(&a2, u"plight/cf/r"), 1.0);
    delete pdoc;

    // Setters fire only on change.
    listener.Listen(p);
    listener.m_Flags.clear();
    // The copy above left the front colour at (1, 1, 1), so the first call is a real change and
    // the second is not.
    p->LightParallel_SetColor({1, 0.5f, 1}, 0);
    p->LightParallel_SetColor({1, 0.5f, 1}, 0);
    p->LightParallel_SetWorldDirection({0, 0, 5});
    // The vector before was shortened to length 1, so this one equals the stored direction and no
    // event follows.
    p->LightParallel_SetWorldDirection({0, 0, 1});
    EXPECT_EQ(listener.m_Flags, (std::vector<uint32_t>{DOB_Light::MF_COLOR, DOB_Light::MF_GEOMETRY}));
    ExpectVector(p->m_WorldDirection, 0, 0, 1);
}

TEST(Light, PlacementAndDirectionSetters)
{
    DOB_Illumination set(1, 1, INT32_MAX);
    Listener listener;

    // A spherical light: the same placement bit for bit changes nothing; another moves the cone's
    // box with it; a cone gone away leaves a zero box.
    DOB_LightSpherical* s = set.Illumination_CreateSphericalLight();
    s->m_MaxRange = 2.0f;
    s->m_ConeFlag = 1;
    s->m_OuterAngle.Angle_Set(0.5f);
    listener.Listen(s);
    MAT_CoordinateSystem placement = MAT_CoordinateSystem::GetStaticIdentity();
    placement.origin = {1.0f, 2.0f, 3.0f};
    s->LightSpherical_SetCoordinateSystem(placement);
    s->LightSpherical_SetCoordinateSystem(placement);
    EXPECT_EQ(listener.m_Flags, (std::vector<uint32_t>{DOB_Light::MF_GEOMETRY}));
    EXPECT_EQ(s->m_ConeBoxFlag, 1);
    EXPECT_LE(s->m_ConeBox.minimum.x, 1.0f);
    // The tip is at x 1 and the cone reaches 2 along the first axis. Even at the outer angle it
    // gets to 1 + 2 * cos(0.5), about 2.75, so a box still at the old origin would fail.
    EXPECT_GE(s->m_ConeBox.maximum.x, 2.5f);
    // Clearing the flag in the field does not rebuild the box. The new origin below makes the
    // setter see a change and work the box out again.
    s->m_ConeFlag = 0;
    placement.origin.x = 5.0f;
    s->LightSpherical_SetCoordinateSystem(placement);
    EXPECT_EQ(s->m_ConeBoxFlag, 0);
    ExpectVector(s->m_ConeBox.minimum, 0, 0, 0);
    ExpectVector(s->m_ConeBox.maximum, 0, 0, 0);
    EXPECT_EQ(listener.m_Flags.size(), 2u);

    // A parallel light: normalised unless the length is at most 2^-20; moves within 2^-20 per
    // component change nothing.
    DOB_LightParallel* p = set.Illumination_CreateParallelLight();
    Listener turned;
    turned.Listen(p);
    p->LightParallel_SetWorldDirection({0.0f, 0.0f, 4.0f});
    ExpectVector(p->m_WorldDirection, 0, 0, 1);
    // 9.0e-7 is just under 2^-20, about 9.54e-7, so the move is ignored and the stored y stays
    // exactly 0.
    p->LightParallel_SetWorldDirection({0.0f, 9.0e-7f, 1.0f});
    ExpectVector(p->m_WorldDirection, 0, 0, 1);
    const float tiny = 4.76837158203125e-7f; // 2^-21
    p->LightParallel_SetWorldDirection({tiny, 0.0f, 0.0f});
    // Too short to be normalised, so it is stored as given. The step still counts as a change,
    // because z goes from 1 to 0.
    ExpectVector(p->m_WorldDirection, tiny, 0, 0);
    // Three calls but two events: the middle one stayed within the tolerance.
    EXPECT_EQ(turned.m_Flags, (std::vector<uint32_t>{DOB_Light::MF_GEOMETRY, DOB_Light::MF_GEOMETRY}));
}
