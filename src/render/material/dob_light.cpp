/*
 * Holds the settings of ambient, parallel and spherical lights and carries them between lights,
 * JSON sections and listeners. Setters, copies and reads compare the new values with the old and
 * hand Light_Fire a mask that tells which sort of setting changed. A read first applies the
 * optional template light and then lays the JSON section over it, so blocks missing from the
 * section mostly leave the template's values in place. The base class handles the flags and fires
 * for them separately, before the derived class has taken over its own values.
 */
#include "render/material/dob_light.h"

#include "base/mos_static.h"
#include "base/mos_string.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(DOB_Light, "DOB_Light", RTTI_Node)
RTTI_DEFINE_CLASS(DOB_LightAmbient, "DOB_LightAmbient", DOB_Light)
RTTI_DEFINE_CLASS(DOB_LightParallel, "DOB_LightParallel", DOB_Light)
RTTI_DEFINE_CLASS(DOB_LightSpherical, "DOB_LightSpherical", DOB_Light)

namespace
{
using String = MOS_StringT<24, 1>;

// One counter serves all kinds and sets, so ids follow the order of creation: an ambient light may
// get 0 and the parallel light made next gets 1. The light lists are sorted by this number. The
// increment is not atomic, so lights must be created on one thread at a time.
uint32_t NextLightId()
{
    static MOS_Static::Node<uint32_t, 1> node;
    uint32_t* counter = node.Node_GetInstance([](uint32_t* p) { *p = 0; });
    return (*counter)++;
}

// Clamps an overflowed result back to the largest finite float of its sign.
float Finite(float v)
{
    if (std::isnan(v)) return 0.0f;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return v;
}

// Compares bytes and not values: 0.0 and -0.0 count as different, while a NaN equals its own copy
// and so isn't reported as a change again and again. It suits only types without padding.
bool SameBits(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

const JSN_Value* FindValue(const JSN_Section* s, const char16_t* name)
{
    // A null section is treated like one without the member, so Number and Flag can be called
    // without a check.
    const JSN_Section::Connector* c = s ? s->Section_FindMember(name) : nullptr;
    return c ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

JSN_Section* FindObject(JSN_Section* s, const char16_t* name)
{
    return s ? s->Section_GetSection(name, 0) : nullptr;
}

// A JSON real or integer as a float; values beyond the float range are clamped, non-finite ones and
// other kinds count as missing.
float Number(const JSN_Section* s, const char16_t* name, float fallback)
{
    const JSN_Value* v = FindValue(s, name);
    if (!v) return fallback;
    double d;
    if (v->Value_GetKind() == JSN_Value::KIND_NUMBER)
        d = v->Value_GetNumber();
    else if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
        d = double(v->Value_GetInteger());
    else
        return fallback;
    if (!std::isfinite(d)) return fallback;
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return float(d);
}

// true, or an integer other than 0.
bool Flag(const JSN_Section* s, const char16_t* name)
{
    const JSN_Value* v = FindValue(s, name);
    if (!v) return false;
    if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN) return v->Value_GetFlag() != 0;
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER) return v->Value_GetInteger() != 0;
    return false;
}

// A colour block: ("r", "g", "b") times "i", each 1 when missing. Returns the intensity.
float ReadColor(const JSN_Section* block, MAT_Vector3& color)
{
    // The colour is stored with the intensity already multiplied in: r = 0.5 and i = 2 are kept as
    // 1.0. The intensity is returned so that WriteColor can divide it out again.
    const float i = Number(block, u"i", 1.0f);
    color = {Finite(Number(block, u"r", 1.0f) * i), Finite(Number(block, u"g", 1.0f) * i),
             Finite(Number(block, u"b", 1.0f) * i)};
    return i;
}

void WriteNumber(JSN_Section* s, const char16_t* name, float value)
{
    s->Section_GetValue(name, 1)->Value_SetFloat(value);
}

void WriteColor(JSN_Section* block, const MAT_Vector3& color, float intensity)
{
    // Undoes the multiplication of ReadColor, so 1.0 at intensity 2 is written as r = 0.5. At
    // intensity 0 a colour that was read is 0 as well, and dividing would give NaN, so it is
    // written as it stands.
    const MAT_Vector3 c = intensity > 0.0f ? MAT_Vector3{color.x / intensity, color.y / intensity, color.z / intensity}
                                           : color;
    WriteNumber(block, u"r", c.x);
    WriteNumber(block, u"g", c.y);
    WriteNumber(block, u"b", c.z);
    WriteNumber(block, u"i", intensity);
}

// Finds or creates the section of a light. Index 0 uses the bare tag and higher ones append the
// number, so "slight" with 2 becomes "slight2". Calling it again with the same arguments leads to
// the same section, which the derived writers rely on.
JSN_Section* TargetSection(JSN_Section* parent, const char16_t* tag, int32_t index)
{
    if (!parent) return nullptr;
    std::u16string name(tag);
    if (index > 0)
        for (char c : std::to_string(index)) name += char16_t(c);
    return parent->Section_GetSection(JSN_View(name.data(), int32_t(name.size())), 1);
}

bool AngleMoved(const MAT_Angle& a, const MAT_Angle& b)
{
    return std::fabs(a.angle - b.angle) > MAT_kZero;
}
} // namespace

