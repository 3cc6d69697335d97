#include "render/scene/ren_emitter.h"

#include "data/jsn_json.h"
#include "render/dre_device.h"
#include "render/dre_fragment.h"
#include "render/dre_particle.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"
#include "render/material/dob_transformation.h"
#include "render/mesh/kin_tree.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_renderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

RTTI_DEFINE_CLASS(REN_Emitter, "REN_Emitter", RTTI_Node)

namespace
{
REN_EmitterTextures* emitterTextures = nullptr;

constexpr const char* kEmitterParse = "REN_Emitter::Emitter_ParseJsonData";
constexpr int32_t kEmitterFlagOff = 11; // the renderer's flag: particle emitters off
constexpr float kEmitterColourLimit = 1.0633823e37f;

void EmitterWarn(const char* method, const MOS_StringT<24, 1>& text)
{
    REN_Emitter::GetStaticClass()->Class_Warn(method, text);
}

MOS_StringT<24, 1> EmitterText(const char* text)
{
    return MOS_StringT<24, 1>(text);
}

// The texts joined.
MOS_StringT<24, 1> EmitterJoin(std::initializer_list<MOS_StringT<24, 1>> parts)
{
    MOS_StringT<24, 1> out;
    for (const MOS_StringT<24, 1>& part : parts) out += part;
    return out;
}

MOS_StringT<24, 1> EmitterNumber(int64_t value)
{
    return MOS_StringT<24, 1>(std::to_string(value).c_str());
}

MOS_StringT<24, 1> EmitterFloats(const float* values, int32_t n, float factor)
{
    MOS_StringT<24, 1> out;
    for (int32_t i = 0; i < n; ++i)
    {
        if (i) out += ", ";
        out += MOS_StringT<24, 1>(values[i] * factor);
    }
    return out;
}

const JSN_Value* EmitterMemberValue(const JSN_Section& section, const char16_t* name)
{
    JSN_Section::Connector* c = section.Section_FindMember(name);
    return c ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
}

// An integer member (its low 32 bits) or a boolean.
bool EmitterReadInteger(const JSN_Section& section, const char16_t* name, int32_t& out)
{
    const JSN_Value* v = EmitterMemberValue(section, name);
    if (!v) return false;
    if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
        out = int32_t(uint32_t(uint64_t(v->Value_GetInteger())));
    else if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
        out = v->Value_GetFlag() ? 1 : 0;
    else
        return false;
    return true;
}

// A real or an integer member.
bool EmitterReadNumber(const JSN_Section& section, const char16_t* name, float& out)
{
    if (!section.Section_HasNumber(name)) return false;
    out = section.Section_GetFloat(name, 0.0f, 1);
    return true;
}

// An array member: elements 0 and 1, each 0 when missing or not a number.
bool EmitterReadRange(const JSN_Section& section, const char16_t* name, float out[2])
{
    JSN_Section::Connector* c = section.Section_FindMember(name);
    const JSN_Array* array = c ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!array) return false;
    out[0] = array->Array_GetFloat(0, 0.0f, 1);
    out[1] = array->Array_GetFloat(1, 0.0f, 1);
    return true;
}

// An object member of "r", "g", "b", "a", each 1 when missing or not a number.
bool EmitterReadColour(const JSN_Section& section, const char16_t* name, MAT_Vector4& out)
{
    JSN_Section::Connector* c = section.Section_FindMember(name);
    const JSN_Section* colour =
        c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!colour) return false;
    out = {colour->Section_GetFloat(u"r", 1.0f, 1), colour->Section_GetFloat(u"g", 1.0f, 1),
           colour->Section_GetFloat(u"b", 1.0f, 1), colour->Section_GetFloat(u"a", 1.0f, 1)};
    return true;
}

// Texture names become part of an asset path: no parent steps, separators, drive colons or
// control characters.
bool EmitterIsAssetName(const MOS_StringT<24, 1>& name)
{
    const char16_t* text = name.StringMemory_GetText();
    const int32_t n = name.StringMemory_GetLength();
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = text[i];
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
        if (c == u'.' && i + 1 < n && text[i + 1] == u'.') return false;
    }
    return true;
}

float EmitterDraw(const float range[2], MAT_RNG_Uniform& generator)
{
    return MAT_RandomInRange(range[0], range[1], generator);
}

