/*
 * Turns a request between two visuals of one scene into a poke object and moves it along cubic
 * curves until its time is up. PokeHandler_CreatePoke finds both visuals, and Poke_Init creates
 * the poke's own visual, hidden at first; the asset event then marks the poke ready.
 * PokeHandler_Update launches a ready poke once, which links it into the EMB_Poke lists of sender
 * and receiver, and steps it with the scene's time. Those lists hold raw pointers, so the
 * destructors of Poke and EMB_Poke undo the links between them. Erasing a poke from the handler's
 * vector destroys it and its visual.
 */
#include "scene/embeds/emb_poke_handler.h"

#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/geo_box.h"
#include "base/mat_rng_uniform.h"
#include "base/mos_static.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/scene/ren_visual.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

RTTI_DEFINE_CLASS(EMB_PokeHandler::Poke, "EMB_PokeHandler::Poke", RTTI_Node)
RTTI_DEFINE_CLASS(EMB_Poke, "EMB_Poke", EMB_Embed)

namespace
{
// 2 to the power of -20, about 0.00000095. Segments this short are not used as divisors, since the
// curve factors contain 1/T up to 1/T^3.
constexpr float kPokeSmall = 1.0f / 1048576.0f;
constexpr uint32_t kPokeVisualRequestFlags = 768;
// Goes up even when the creation that follows fails, so the next poke asks for a different name.
uint32_t s_PokeCounter = 0;

// With a user id above 0 the item id is not tried, even if the scene has no such user; a pair of
// zeros finds nothing.
SGS_Visual* PokeFindVisual(SGS_Scene* scene, const EMB_PokeHandler::Pair& pair)
{
    if (pair.userId > 0) return scene->Scene_FindUserById(pair.userId);
    if (pair.itemId > 0) return scene->Scene_FindVisualByObjectId(pair.itemId);
    return nullptr;
}

void PokeDeleteVisual(SGS_Visual* visual)
{
    if (!visual) return;
    DAB_Node* node = visual;
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    if (DAB_Factory* factory = base ? base->DataBase_GetFactory() : nullptr)
        factory->Factory_DeleteNode(&node, 0, 1);
}

// The cast turns a missing container or an embed of another type into null, so callers need one
// test.
EMB_Poke* PokePokesOf(SGS_Visual* visual)
{
    EMB_Embeds* embeds = visual ? visual->Visual_GetEmbeds(1) : nullptr;
    return dynamic_cast<EMB_Poke*>(embeds ? EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Poke"), 1)
                                          : nullptr);
}

float PokeUniform(float low, float high)
{
    // Dividing by 2^32 maps a 32-bit draw to 0..1: a draw of 2147483648 gives 0.5, halfway between
    // low and high. The product is formed in double because a float holds just 24 significant
    // bits.
    const double u = double(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next()) * (1.0 / 4294967296.0);
    return low + (high - low) * float(u);
}
} // namespace

// ---- the poke embed ----