// The lookup counterpart of TargetSection: it passes 0 as the last argument, so a missing section
// gives null and is not created. That null ends the counting loop of Illumination_LightsFromJson.
JSN_Section* DOB_FindIndexedSection(JSN_Section* parent, const char16_t* tag, int32_t index)
{
    if (!parent) return nullptr;
    std::u16string name(tag);
    if (index != 0)
        for (char c : std::to_string(index)) name += char16_t(c);
    return parent->Section_GetSection(JSN_View(name.data(), int32_t(name.size())), 0);
}

// ---- DOB_Light ----

DOB_Light::DOB_Light() : m_Id(NextLightId())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DOB_Light::~DOB_Light()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DOB_Light::Light_SetFlags(uint32_t flags)
{
    if (flags == m_Flags) return;
    // Stored before the event is fired, so that listeners read the new value from the light.
    m_Flags = flags;
    Light_Fire(MF_FLAGS);
}

// Copies settings only. The light keeps its own id and its place in its set's lists.
int DOB_Light::Light_CopySettings(const DOB_Light* source)
{
    if (!source) return 0;
    Light_SetFlags(source->m_Flags);
    return 1;
}

void DOB_Light::Light_ReadFlags(JSN_Section* object)
{
    // Without an "f" block the flags stay as they are, for instance as copied from the template.
    // With one they are rebuilt completely, and a missing member means off.
    JSN_Section* f = FindObject(object, u"f");
    if (!f) return;
    Light_SetFlags((Flag(f, u"shadow") ? LF_SHADOW : 0u) | (Flag(f, u"ar") ? LF_AR : 0u));
}

int DOB_Light::Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight)
{
    // Applied before the section is looked up, so the template's settings remain even when the
    // answer is 0.
    if (templateLight) Light_CopySettings(templateLight);
    JSN_Section* object = Light_FindJsonSection(parent, index);
    if (!object) return 0;
    Light_ReadFlags(object);
    return 1;
}

int DOB_Light::Light_ToJson(JSN_Section* parent, int32_t index) const
{
    JSN_Section* object = TargetSection(parent, Light_GetJsonTag(), index);
    if (!object) return 0;
    // A light with neither flag gets no "f" block. If one of them is set, both are written.
    if (m_Flags & (LF_SHADOW | LF_AR))
    {
        JSN_Section* f = object->Section_GetSection(u"f", 1);
        f->Section_GetValue(u"shadow", 1)->Value_SetBoolean((m_Flags & LF_SHADOW) != 0);
        f->Section_GetValue(u"ar", 1)->Value_SetBoolean((m_Flags & LF_AR) != 0);
    }
    return 1;
}

// ---- DOB_LightAmbient ----

int DOB_LightAmbient::Light_CopySettings(const DOB_Light* source)
{
    // The cast below is valid only if the source is of this light's class or derived from it, so
    // other kinds are refused before anything is changed.
    if (!RTTI_IsKindOf(source, GetClass())) return 0;
    DOB_Light::Light_CopySettings(source);
    const auto* s = static_cast<const DOB_LightAmbient*>(source);
    if (!SameBits(&s->m_Color, &m_Color, sizeof m_Color))
    {
        m_Color = s->m_Color;
        Light_Fire(MF_COLOR);
    }
    return 1;
}