MAT_Vector4 EmitterLimitColour(const MAT_Vector4& c)
{
    auto limit = [](float v)
    { return v > kEmitterColourLimit ? kEmitterColourLimit : v < -kEmitterColourLimit ? -kEmitterColourLimit : v; };
    return {limit(c.x), limit(c.y), limit(c.z), limit(c.w)};
}

// Size, colour and fade for the particle's age fraction at the time.
void EmitterAge(REN_Emitter::Particle& p, float time)
{
    const float a = (time - p.m_BirthTime) / p.m_Lifetime;
    p.m_Size = (1.0f - a) * p.m_BeginSize + a * p.m_EndSize;
    p.m_Color = {p.m_BeginColor.x + (p.m_EndColor.x - p.m_BeginColor.x) * a,
                 p.m_BeginColor.y + (p.m_EndColor.y - p.m_BeginColor.y) * a,
                 p.m_BeginColor.z + (p.m_EndColor.z - p.m_BeginColor.z) * a,
                 p.m_BeginColor.w + (p.m_EndColor.w - p.m_BeginColor.w) * a};
    p.Particle_ApplyFade(a);
}

bool EmitterIsOff()
{
    const REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    return renderer && renderer->Renderer_GetFlag(kEmitterFlagOff);
}
} // namespace

REN_EmitterTextures* REN_GetEmitterTextures()
{
    return emitterTextures;
}

REN_EmitterTextures* REN_SetEmitterTextures(REN_EmitterTextures* textures)
{
    return std::exchange(emitterTextures, textures);
}

// ---- particles ----

REN_Emitter::Particle::Particle()
{
    m_Motion.RigidMotion_Init();
    m_Damping.Drag_Init();
    Particle_Reset();
}

void REN_Emitter::Particle::Particle_Reset()
{
    m_Lifetime = 1.0f;
    m_BirthTime = 0.0f;
    m_BeginSize = 0.0f;
    m_EndSize = 1.0f;
    m_Size = 0.0f;
    m_FadeIn = 0.0f;
    m_FadeOut = 1.0f;
    m_BeginColor = {1, 1, 1, 1};
    m_EndColor = {1, 1, 1, 1};
    m_Color = {0, 0, 0, 0};
    m_Damping.flags |= 0x1ff;
    m_Motion.mode = 15;
}

void REN_Emitter::Particle::Particle_ApplyFade(float age)
{
    if (m_FadeIn > 0.0f && age < m_FadeIn)
        m_Color.w *= age / m_FadeIn;
    else if (m_FadeOut < 1.0f && age >= m_FadeOut)
        m_Color.w *= (1.0f - age) / (1.0f - m_FadeOut);
}

// ---- the emitter ----

REN_Emitter::REN_Emitter()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