EMB_Poke::EMB_Poke()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_Poke::~EMB_Poke()
{
    // Pokes that outlive this embed must not keep pointing at it; a link that names another embed
    // is left alone.
    for (auto& list : m_Lists)
        for (EMB_PokeHandler::Poke* poke : list)
            for (auto& link : poke->m_Lists)
                if (link.Get() == this) link = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_Poke::Poke_LinkPoke(int32_t list, EMB_PokeHandler::Poke* poke)
{
    if (!poke) return;
    // Keeping the lowest bit holds the index within the two lists: 2 becomes 0, 3 becomes 1.
    const int32_t i = list & 1;
    // Unlinking has to come before the insert: if the poke is already in this same list, a later
    // removal would take out the new entry as well.
    if (EMB_Poke* old = poke->m_Lists[i].Get()) old->Poke_Unlink(i, poke);
    m_Lists[i].insert(m_Lists[i].begin(), poke);
    poke->m_Lists[i] = this;
}

// Removes by value, so a poke that is not in the list changes nothing. The poke's own reference
// back to this embed is not touched here.
void EMB_Poke::Poke_Unlink(int32_t list, EMB_PokeHandler::Poke* poke)
{
    auto& l = m_Lists[list & 1];
    l.erase(std::remove(l.begin(), l.end(), poke), l.end());
}

// ---- one poke ----

EMB_PokeHandler::Poke::Poke()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_PokeHandler::Poke::~Poke()
{
    // Disconnected first, so that an asset event raised during the teardown below cannot call into
    // this object.
    m_AssetHandler.Handler_DisconnectAll();
    // Without this the embeds would keep a dangling pointer that Poke_GetStackPoint of another
    // poke would follow.
    for (int32_t i = 0; i < 2; ++i)
        if (EMB_Poke* list = m_Lists[i].Get()) list->Poke_Unlink(i, this);
    PokeDeleteVisual(m_Visual.Get());
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* EMB_PokeHandler::Poke::Poke_GetVisual() const
{
    return m_Visual.Get();
}
SGS_Visual* EMB_PokeHandler::Poke::Poke_GetSender() const
{
    return m_Sender.Get();
}
SGS_Visual* EMB_PokeHandler::Poke::Poke_GetReceiver() const
{
    return m_Receiver.Get();
}

// The index must be one of the DURATION_ values, as it goes straight into the array. Without asset
// data a duration is 0, so the poke's end equals its start and the first step drops it.
float EMB_PokeHandler::Poke::Poke_GetDuration(int32_t which) const
{
    const SGA_Poke* asset = m_Asset.Get();
    const SGA_Poke::Data* data = asset ? asset->Poke_GetData() : nullptr;
    return data ? data->m_Durations[which] : 0.0f;
}

int32_t EMB_PokeHandler::Poke::Poke_Init(SGA_Poke* asset, float scale, SGS_Visual* sender,
                                         const Text& senderSlot, SGS_Visual* receiver,
                                         const Text& receiverSlot)
{
    if (!asset || !sender || !receiver || !sender->Member_GetScene() ||
        sender->Member_GetScene() != receiver->Member_GetScene())
        return 0;
    // Stored before Poke_CreateVisual, which reads the flags and the model name from it.
    m_Asset = asset;
    if (!Poke_CreateVisual(sender->Member_GetScene())) return 0;
    m_Scale = scale;
    m_Sender = sender;
    m_SenderSlot = senderSlot;
    m_Receiver = receiver;
    m_ReceiverSlot = receiverSlot;
    return 1;
}

int32_t EMB_PokeHandler::Poke::Poke_CreateVisual(SGS_Scene* scene)
{
    m_Flags &= ~PF_READY;
    const SGA_Poke* asset = m_Asset.Get();
    const SGA_Poke::Data* data = asset ? asset->Poke_GetData() : nullptr;
    // An asset without data counts as a billboard. The two bits are independent: a poke with its
    // own model can be a billboard too.
    m_Flags = (m_Flags & ~(PF_BILLBOARD | PF_OWN_MODEL)) |
              ((!data || (data->m_Flags & SGA_Poke::Data::FLAG_BILLBOARD)) ? PF_BILLBOARD : 0u) |
              (asset && !asset->Poke_GetModelName().StringMemory_IsEmpty() ? PF_OWN_MODEL : 0u);
    const std::u16string name = u"poke" + []
    {
        const std::string digits = std::to_string(s_PokeCounter++);
        return std::u16string(digits.begin(), digits.end());
    }();
    const MOS_StringTemp className(u"SGS_Visual"), text(name.c_str());
    SGS_Member* member = scene->Scene_FindMember(className, text, nullptr);
    if (!member) member = scene->Scene_CreateMember(className, text, scene->Scene_GetMemberNode());
    // A member found by name may be of another class, so the kind is checked before the cast.
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return 0;
    auto* visual = static_cast<SGS_Visual*>(member);
    m_Visual = visual;
    visual->Visual_Reset(SGS_Visual::VK_POKE, 1);
    visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_NOT_PICKABLE_PARENT);
    visual->Visual_RequestAsset(MOS_StringTemp((m_Flags & PF_OWN_MODEL)
                                                   ? asset->Poke_GetModelName()
                                                   : EMB_PokeHandler::GetStaticDefaultModelName()),
                                kPokeVisualRequestFlags, 1, 0);
    // Stays hidden while its model loads; Poke_Launch shows it once a curve has been set up.
    visual->Member_Hide(0.2f, 0.0f);
    EVS_Connect(visual->VisualAssetEvent, visual, this, m_AssetHandler,
                &Poke::OnVisualAssetEventImplementation);
    return 1;
}

void EMB_PokeHandler::Poke::OnVisualAssetEventImplementation(
    const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    if (record.Arg<0>() != SGA_Asset::ASSET_LOADED) return;
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return;
    // Pokes on the default model differ by the asset's texture, which replaces the one of this
    // name. A missing texture or substitution does not hold the poke back: it becomes ready all
    // the same.
    if (!(m_Flags & PF_OWN_MODEL))
    {
        SGA_Poke* asset = m_Asset.Get();
        SGA_Poke::Data* data = asset ? asset->Poke_GetData() : nullptr;
        DRE_Texture* texture = data ? data->Data_GetTexture() : nullptr;
        REN_Visual* render = visual->Visual_GetRenderVisual();
        if (DRE_Substitution* substitution = render ? render->Visual_GetSubstitution(1) : nullptr;
            substitution && texture)
            substitution->Substitution_Set(Text(u"halo-glow-round-000"), texture);
    }
    m_Flags |= PF_READY;
    // One load is enough; later asset events of the visual no longer reach this poke.
    m_AssetHandler.Handler_DisconnectAll();
}

bool EMB_PokeHandler::Poke::Poke_IsAiming(float t) const
{
    // The end is exclusive: with a start of 10 and an aim duration of 2, 11.9 is aiming and 12 is
    // already flight.
    return t - m_Start < Poke_GetDuration(SGA_Poke::Data::DURATION_AIM);
}

// Walks the list from the newest poke, which sits lowest, up to this one, adding radii. With a
// base height of 2 and radii 0.1 and 0.2, the centres lie at 2.1 and 2.4. On -1 the output is left
// unchanged.
int32_t EMB_PokeHandler::Poke::Poke_GetStackPoint(SIDE side, float t, MAT_Vector3& out)
{
    SGS_Visual* visual = side == SIDE_SENDER ? m_Sender.Get() : m_Receiver.Get();
    EMB_Poke* pokes = m_Lists[side].Get();
    if (!visual || !pokes) return -1;
    const Text& slot = Poke_GetSlot(side);
    int32_t count = 0;
    const Poke* previous = nullptr;
    MAT_Vector3 point{0.0f, 0.0f, 0.0f};
    for (Poke* c : pokes->Poke_GetList(side))
    {
        if (c != this)
        {
            // Pokes at another slot form a stack of their own.
            if (!MOS_StringTemp(c->Poke_GetSlot(side)).StringTemp_IsEqual(MOS_StringTemp(slot))) continue;
            // A poke that has taken off leaves a gap the others close. At the receiver there is no
            // such test, so pokes still in flight already hold their place.
            if (side == SIDE_SENDER && !c->Poke_IsAiming(t)) continue;
        }
        if (!previous)
        {
            if (!slot.StringMemory_IsEmpty())
            {
                const int32_t index = visual->Visual_FindSlotIndex(MOS_StringTemp(slot), 0);
                MAT_CoordinateSystem system;
                if (index < 0 || !visual->Visual_GetSlotTransform(index, 1, system, nullptr)) return -1;
                point = system.origin;
            }
            else if (!visual->Visual_GetAnchorPoint(point, 9, 0))
                return -1;
            point.z += c->m_Radius;
        }
        else
            point.z += c->m_Radius + previous->m_Radius;
        if (c == this) break;
        previous = c;
        ++count;
    }
    // The lowest poke stays centred on the slot or anchor; those above it are shifted by their
    // random offset.
    if (count > 0) point = point + m_Offset;
    out = point;
    return count;
}

// Picks the goal for the current phase and when to reach it. With start 10, aim 2, flight 3,
// reorder 0.5 and a late end, t = 11.8 gives 12, t = 13 gives 15 and t = 16 gives 16.5.
int32_t EMB_PokeHandler::Poke::Poke_UpdateTarget(float t)
{
    if (t < m_Start || t >= m_End) return 0;
    const float aim = Poke_GetDuration(SGA_Poke::Data::DURATION_AIM);
    const float flight = Poke_GetDuration(SGA_Poke::Data::DURATION_FLIGHT);
    const float reorder = Poke_GetDuration(SGA_Poke::Data::DURATION_REORDER);
    if (Poke_IsAiming(t))
    {
        if (Poke_GetStackPoint(SIDE_SENDER, t, m_Target) < 0) return 0;
        m_SenderPoint = m_Target;
        m_SegmentEnd = std::min(t + reorder, m_Start + aim);
        return 1;
    }
    if (Poke_GetStackPoint(SIDE_RECEIVER, t, m_Target) < 0) return 0;
    m_SegmentEnd = t - m_Start < aim + flight ? m_Start + aim + flight : std::min(t + reorder, m_End);
    return 1;
}

int32_t EMB_PokeHandler::Poke::Poke_Launch()
{
    SGS_Visual* sender = m_Sender.Get();
    SGS_Visual* receiver = m_Receiver.Get();
    SGS_Visual* visual = m_Visual.Get();
    SGA_Poke* asset = m_Asset.Get();
    if (!sender || !receiver || !visual || !asset) return 0;
    // Linking comes first because Poke_GetStackPoint returns -1 for a side without a list. Since
    // it happens at launch, pokes still loading take no room in a stack.
    if (EMB_Poke* pokes = PokePokesOf(sender)) pokes->Poke_LinkPoke(SIDE_SENDER, this);
    if (EMB_Poke* pokes = PokePokesOf(receiver)) pokes->Poke_LinkPoke(SIDE_RECEIVER, this);
    const float size = asset->Poke_GetSize().x;
    if (m_Flags & PF_OWN_MODEL)
    {
        m_Scale = size;
        const SGA_Visual* model = visual->Visual_GetCurrentAsset();
        const GEO_Box box = model ? model->Visual_GetTransformedBox() : GEO_Box::GetStaticZero();
        m_Radius = (box.maximum.z - box.minimum.z) * m_Scale * 0.5f;
    }
    else
    {
        // The drawn size is the diameter: a size of 1 gives a radius of 0.15 and a scale of 0.3.
        m_Radius = size * 0.15f;
        m_Scale = m_Radius * 2.0f;
    }
    const float h = PokeUniform(0.1f * m_Radius, 0.4f * m_Radius);
    const float m = PokeUniform(0.2f * m_Radius, 0.7f * m_Radius);
    const float a = PokeUniform(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
    // The vector (m, m) turned by the angle a, so its length is m times the square root of 2:
    // between about 0.28 and 0.99 radii sideways. The height drops by h.
    m_Offset = {m * (std::cos(a) - std::sin(a)), m * (std::sin(a) + std::cos(a)), -h};
    SGS_Scene* scene = sender->Member_GetScene();
    m_Start = scene ? scene->Scene_GetTime() : 0.0f;
    // Has to be set before Poke_UpdateTarget, which refuses times at or past the end.
    m_End = m_Start + Poke_GetDuration(SGA_Poke::Data::DURATION_TOTAL);
    if (Poke_GetStackPoint(SIDE_SENDER, m_Start, m_SenderPoint) < 0) return 0;
    if (!Poke_UpdateTarget(m_Start)) return 0;
    const float T = m_SegmentEnd - m_Start;
    if (std::fabs(T) > kPokeSmall)
    {
        // Braking curve: it starts at 2d/T and reaches the target at T with zero speed, as 2d - d
        // = d. While aiming, target and sender point are the same, so d is zero and the poke
        // rests.
        const MAT_Vector3 d = m_Target - m_SenderPoint;
        m_SegmentStart = m_Start;
        m_P = m_SenderPoint;
        m_A = d * (-2.0f / (T * T));
        m_V = d * (2.0f / T);
        m_J = {0.0f, 0.0f, 0.0f};
    }
    visual->Member_Show(0.0f, 0.0f);
    return 1;
}

void EMB_PokeHandler::Poke::Poke_Evaluate(float t, MAT_Vector3& position, MAT_Vector3& velocity) const
{
    // Holding the time at the segment's end keeps a late frame from running past the target. The
    // factors 1/2 and 1/6 come from integrating constant jerk.
    const float tau = std::min(t, m_SegmentEnd) - m_SegmentStart;
    position = m_P + m_V * tau + m_A * (tau * tau / 2.0f) + m_J * (tau * tau * tau / 6.0f);
    velocity = m_V + m_A * tau + m_J * (tau * tau / 2.0f);
}

int32_t EMB_PokeHandler::Poke::Poke_Step(float t)
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return 0;
    const float remaining = m_End - t;
    if (remaining <= 0.0f) return 0;
    MAT_Vector3 position, velocity;
    // Must run before Poke_UpdateTarget, which overwrites the segment end that the old curve still
    // needs.
    Poke_Evaluate(t, position, velocity);
    visual->Body_SetPosition(position, 0);
    if (!Poke_UpdateTarget(t)) return 0;
    const float T = m_SegmentEnd - t;
    if (std::fabs(T) <= kPokeSmall)
    {
        m_SegmentStart = m_SegmentEnd;
        m_P = m_Target;
        m_V = m_A = m_J = {0.0f, 0.0f, 0.0f};
    }
    else
    {
        // Jerk and acceleration are solved so that the new curve keeps the current position and
        // velocity and arrives at the target at T with zero speed. From rest at 0 to target 1 with
        // T = 1, the jerk is -12 and the acceleration 6, and 6/2 - 12/6 = 1.
        m_J = (velocity * (T / 2.0f) + (position - m_Target)) * (12.0f / (T * T * T));
        m_A = (velocity * -1.0f - m_J * (T * T / 2.0f)) * (1.0f / T);
        m_SegmentStart = t;
        m_P = position;
        m_V = velocity;
    }
    const float shrink = Poke_GetDuration(SGA_Poke::Data::DURATION_SHRINK);
    // With 0.25 left of a shrink time of 0.5 the scale is halved. A shrink time of 0 is never
    // divided by, as the remaining time is above 0 here.
    const float s = (remaining < shrink ? remaining / shrink : 1.0f) * m_Scale;
    if (m_Flags & PF_BILLBOARD)
        visual->Body_SetCameraFacing(1, 0.0f, {s, s, s});
    else if (ADY_Body* body = visual->Body_GetDynamics())
        body->Body_SetTargetScale({s, s, s}, 0, 0.15f);
    return 1;
}

// ---- the handler ----

EMB_PokeHandler* EMB_PokeHandler::GetStaticInstance()
{
    static MOS_Static::Node<EMB_PokeHandler, 1> s_node;
    return s_node.Node_GetInstance();
}

const EMB_PokeHandler::Text& EMB_PokeHandler::GetStaticDefaultModelName()
{
    // Both the poke visuals and the handler's own request read the name here, so they ask for the
    // same model.
    static const Text name(u"poke-000");
    return name;
}

EMB_PokeHandler::~EMB_PokeHandler() = default;

SGA_Visual* EMB_PokeHandler::PokeHandler_GetDefaultModel() const
{
    SGA_Asset* asset = m_DefaultModel.Get();
    return RTTI_IsKindOf(asset, SGA_Visual::GetStaticClass()) ? static_cast<SGA_Visual*>(asset) : nullptr;
}

int32_t EMB_PokeHandler::PokeHandler_CreatePoke(SGS_Scene* scene, SGA_Poke* asset, float scale,
                                                const Pair& sender, const Text& senderSlot,
                                                const Pair& receiver, const Text& receiverSlot)
{
    if (!scene) return 0;
    SGS_Visual* from = PokeFindVisual(scene, sender);
    SGS_Visual* to = from ? PokeFindVisual(scene, receiver) : nullptr;
    if (!to) return 0;
    auto poke = std::make_unique<Poke>();
    // On failure the local pointer destroys the poke, and with it a visual already created.
    if (!poke->Poke_Init(asset, scale, from, senderSlot, to, receiverSlot)) return 0;
    m_Pokes.push_back(std::move(poke));
    // Requested after the first successful poke and again while the reference is empty; a failed
    // request does not change the result.
    if (!m_DefaultModel.Get())
        if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        {
            SGA_Asset* model = controller->AssetController_RequestAssetByClassName(
                MOS_StringTemp(u"SGA_Visual"), MOS_StringTemp(GetStaticDefaultModelName()), 256 | 2, 0);
            if (RTTI_IsKindOf(model, SGA_Visual::GetStaticClass())) m_DefaultModel = model;
        }
    return 1;
}

void EMB_PokeHandler::PokeHandler_Update()
{
    ++m_Updates;
    // The index moves on only when the poke stays, because erasing shifts the next one into the
    // same place.
    for (size_t i = 0; i < m_Pokes.size();)
    {
        Poke* poke = m_Pokes[i].get();
        // A poke whose sender, receiver or visual has gone is dropped, even while it is still
        // loading.
        bool keep = poke->Poke_GetSender() && poke->Poke_GetReceiver() && poke->Poke_GetVisual();
        if (keep && (poke->m_Flags & Poke::PF_READY))
        {
            if (!(poke->m_Flags & Poke::PF_LAUNCHED))
            {
                // Set before the launch, whose result is not read: there is one attempt, and
                // Poke_Step decides in the same pass whether the poke stays.
                poke->m_Flags |= Poke::PF_LAUNCHED;
                poke->Poke_Launch();
            }
            SGS_Scene* scene = poke->Poke_GetSender()->Member_GetScene();
            keep = scene && poke->Poke_Step(scene->Scene_GetTime());
        }
        if (keep)
            ++i;
        else
            m_Pokes.erase(m_Pokes.begin() + std::ptrdiff_t(i));
    }
}