int DOB_LightAmbient::Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight)
{
    if (templateLight) Light_CopySettings(templateLight);
    JSN_Section* object = Light_FindJsonSection(parent, index);
    if (!object) return 0;
    JSN_Section* c = FindObject(object, u"c");
    // The colour block is required here, unlike in the other two kinds. Without it the read fails
    // before the flags are touched, and Illumination_LightsFromJson then deletes the light.
    if (!c) return 0;
    Light_ReadFlags(object);
    MAT_Vector3 color;
    m_Intensity = ReadColor(c, color);
    if (!SameBits(&color, &m_Color, sizeof color))
    {
        m_Color = color;
        Light_Fire(MF_COLOR);
    }
    return 1;
}

int DOB_LightAmbient::Light_ToJson(JSN_Section* parent, int32_t index) const
{
    if (!DOB_Light::Light_ToJson(parent, index)) return 0;
    WriteColor(TargetSection(parent, Light_GetJsonTag(), index)->Section_GetSection(u"c", 1), m_Color, m_Intensity);
    return 1;
}

// ---- DOB_LightParallel ----

int DOB_LightParallel::Light_CopySettings(const DOB_Light* source)
{
    if (!RTTI_IsKindOf(source, GetClass())) return 0;
    DOB_Light::Light_CopySettings(source);
    const auto* s = static_cast<const DOB_LightParallel*>(source);
    // The changes are gathered in one mask and fired once at the end, so a listener finds all
    // fields of the parallel light already copied.
    uint32_t bits = 0;
    if (!SameBits(m_S, s->m_S, sizeof m_S))
    {
        m_S[0] = s->m_S[0];
        m_S[1] = s->m_S[1];
        bits |= MF_S_VALUE;
    }
    for (int side = 0; side < 2; ++side)
        if (!SameBits(&m_Color[side], &s->m_Color[side], sizeof m_Color[side]))
        {
            m_Color[side] = s->m_Color[side];
            bits |= MF_COLOR;
        }
    if (m_Direction.Vector3_SetIfDifferent(s->m_Direction)) bits |= MF_GEOMETRY;
    if (m_WorldDirection.Vector3_SetIfDifferent(s->m_WorldDirection)) bits |= MF_GEOMETRY;
    if (m_RotationMode != s->m_RotationMode)
    {
        m_RotationMode = s->m_RotationMode;
        bits |= MF_GEOMETRY;
    }
    Light_Fire(bits);
    return 1;
}