REN_Emitter::~REN_Emitter()
{
    Emitter_ClearParticles();
    // The batch goes back to its manager, whose next collection deletes it.
    if (DRE_Particle* particle = m_ParticleResource.Get())
    {
        m_ParticleResource = nullptr;
        if (DRE_ResourceManager* manager = particle->Resource_GetResourceManager())
            manager->ResourceManager_ReleaseResource(particle);
    }
    m_SkeletonModification = nullptr;
    m_Skeleton = nullptr;
    m_TextureAsset = nullptr;
    m_AssetHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t REN_Emitter::Emitter_GetBlendType(int32_t mode)
{
    return mode == 0 ? 0 : mode == 2 ? 3 : 1;
}

void REN_Emitter::Emitter_ClearParticles()
{
    while (CON_ListDLL<Particle>::Node* node = m_Particles.ListDLL_GetFirst()) delete node->Node_GetItem();
}

int32_t REN_Emitter::Emitter_ParseJsonData(JSN_Section* definition)
{
    if (!definition) return 0;
    const JSN_Section& d = *definition;
    using Text = MOS_StringT<24, 1>;
    auto notSet = [](const char* fixed, const Text& value) { EmitterWarn(kEmitterParse, EmitterJoin({EmitterText(fixed), value})); };

    if (d.Section_HasString(u"slt")) m_SlotName = d.Section_GetStringOrDefault(u"slt", Text());
    if (m_SlotName.StringMemory_IsEmpty())
    {
        int32_t type = 0;
        if (EmitterReadInteger(d, u"spawnType", type) && d.Section_HasString(u"spawnP1"))
        {
            const Text& name = d.Section_GetStringOrDefault(u"spawnP1", Text());
            if (type > 0 && !name.StringMemory_IsEmpty())
            {
                if (type == 1)
                    m_SlotName = name;
                else if (type == 2)
                    m_MaterialName = name;
                else
                    EmitterWarn(kEmitterParse, EmitterText("illegal spawnType!"));
            }
            else
                EmitterWarn(kEmitterParse, EmitterText("spawnType or spawnP1 not set!"));
        }
    }
    if (m_SlotName.StringMemory_IsEmpty() && m_MaterialName.StringMemory_IsEmpty())
        EmitterWarn(kEmitterParse, EmitterText("neither slot nor material set!"));

    if (!d.Section_HasString(u"tex"))
        notSet("tex not set. current default:  ", m_TextureName);
    else
    {
        const Text& name = d.Section_GetStringOrDefault(u"tex", Text());
        if (EmitterIsAssetName(name))
            m_TextureName = name;
        else
            notSet("tex is not an asset name. current default:  ", m_TextureName);
    }
    if (!EmitterReadInteger(d, u"type", m_MotionType))
        notSet("type not set. current default:  ", EmitterNumber(m_MotionType));
    if (!EmitterReadInteger(d, u"mode", m_BlendMode))
        notSet("mode not set. current default:  ", EmitterNumber(m_BlendMode));

    JSN_Section::Connector* anim = d.Section_FindMember(u"anim");
    if (const JSN_Array* array =
            anim ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(anim->Connector_GetChild())) : nullptr)
    {
        static const char16_t* const kStates[4] = {u"default", u"active", u"walk", u"sit"};
        m_AnimationMask &= ~0xFu;
        for (int32_t i = 0; i < array->Node_GetCount(); ++i)
        {
            const JSN_Node* node = array->Array_GetNode(i);
            const JSN_Value* v = node ? JSN_Node::Node_AsValue(node) : nullptr;
            const Text* text = v ? v->Value_GetStringPointer() : nullptr;
            if (!text) continue;
            for (uint32_t bit = 0; bit < 4; ++bit)
                if (MOS_StringTemp(*text).StringTemp_CompareNoCase(MOS_StringTemp(kStates[bit])) == 0)
                    m_AnimationMask |= 1u << bit;
        }
    }

    float pps = 0.0f;
    if (EmitterReadNumber(d, u"pps", pps))
    {
        m_ParticlesPerSecond = pps;
        m_SpawnInterval = 1.0f / pps;
    }
    else
        notSet("pps not set. current default:  ", Text(m_ParticlesPerSecond));
    if (!EmitterReadRange(d, u"lt", m_Lifetime))
        notSet("lt not set. current default:   ", EmitterFloats(m_Lifetime, 2, 1.0f));
    float cone = 0.0f;
    if (EmitterReadNumber(d, u"cone", cone))
    {
        m_Cone[0] = -cone * MAT_GetStaticDegreesToRadians();
        m_Cone[1] = cone * MAT_GetStaticDegreesToRadians();
    }
    else
        notSet("cone not set. current default: ", EmitterFloats(m_Cone, 2, MAT_GetStaticRadiansToDegrees()));
    if (!EmitterReadRange(d, u"vel", m_Speed))
        notSet("vel not set. current default:  ", EmitterFloats(m_Speed, 2, 1.0f));
    EmitterReadNumber(d, u"grav", m_Gravity);
    static const char16_t* const kDampingKeys[3] = {u"frX", u"frY", u"frZ"};
    static const char* const kDampingTexts[3] = {"frX not set. current default:  ", "frY not set. current default:  ",
                                                 "frZ not set. current default:  "};
    for (int32_t axis = 0; axis < 3; ++axis)
        if (!EmitterReadRange(d, kDampingKeys[axis], m_Damping[axis]))
            notSet(kDampingTexts[axis], EmitterFloats(m_Damping[axis], 2, 1.0f));
    float range[2];
    if (EmitterReadRange(d, u"ang", range))
    {
        m_Roll[0] = range[0] * MAT_GetStaticDegreesToRadians();
        m_Roll[1] = range[1] * MAT_GetStaticDegreesToRadians();
    }
    else
        notSet("ang not set. current default:  ", EmitterFloats(m_Roll, 2, MAT_GetStaticRadiansToDegrees()));
    if (!EmitterReadRange(d, u"vAng", m_RollSpeed))
        notSet("vAng not set. current default:  ", EmitterFloats(m_RollSpeed, 2, 1.0f));
    if (EmitterReadRange(d, u"sBeg", range))
    {
        m_BeginSize[0] = range[0] * 0.70710677f;
        m_BeginSize[1] = range[1] * 0.70710677f;
    }
    else
        notSet("sBeg not set. current default:  ", EmitterFloats(m_BeginSize, 2, 1.0f));
    if (!EmitterReadRange(d, u"sEnd", m_EndSize))
        notSet("sEnd not set. current default:  ", EmitterFloats(m_EndSize, 2, 1.0f));
    if (!EmitterReadColour(d, u"cBeg", m_BeginColor))
        notSet("cBeg not set. current default: ", EmitterFloats(&m_BeginColor.x, 4, 1.0f));
    if (!EmitterReadColour(d, u"cEnd", m_EndColor))
        notSet("cEnd not set. current default: ", EmitterFloats(&m_EndColor.x, 4, 1.0f));
    if (EmitterReadRange(d, u"fade", range))
    {
        m_FadeIn = range[0];
        m_FadeOut = range[1];
    }
    return 1;
}

int32_t REN_Emitter::Emitter_Initialize(JSN_Section* definition, int32_t seed)
{
    if (!Emitter_ParseJsonData(definition)) return 0;
    m_Generator.RNG_Uniform_Seed(uint32_t(seed));

    m_AssetHandler.Handler_DisconnectAll();
    m_TextureAsset = nullptr;
    if (REN_EmitterTextures* textures = REN_GetEmitterTextures())
        if (RTTI_Node* asset = textures->EmitterTextures_Request(m_TextureName))
        {
            m_TextureAsset = asset;
            if (EVS_Event* event = textures->EmitterTextures_GetEvent(asset))
                if (event->Event_Connect(asset, this, &m_AssetHandler))
                    m_AssetHandler.Handler_SetFunction(&REN_Emitter::OnAssetEvent);
        }

    // The pool holds what can live at once; definitions come from outside and are bounded.
    const double wanted = double(m_Lifetime[1]) * double(m_ParticlesPerSecond);
    double n = std::isnan(wanted) ? 0.0 : std::trunc(wanted);
    if (n > double(kMaxPool))
    {
        EmitterWarn("REN_Emitter::Emitter_Initialize",
                    EmitterJoin({EmitterText("pool limited to "), EmitterNumber(kMaxPool), EmitterText(" particles (pps "),
                                 MOS_StringT<24, 1>(m_ParticlesPerSecond), EmitterText(", lt "),
                                 MOS_StringT<24, 1>(m_Lifetime[1]), EmitterText(")")}));
        n = double(kMaxPool);
    }
    if (n > 0)
    {
        CON_ListDLL<Particle> fresh;
        for (int32_t i = 0; i < int32_t(n); ++i) fresh.ListDLL_AppendNode(&(new Particle())->m_PoolNode);
        Emitter_ClearParticles();
        while (CON_ListDLL<Particle>::Node* node = fresh.ListDLL_GetFirst()) m_Particles.ListDLL_AppendNode(node);
    }
    return 1;
}

void REN_Emitter::OnAssetEvent(const EVS_RecordT<int32_t>& record)
{
    OnAssetEventImplementation(record.m_Event ? record.m_Event->Event_GetSender() : nullptr, record.Arg<0>());
}

void REN_Emitter::OnAssetEventImplementation(RTTI_Node* asset, int32_t value)
{
    if (!asset || asset != m_TextureAsset.Get()) return;
    m_AssetHandler.Handler_DisconnectAll();
    REN_EmitterTextures* textures = REN_GetEmitterTextures();
    const MOS_StringT<24, 1> name = textures ? textures->EmitterTextures_GetName(asset) : MOS_StringT<24, 1>();
    if (value != 0)
    {
        EmitterWarn("REN_Emitter::OnAssetEventImplementation",
                    EmitterJoin({EmitterText("asset failed ("), EmitterNumber(value), EmitterText("): "), name}));
        return;
    }
    DRE_Texture* texture = textures ? textures->EmitterTextures_CreateTexture(asset) : nullptr;
    if (!texture) return;
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    m_ParticleResource = manager ? manager->ResourceManager_GetParticle(MOS_StringT<24, 1>(), 2) : nullptr;
    if (DRE_Particle* particle = m_ParticleResource.Get())
        if (!particle->Particle_SetTexture(texture))
        {
            m_ParticleResource = nullptr;
            manager->ResourceManager_ReleaseResource(particle);
            EmitterWarn("REN_Emitter::OnAssetEventImplementation",
                        EmitterJoin({EmitterText("could not create particle from texture resource: "), name}));
        }
}