int DOB_LightParallel::Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight)
{
    if (templateLight) Light_CopySettings(templateLight);
    JSN_Section* object = Light_FindJsonSection(parent, index);
    if (!object) return 0;
    Light_ReadFlags(object);
    // The old values are taken after the template was applied. The copy has already reported its
    // own changes, so only what the JSON section alters is reported below.
    const MAT_Vector3 oldColor[2] = {m_Color[0], m_Color[1]};
    const float oldS[2] = {m_S[0], m_S[1]};
    const MAT_Vector3 oldDirection = m_Direction, oldWorld = m_WorldDirection;
    const int32_t oldMode = m_RotationMode;
    const char16_t* sides[2] = {u"cf", u"cb"};
    // Each side is optional, and a missing block keeps that side's colour. In a block that is
    // present, a missing "s" resets the value to 0.
    for (int side = 0; side < 2; ++side)
        if (JSN_Section* block = FindObject(object, sides[side]))
        {
            m_Intensity[side] = ReadColor(block, m_Color[side]);
            m_S[side] = Number(block, u"s", 0.0f);
        }
    if (JSN_Section* a = FindObject(object, u"a"))
    {
        MAT_Angle heading, pitch;
        // These two angles are in radians, while the cone angles of a spherical light are read in
        // degrees.
        heading.Angle_Set(MAT_WrapAngle(Number(a, u"a", 0.0f)));
        pitch.Angle_Set(MAT_WrapAngle(Number(a, u"b", 0.0f)));
        // The world direction starts out equal to the light's own until
        // Illumination_UpdateParallelDirections turns it.
        m_Direction = m_WorldDirection = MAT_Vector3::Vector3_SetFromAngles(heading, pitch);
        int64_t mode = 1;
        if (const JSN_Value* r = FindValue(a, u"r"))
        {
            if (r->Value_GetKind() == JSN_Value::KIND_INTEGER)
                mode = r->Value_GetInteger();
            else if (r->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
                mode = r->Value_GetFlag() ? 1 : 0;
        }
        // Values other than 0, 2, 3 and 4 become 1. The test is made on the 64-bit value, before
        // it is narrowed: 4294967296 would turn into 0 when cut to 32 bits, but is mapped to 1
        // here.
        m_RotationMode = mode == 0 || mode == 2 || mode == 3 || mode == 4 ? int32_t(mode) : 1;
    }
    uint32_t bits = 0;
    if (!SameBits(oldS, m_S, sizeof oldS)) bits |= MF_S_VALUE;
    if (!SameBits(oldColor, m_Color, sizeof oldColor)) bits |= MF_COLOR;
    // Directions are compared with a tolerance, so rounding in the sine and cosine alone doesn't
    // make the handlers run.
    if (!MAT_Vector3::Vector3_IsNearlyEqual(oldDirection, m_Direction, MAT_kZero) ||
        !MAT_Vector3::Vector3_IsNearlyEqual(oldWorld, m_WorldDirection, MAT_kZero) || oldMode != m_RotationMode)
        bits |= MF_GEOMETRY;
    Light_Fire(bits);
    return 1;
}

int DOB_LightParallel::Light_ToJson(JSN_Section* parent, int32_t index) const
{
    if (!DOB_Light::Light_ToJson(parent, index)) return 0;
    JSN_Section* object = TargetSection(parent, Light_GetJsonTag(), index);
    const char16_t* sides[2] = {u"cf", u"cb"};
    for (int side = 0; side < 2; ++side)
    {
        JSN_Section* block = object->Section_GetSection(sides[side], 1);
        WriteColor(block, m_Color[side], m_Intensity[side]);
        // Left out unless positive, since the reader takes a missing "s" as 0.
        if (m_S[side] > 0.0f) WriteNumber(block, u"s", m_S[side]);
    }
    float heading = 0.0f, pitch = 0.0f;
    // The angles come from the light's own direction and not from the world direction, which
    // depends on the last reference that was applied.
    m_Direction.Vector3_GetHeadingAndPitch(&heading, &pitch);
    JSN_Section* a = object->Section_GetSection(u"a", 1);
    WriteNumber(a, u"a", heading);
    WriteNumber(a, u"b", pitch);
    a->Section_GetValue(u"r", 1)->Value_SetInteger(m_RotationMode);
    return 1;
}

void DOB_LightParallel::LightParallel_SetColor(const MAT_Vector3& color, int side)
{
    // The side is checked first because the comparison already indexes the array with it.
    if (side < 0 || side > 1 || SameBits(&color, &m_Color[side], sizeof color)) return;
    m_Color[side] = color;
    Light_Fire(MF_COLOR);
}

void DOB_LightParallel::LightParallel_SetDirection(const MAT_Angle& heading, const MAT_Angle& pitch,
                                                   int32_t mode)
{
    const int moved = m_Direction.Vector3_SetIfDifferent(MAT_Vector3::Vector3_SetFromAngles(heading, pitch));
    // Worked out before the mode is overwritten, or the change would go unnoticed.
    const bool modeChanged = mode != m_RotationMode;
    m_RotationMode = mode;
    // Discards an earlier rotation; the next update turns the new direction again according to the
    // mode.
    m_WorldDirection = m_Direction;
    if (moved || modeChanged) Light_Fire(MF_GEOMETRY);
}

// Normalises the direction and fires only if the result differs, so an update that runs repeatedly
// with an unchanged reference stays silent.
void DOB_LightParallel::LightParallel_SetWorldDirection(const MAT_Vector3& direction)
{
    if (m_WorldDirection.Vector3_SetIfDifferent(direction.Vector3_GetNormalized())) Light_Fire(MF_GEOMETRY);
}

// ---- DOB_LightSpherical ----

DOB_LightSpherical::DOB_LightSpherical()
    : m_System(MAT_CoordinateSystem::GetStaticIdentity()), m_ConeBox(GEO_Box::GetStaticZero())
{
    // At pi the cosine is -1, which Light_FromJson also treats as a full sphere without a cone.
    m_InnerAngle.Angle_Set(MAT_kPi);
    m_OuterAngle.Angle_Set(MAT_kPi);
}

// Full strength up to the inner range, none from the outer range on, and a straight line between
// them. The ends are handled first, so the line is evaluated only where it runs between 1 and 0.
float DOB_LightSpherical::LightSpherical_GetStrength(float distance) const
{
    if (distance <= m_MinRange) return 1.0f;
    if (distance >= m_MaxRange) return 0.0f;
    return m_Slope * distance + m_Offset;
}

// Must run after any change to the placement, outer range, outer angle or cone flag, as the box is
// derived from them. The second flag remembers that the box is filled, so it is reset only once
// after the cone is gone.
void DOB_LightSpherical::UpdateConeBox()
{
    if (m_ConeFlag)
        m_ConeBox.Box_SetFromCone(m_System.origin, m_System.axes.row[0], m_MaxRange, m_OuterAngle);
    else if (m_ConeBoxFlag)
        m_ConeBox = GEO_Box::GetStaticZero();
    m_ConeBoxFlag = m_ConeFlag;
}

void DOB_LightSpherical::LightSpherical_SetCoordinateSystem(const MAT_CoordinateSystem& system)
{
    if (SameBits(&system, &m_System, sizeof system)) return;
    m_System = system;
    // The box is renewed before the event, because the handlers test their handles against it
    // during the call.
    UpdateConeBox();
    Light_Fire(MF_GEOMETRY);
}

int DOB_LightSpherical::Light_CopySettings(const DOB_Light* source)
{
    if (!RTTI_IsKindOf(source, GetClass())) return 0;
    DOB_Light::Light_CopySettings(source);
    const auto* s = static_cast<const DOB_LightSpherical*>(source);
    uint32_t bits = 0;
    if (!SameBits(&m_Color, &s->m_Color, sizeof m_Color) || m_Intensity != s->m_Intensity ||
        m_Brightness != s->m_Brightness || m_Bl != s->m_Bl)
    {
        m_Color = s->m_Color;
        m_Intensity = s->m_Intensity;
        m_Brightness = s->m_Brightness;
        m_Bl = s->m_Bl;
        bits |= MF_COLOR;
    }
    // Evaluated in full before the assignments that follow, which would make both sides equal.
    bool geometry = !SameBits(&m_System, &s->m_System, sizeof m_System) || m_MinRange != s->m_MinRange ||
                    m_MaxRange != s->m_MaxRange || m_Offset != s->m_Offset || m_Slope != s->m_Slope ||
                    m_ConeFlag != s->m_ConeFlag || m_ConeBoxFlag != s->m_ConeBoxFlag;
    m_System = s->m_System;
    m_MinRange = s->m_MinRange;
    m_MaxRange = s->m_MaxRange;
    m_Offset = s->m_Offset;
    m_Slope = s->m_Slope;
    m_ConeFlag = s->m_ConeFlag;
    // Copied together with the box below, which is taken from the source and not recomputed, so
    // flag and box keep matching.
    m_ConeBoxFlag = s->m_ConeBoxFlag;
    if (AngleMoved(m_InnerAngle, s->m_InnerAngle)) m_InnerAngle = s->m_InnerAngle, geometry = true;
    if (AngleMoved(m_OuterAngle, s->m_OuterAngle)) m_OuterAngle = s->m_OuterAngle, geometry = true;
    if (!MAT_Vector3::Vector3_IsNearlyEqual(m_ConeBox.minimum, s->m_ConeBox.minimum, MAT_kZero) ||
        !MAT_Vector3::Vector3_IsNearlyEqual(m_ConeBox.maximum, s->m_ConeBox.maximum, MAT_kZero))
    {
        m_ConeBox = s->m_ConeBox;
        geometry = true;
    }
    if (geometry) bits |= MF_GEOMETRY;
    Light_Fire(bits);
    return 1;
}

int DOB_LightSpherical::Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight)
{
    if (templateLight) Light_CopySettings(templateLight);
    JSN_Section* object = Light_FindJsonSection(parent, index);
    if (!object) return 0;
    Light_ReadFlags(object);
    const MAT_Vector3 oldColor = m_Color;
    const float oldBl = m_Bl, oldMin = m_MinRange, oldMax = m_MaxRange;
    const MAT_Angle oldInner = m_InnerAngle, oldOuter = m_OuterAngle;
    if (JSN_Section* c = FindObject(object, u"c"))
    {
        m_Intensity = ReadColor(c, m_Color);
        // The squares are formed in double: a component of 1e30 gives 1e60, far beyond the largest
        // float of about 3.4e38. The root can still exceed the float range if several components
        // are at the limit, so the result is clamped. Handles use the brightness to rank lights.
        const double x = m_Color.x, y = m_Color.y, z = m_Color.z;
        m_Brightness = Finite(float(std::sqrt(x * x + y * y + z * z)));
    }
    if (JSN_Section* d = FindObject(object, u"d"))
    {
        float d0 = Number(d, u"d0", 0.0f), d1 = Number(d, u"d1", 1.0f);
        // The slope below divides by d0 - d1, so the outer range must be strictly larger. With
        // both at 5 the outer one becomes 5.1.
        if (d0 >= d1)
        {
            RTTI_Class* record = DOB_LightSpherical::GetStaticClass();
            if (record->Class_IsLogEnabled(RTTI_Class::LOG_WARN, GetClass()))
            {
                String text;
                text += u"min range >= max range: ";
                text += String(d0);
                text += u" - ";
                text += String(d1);
                text += u" -> extending max range!";
                record->Class_Log(RTTI_Class::LOG_WARN, "DOB_LightSpherical::Light_FromJson", MOS_StringTemp(text));
            }
            // A huge d0 absorbs the 0.1: take the next float above it, keeping room below infinity.
            if (d0 >= FLT_MAX) d0 = std::nextafter(FLT_MAX, 0.0f);
            d1 = d0 + 0.1f;
            // Floats near 1e9 are 64 apart, so adding 0.1 there changes nothing and the next float
            // is used.
            if (d1 <= d0) d1 = std::nextafter(d0, FLT_MAX);
        }
        m_MinRange = d0;
        m_MaxRange = d1;
        // Slope and offset describe the line that is 1 at d0 and 0 at d1. For 2 and 10 the slope
        // is 1 / -8 = -0.125 and the offset 1 + 0.25 = 1.25, so a distance of 6 gives 0.5. Ranges
        // that are extremely close together would overflow the slope, hence the clamp.
        m_Slope = Finite(1.0f / (d0 - d1));
        m_Offset = Finite(1.0f - m_Slope * d0);
        m_Bl = Number(d, u"bl", 0.0f);
    }
    if (JSN_Section* cone = FindObject(object, u"cone"))
    {
        m_InnerAngle.Angle_Set(MAT_DegToRad(Number(cone, u"a0", 0.0f)));
        m_OuterAngle.Angle_Set(MAT_DegToRad(Number(cone, u"a1", 0.0f)));
        // An inner angle above the outer one switches the cone off. So does a pair in which each
        // angle is 0 or 180 degrees, recognised by a cosine of 1 or -1. Angles of 20 and 40
        // degrees make a cone.
        if (m_InnerAngle.angle > m_OuterAngle.angle)
            m_ConeFlag = 0;
        else if (std::fabs(std::fabs(m_InnerAngle.cosine) - 1.0f) <= MAT_kZero &&
                 std::fabs(std::fabs(m_OuterAngle.cosine) - 1.0f) <= MAT_kZero)
            m_ConeFlag = 0;
        else
            m_ConeFlag = 1;
    }
    else
    {
        // Unlike the colour and range blocks, a missing cone block is not neutral: it removes a
        // cone taken over from the template.
        m_ConeFlag = 0;
        m_InnerAngle.Angle_SetZero();
        m_OuterAngle.Angle_SetZero();
    }
    // Placed after the range and cone blocks, since the box needs the final values of both.
    UpdateConeBox();
    uint32_t bits = 0;
    if (!SameBits(&oldColor, &m_Color, sizeof oldColor) || oldBl != m_Bl) bits |= MF_COLOR;
    if (oldMin != m_MinRange || oldMax != m_MaxRange || AngleMoved(oldInner, m_InnerAngle) ||
        AngleMoved(oldOuter, m_OuterAngle))
        bits |= MF_GEOMETRY;
    Light_Fire(bits);
    return 1;
}

int DOB_LightSpherical::Light_ToJson(JSN_Section* parent, int32_t index) const
{
    if (!DOB_Light::Light_ToJson(parent, index)) return 0;
    JSN_Section* object = TargetSection(parent, Light_GetJsonTag(), index);
    WriteColor(object->Section_GetSection(u"c", 1), m_Color, m_Intensity);
    JSN_Section* d = object->Section_GetSection(u"d", 1);
    // Writes the range as it is in use. One that was extended on reading is therefore stored
    // extended, and slope and offset are left out because the reader derives them again.
    WriteNumber(d, u"d0", m_MinRange);
    WriteNumber(d, u"d1", m_MaxRange);
    WriteNumber(d, u"bl", m_Bl);
    return 1;
}