void REN_Emitter::Emitter_UpdateParticle(Particle& p, const INT_MotionStep& step, float time)
{
    if (!p.m_Alive) return;
    if (time > p.m_BirthTime + p.m_Lifetime || p.m_Motion.z.value < 0.0f)
    {
        p.m_Alive = 0;
        p.Particle_Reset();
        return;
    }
    p.m_Motion.x.acceleration = 0.0f;
    p.m_Motion.y.acceleration = 0.0f;
    p.m_Motion.z.acceleration = -m_Gravity;
    p.m_Damping.Drag_Apply(step, p.m_Motion);
    p.m_Motion.RigidMotion_StepPosition(step, 1);
    p.m_Motion.RigidMotion_StepRotation(step, 1);
    EmitterAge(p, time);
}

void REN_Emitter::Emitter_SetSkeletonSource(RTTI_Node* tree, RTTI_Node* modification)
{
    RTTI_Node* skeleton = RTTI_IsKindOf(tree, KIN_Tree::GetStaticClass()) ? tree : nullptr;
    if (m_Skeleton.Get() != skeleton) m_Skeleton.Reference_Assign(skeleton);
    RTTI_Node* change =
        RTTI_IsKindOf(modification, KIN_Tree_Skeleton_Modification::GetStaticClass()) ? modification : nullptr;
    if (m_SkeletonModification.Get() != change) m_SkeletonModification.Reference_Assign(change);
}

int32_t REN_Emitter::Emitter_Simulate(float time, const MAT_CoordinateSystem& frame)
{
    if (!m_ParticleResource || EmitterIsOff()) return 0;
    if (m_LastStepTime == 3.4028235e38f)
    {
        m_LastSpawnTime = m_LastStepTime = time;
        m_PreviousFrame = frame;
        return 1;
    }
    const float dt = time - m_LastStepTime;
    const float k = 1.0f / dt;
    INT_MotionStep step;
    step.MotionStep_Set(m_LastStepTime, dt);
    int32_t freeCount = 0, total = 0;
    CON_ListDLL<Particle>::Iterator it;
    for (Particle* p = it.Iterator_First(m_Particles); p; p = it.Iterator_Next())
    {
        Emitter_UpdateParticle(*p, step, time);
        if (!p->m_Alive) ++freeCount;
        ++total;
    }
    // Living particles moved: the next frame differs.
    if (freeCount < total) REN_FramePacer::GetInstance().Pacer_MarkChanged();

    MAT_Vector3 velocity{0, 0, 0};
    if (m_MotionType == 1) velocity = (frame.origin - m_PreviousFrame.origin) * k;

    // Due slots c = last spawn + j x interval < time, counted in doubles: a float sum stops
    // advancing once the interval is below the time's precision. A rate of 0 or less, or not
    // finite, never spawns. Slots beyond the free particles pass without one.
    const double interval = double(m_SpawnInterval);
    const double pps = double(m_ParticlesPerSecond);
    if (std::isfinite(pps) && pps > 0.0 && std::isfinite(interval) && interval > 0.0)
    {
        const double q = (double(time) - m_LastSpawnTime) / interval;
        const double due = q > 0.0 ? std::ceil(q) - 1.0 : 0.0;
        if (due >= 1.0)
        {
            const double spawned = m_SpawningEnabled ? std::min(due, double(freeCount)) : 0.0;
            CON_ListDLL<Particle>::Node* node = m_Particles.ListDLL_GetFirst();
            for (int32_t j = 1; j <= int32_t(spawned); ++j)
            {
                while (node && node->Node_GetItem()->m_Alive) node = node->Node_GetNext();
                if (!node) break;
                const float c = float(m_LastSpawnTime + double(j) * interval);
                if (!Emitter_SpawnParticle(*node->Node_GetItem(), c, time, k, frame, velocity)) return 0;
                REN_FramePacer::GetInstance().Pacer_MarkChanged();
            }
            m_LastSpawnTime += due * interval;
        }
    }
    m_LastStepTime = time;
    m_PreviousFrame = frame;
    return 1;
}

bool REN_Emitter::Emitter_SpawnParticle(Particle& p, float c, float time, float k, const MAT_CoordinateSystem& frame,
                                        const MAT_Vector3& emitterVelocity)
{
    p.Particle_Reset();
    p.m_BirthTime = c;
    p.m_Alive = 1;
    p.m_Lifetime = EmitterDraw(m_Lifetime, m_Generator);
    p.m_Damping.factor[2] = EmitterDraw(m_Damping[2], m_Generator);
    p.m_Damping.factor[1] = EmitterDraw(m_Damping[1], m_Generator);
    p.m_Damping.factor[0] = EmitterDraw(m_Damping[0], m_Generator);

    const float f = (c - m_LastStepTime) * k;
    MAT_CoordinateSystem spawnFrame;
    MAT_CoordinateSystem::CoordinateSystem_Interpolate(&spawnFrame, m_PreviousFrame, frame, f, 0);
    MAT_Vector3 position;
    MAT_Matrix3 basis;
    MAT_Vector3 point, normal;
    int32_t corners[3];
    if (m_MeshFragment && Emitter_GetRandomPointOnTriangle(point, normal, corners))
    {
        if (m_Skeleton && !Emitter_SkinPoint(point, normal, corners)) return false;
        position = spawnFrame.CoordinateSystem_Transform(point);
        normal = spawnFrame.axes.Matrix3_Transform(normal).Vector3_GetNormalized();
        basis = MAT_Matrix3::Matrix3_SetBasisFromVector(normal, 0);
    }
    else
    {
        position = m_PreviousFrame.origin + (frame.origin - m_PreviousFrame.origin) * f;
        basis = spawnFrame.axes;
    }
    if (m_Cone[0] != 0.0f)
    {
        MAT_Angle tilt;
        tilt.Angle_Set(MAT_WrapAngle(EmitterDraw(m_Cone, m_Generator)));
        basis.Matrix3_RotateY(tilt);
        MAT_Angle turn;
        turn.Angle_Set(MAT_WrapAngle(EmitterDraw(m_Cone, m_Generator)));
        basis.Matrix3_RotateZ(turn);
    }
    const float speed = EmitterDraw(m_Speed, m_Generator);
    const MAT_Vector3 velocity = basis.row[0] * speed + emitterVelocity;
    const float roll = EmitterDraw(m_Roll, m_Generator);
    const float rollSpeed = EmitterDraw(m_RollSpeed, m_Generator);

    INT_RigidMotion& m = p.m_Motion;
    INT_MotionChannel* axes[3] = {&m.x, &m.y, &m.z};
    const float at[3] = {position.x, position.y, position.z}, moving[3] = {velocity.x, velocity.y, velocity.z};
    for (int32_t i = 0; i < 3; ++i) *axes[i] = {0.0f, at[i], moving[i], 0.0f, 0.0f};
    m.z.acceleration = -m_Gravity;
    m.placement.origin = position;
    m.pitch = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    m.roll = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    m.heading = {0.0f, MAT_kHalfPi + roll, rollSpeed, 0.0f, 0.0f};
    m.pitchAngle.Angle_SetZero();
    m.rollAngle.Angle_SetZero();
    m.headingAngle.Angle_Set(m.heading.value);
    m.unwoundPitch = m.unwoundRoll = 0.0f;
    m.unwoundHeading = m.heading.value;
    m.flags = 1;
    m.placement.axes = MAT_Matrix3::Matrix3_SetEulerAngles(m.headingAngle, m.pitchAngle, m.rollAngle);

    INT_MotionStep catchUp;
    catchUp.MotionStep_Set(c, time - c);
    p.m_Damping.Drag_Apply(catchUp, m);
    m.RigidMotion_StepPosition(catchUp, 1);
    m.RigidMotion_StepRotation(catchUp, 1);

    p.m_BeginSize = EmitterDraw(m_BeginSize, m_Generator);
    p.m_EndSize = EmitterDraw(m_EndSize, m_Generator);
    p.m_BeginColor = m_BeginColor;
    p.m_EndColor = m_EndColor;
    p.m_FadeIn = m_FadeIn;
    p.m_FadeOut = m_FadeOut;
    EmitterAge(p, time);
    return true;
}

bool REN_Emitter::Emitter_GetRandomPointOnTriangle(MAT_Vector3& point, MAT_Vector3& normal, int32_t corners[3])
{
    DRE_Geometry* geometry = m_MeshFragment ? m_MeshFragment->Fragment_GetGeometry() : nullptr;
    DRE_TriangleBuffer* triangles = geometry ? geometry->Geometry_GetTriangleBuffer() : nullptr;
    const int32_t count = triangles ? triangles->TriangleBuffer_GetCount() : 0;
    // A surface without triangles spawns at the emitter's frame.
    if (count <= 0) return false;
    MAT_RNG_Uniform& shared = MAT_RNG_Uniform::GetStaticGenerator();
    const uint32_t* t = triangles->TriangleBuffer_GetTriangle(int32_t(shared.RNG_Uniform_Next() % uint32_t(count)));
    const DRE_Vertex* v[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        corners[i] = int32_t(t[i]);
        v[i] = geometry->Geometry_GetVertex(corners[i]);
        if (!v[i]) return false; // an index beyond the vertices
    }
    float u = float(shared.RNG_Uniform_Next()) * 2.3283064e-10f;
    float w = float(shared.RNG_Uniform_Next()) * 2.3283064e-10f;
    if (u + w >= 1.0f)
    {
        u = 1.0f - u;
        w = 1.0f - w;
    }
    const MAT_Vector3 p0 = v[0]->Vertex_GetPosition(), n0 = v[0]->Vertex_GetNormal();
    point = p0 + (v[1]->Vertex_GetPosition() - p0) * u + (v[2]->Vertex_GetPosition() - p0) * w;
    normal = n0 + (v[1]->Vertex_GetNormal() - n0) * u + (v[2]->Vertex_GetNormal() - n0) * w;
    return true;
}

bool REN_Emitter::Emitter_SkinPoint(MAT_Vector3& point, MAT_Vector3& normal, const int32_t corners[3])
{
    KIN_Tree* tree = m_Skeleton.Get();
    const std::vector<int32_t>* map = m_MeshFragment->Fragment_GetBonePalette(tree->m_Skeleton.Get());
    if (!map) return false;
    const KIN_Tree_Skeleton_Modification* modification = m_SkeletonModification.Get();
    DRE_Geometry* geometry = m_MeshFragment->Fragment_GetGeometry();
    MAT_Vector3 pointSum{0, 0, 0}, normalSum{0, 0, 0};
    for (int32_t corner = 0; corner < 3; ++corner)
    {
        const DRE_Vertex* v = geometry->Geometry_GetVertex(corners[corner]);
        const int32_t influences = std::min(v->Vertex_GetBoneIndexCount(), v->Vertex_GetBoneWeightCount());
        for (int32_t i = 0; i < influences; ++i)
        {
            const float w = v->Vertex_GetBoneWeight(i);
            if (!(w > 0.0f)) continue;
            // Vertices hold the bone's first shader register, three per bone.
            const size_t entry = size_t(v->Vertex_GetBoneIndex(i) / 3);
            if (entry >= map->size()) continue;
            const int32_t bone = (*map)[entry];
            if (bone < 0 || bone >= tree->Tree_GetNodeCount()) continue;
            KIN_Node& node = tree->Tree_GetNode(bone);
            const MAT_CoordinateSystem* skin = &node.m_Skinning;
            if (modification)
            {
                node.Node_SetSkeletonModification(modification);
                skin = &node.m_ScaledSkinning;
            }
            pointSum = pointSum + skin->axes.Matrix3_Transform(point) * w + skin->origin * w;
            normalSum = normalSum + skin->axes.Matrix3_Transform(normal) * w;
        }
    }
    point = pointSum * (1.0f / 3.0f);
    normal = normalSum * (1.0f / 3.0f);
    return true;
}

void REN_Emitter::Emitter_Render(DOB_Transformation& transformation)
{
    DRE_Particle* batch = m_ParticleResource.Get();
    if (!batch || !m_DrawingEnabled || EmitterIsOff()) return;
    batch->Particle_Begin(transformation, Emitter_GetBlendType(m_BlendMode));
    const MAT_Vector3& xAxis = transformation.Transformation_GetCameraCoordinateSystem().axes.row[0];
    const float s = 1.0f / std::sqrt(xAxis.Vector3_GetLengthSquared());
    for (CON_ListDLL<Particle>::Node* node = m_Particles.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        const Particle& p = *node->Node_GetItem();
        if (!p.m_Alive) continue;
        batch->Particle_Add(p.m_Motion.placement.origin, {0.0f, p.m_Motion.headingAngle.angle}, p.m_Size * s,
                            EmitterLimitColour(p.m_Color));
    }
    batch->Particle_Flush();
}
