/*
 * Turns JSON sections into pet behaviour in two stages: the settings are read once in Embed_Start,
 * and commands arrive later through the simulation event. PetKI_ReadCommand builds and parses a
 * command object, and Embed_Handle starts it on a later tick, updates it and puts a plain Idle in
 * its place when either call returns 0. All commands share one step cursor, m_StepIndex, which
 * Command_SelectAnimation moves and which timers, animation ends, arrivals and follow events carry
 * forward through Command_PlayNext. Animation records are handed around as pointers into the
 * settings' vector, so code that goes on to play one copies it first. Destroying a command drops
 * its subscriptions and switches the body's path and facing modes off, so the old command has to
 * be gone before the next one starts.
 */
#include "scene/embeds/emb_pet_ki.h"

#include "base/geo_box.h"
#include "base/mos_string_tokenizer.h"
#include "data/jsn_json.h"
#include "data/jsn_writer.h"
#include "platform/os_command_line.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_pet_handler.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"

#include <cmath>
#include <limits>
#include <numbers>

RTTI_DEFINE_CLASS(EMB_PetKI, "EMB_PetKI", EMB_Embed)
RTTI_DEFINE_CLASS(EMB_PetKI::Command, "EMB_PetKI::Command", RTTI_Node)
RTTI_DEFINE_CLASS(EMB_PetKI::Idle, "EMB_PetKI::Idle", EMB_PetKI::Command)
RTTI_DEFINE_CLASS(EMB_PetKI::Goto, "EMB_PetKI::Goto", EMB_PetKI::Command)
RTTI_DEFINE_CLASS(EMB_PetKI::Follow, "EMB_PetKI::Follow", EMB_PetKI::Command)
RTTI_DEFINE_CLASS(EMB_PetKI::Focus, "EMB_PetKI::Focus", EMB_PetKI::Command)

namespace
{
using PetText = EMB_Embed::Text;

// 86400 seconds is 24 hours, in practice no limit. It is the play time of the fallback idle
// animation and the timeout of a follow command. Should the idle time ever run out, the step timer
// merely selects the same idle again.
constexpr float kPetFallbackSeconds = 86400.0f;
constexpr float kPetPi = std::numbers::pi_v<float>;

bool PetEquals(const PetText& text, const char16_t* literal)
{
    return MOS_StringTemp(text).StringTemp_IsEqual(MOS_StringTemp(literal));
}

// A missing member reads as empty text, so callers test for emptiness and not for presence.
PetText PetString(const JSN_Section& section, const char16_t* name)
{
    return section.Section_GetStringOrDefault(MOS_StringTemp(name), PetText());
}

// A whole signed decimal of 64 bits; false for anything else (overflow included).
bool PetParseS64(const PetText& token, int64_t& out)
{
    // Text and length are walked by hand so that the whole token must be digits after one optional
    // sign. On failure out is left untouched.
    const int32_t n = token.StringMemory_GetLength();
    const char16_t* t = token.StringMemory_GetText();
    int32_t i = 0;
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    // Rejects empty text and a lone sign, which would otherwise come out as 0.
    if (i >= n) return false;
    uint64_t value = 0;
    // The negative side reaches one further than the positive one, so the magnitude
    // 9223372036854775808 is accepted only after a minus sign.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1u
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < n; ++i)
    {
        if (t[i] < u'0' || t[i] > u'9') return false;
        const uint64_t digit = uint64_t(t[i] - u'0');
        // Tests before multiplying, so value never wraps. With value 922337203685477580 and the
        // positive limit, digit 7 gives (limit - 7) / 10 = 922337203685477580 and passes, while
        // digit 8 gives 922337203685477579 and is refused.
        if (value > (limit - digit) / 10u) return false;
        value = value * 10u + digit;
    }
    // The subtraction is done unsigned because the magnitude of the smallest value does not fit
    // into int64_t; negating it as a signed number would overflow.
    out = negative ? int64_t(0 - value) : int64_t(value);
    return true;
}

// The next token as a float; false when it is missing or empty.
bool PetNextFloat(MOS_StringTokenizer& tokens, float& out)
{
    PetText token;
    if (!tokens.GetNextToken(token, PetText()) || token.StringMemory_IsEmpty()) return false;
    out = token.StringT_ToFloat(0.0f, 0);
    return true;
}

SGS_Visual* PetFindUser(SGS_Scene* scene, int64_t id)
{
    // The id is cut to its low 32 bits for the scene's lookup. Going through unsigned types keeps
    // the bits, so -1 stays -1.
    return scene ? scene->Scene_FindUserById(int32_t(uint32_t(uint64_t(id)))) : nullptr;
}
SGS_Visual* PetFindItem(SGS_Scene* scene, int64_t id)
{
    return scene ? scene->Scene_FindVisualByObjectId(int32_t(uint32_t(uint64_t(id)))) : nullptr;
}

// Walk and arrival records of a step program: the first step, then the current one unless it plays
// once, else the last.
bool PetSelectWalk(EMB_PetKI::Command& command, const EMB_PetKI::Request*& walk,
                   const EMB_PetKI::Request*& arrival)
{
    float seconds = 0.0f;
    // Selecting the first step with advance 1 leaves the cursor on the second, which is what
    // SELECT_CURRENT reads below. Later steps play from wherever these selections leave the
    // cursor.
    walk = command.Command_SelectAnimation(EMB_PetKI::Command::SELECT_FIRST, 1, seconds);
    // SELECT_FIRST has no idle fallback while there are steps, so a walk whose first step names an
    // unknown animation fails here and the command gives way to idling.
    if (!walk) return false;
    arrival = command.Command_SelectAnimation(EMB_PetKI::Command::SELECT_CURRENT, 0, seconds);
    if (!arrival || arrival->m_Mode == EMB_AnimationRequest::MODE_ONCE)
        arrival = command.Command_SelectAnimation(EMB_PetKI::Command::SELECT_LAST, 0, seconds);
    return true;
}

void PetSetWalkAnimations(SGS_UserWalk* walk, const EMB_PetKI::Request& record, float walkSpeed,
                          const EMB_PetKI::Request* arrival)
{
    walk->UserWalk_SetWalkParameters(record.m_Name, record.m_Speed, walkSpeed, arrival);
}

// The body's path and facing modes off.
void PetStopBody(SGS_Visual* visual)
{
    if (!visual) return;
    ADY_Body* body = visual->Body_FindDynamics();
    if (!body) return;
    body->Body_SetRotationMode(0);
    body->Body_UpdateMovementOnOff(0);
    body->Body_SetPositionMode(0);
    body->Body_UpdateMovementOnOff(0);
}
} // namespace

// With mood "happy", "idle" becomes "idle_happy" and "walk" becomes "walk_happy", while a name
// such as "sit" is returned unchanged. The settings must therefore list their idle and walk
// animations under the combined names, or the lookup in Command_SelectAnimation finds nothing.
PetText EMB_PetKI_MakeAnimationKey(const PetText& name, const PetText& mood)
{
    if (!PetEquals(name, u"idle") && !PetEquals(name, u"walk")) return name;
    PetText key(name);
    key += u"_";
    key += MOS_StringTemp(mood);
    return key;
}

SGS_UserFollow* EMB_PetKI_GetFollowBehavior(SGS_Visual* visual)
{
    SGS_Behavior* behavior =
        visual ? visual->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserFollow"), 0) : nullptr;
    // The class must match exactly. An object of a derived class also yields null, and the follow
    // command then fails to start.
    return behavior && behavior->GetClass() == SGS_UserFollow::GetStaticClass()
               ? static_cast<SGS_UserFollow*>(behavior)
               : nullptr;
}

// ---- meta ----

bool EMB_PetKI::Meta::Animation::Animation_Read(const JSN_Section& section, bool first)
{
    m_Name = PetString(section, u"n");
    const PetText asset = PetString(section, u"a");
    if (m_Name.StringMemory_IsEmpty() || asset.StringMemory_IsEmpty()) return false;
    // A missing "m" counts as "ld". An unknown value leaves code at -1 and drops the entry.
    const PetText mode = section.Section_GetStringOrDefault(MOS_StringTemp(u"m"), PetText(u"ld"));
    int32_t code = -1;
    if (PetEquals(mode, u"ss"))
        code = 0;
    else if (PetEquals(mode, u"ld"))
        code = first ? 2 : 1;
    else if (PetEquals(mode, u"li"))
        code = 2;
    else if (PetEquals(mode, u"ln"))
        code = 3;
    if (code < 0) return false;
    const float blend = section.Section_GetFloat(MOS_StringTemp(u"b"), Request::kDefaultBlendTime, 1);
    const float speed = section.Section_GetFloat(MOS_StringTemp(u"s"), 1.0f, 1);
    m_Record = Request::Animation_ByName(asset, Request::MODE_NONE, Request::START_DEFAULT, 0, speed,
                                         Request::kUnsetPhase, blend, PetText());
    // The record is built with MODE_NONE and the play code is applied to the finished record. For
    // "ld" that code is 2 in the first accepted entry and 1 in later ones.
    m_Record.Animation_ApplyPlayCode(code);
    return true;
}

int32_t EMB_PetKI::Meta::Meta_Read(const JSN_Json& document)
{
    // Clearing first means that a failed read cannot leave animations of an earlier document
    // behind. It also ends the life of the record pointers handed out by Meta_FindAnimation.
    m_Animations.clear();
    const JSN_Section::Connector* c =
        document.Section_FindMember(JSN_ToView(EMB_PetKI::GetStaticSectionName()));
    const JSN_Section* section =
        c ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(c->Connector_GetChild())) : nullptr;
    if (!section) return 0;
    m_WalkSpeed = section->Section_GetFloat(MOS_StringTemp(u"walk_speed"), 1.0f, 1);
    m_TurnTime = section->Section_GetFloat(MOS_StringTemp(u"turn_time"), 1.0f, 1);
    const JSN_Section::Connector* a = section->Section_FindMember(MOS_StringTemp(u"anims"));
    if (const JSN_Section* anims =
            a ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(a->Connector_GetChild())) : nullptr)
        Meta_ReadAnimations(*anims);
    return m_Animations.empty() ? 0 : 1;
}

int32_t EMB_PetKI::Meta::Meta_ReadAnimations(const JSN_Section& anims)
{
    // Numbers run until the first missing one; no more can exist than the section has members.
    for (int32_t i = 0; i <= anims.Node_GetCount(); ++i)
    {
        const JSN_Node* node = anims.Section_FindNumbered(MOS_StringTemp(u"a"), i, i == 0 ? 1 : 0, nullptr);
        if (!node) break;
        const JSN_Section* entry = JSN_Node::Node_AsSection(node);
        // A numbered member that is not a section is skipped without ending the run; only a
        // missing number ends it.
        if (!entry) continue;
        Animation animation;
        // "First" means first accepted, not number 0: if entry 0 is dropped, entry 1 is read as
        // the first one.
        if (animation.Animation_Read(*entry, m_Animations.empty())) m_Animations.push_back(animation);
    }
    return int32_t(m_Animations.size());
}

// With duplicate names the earlier entry wins. The pointer refers into m_Animations and is good
// only until Meta_Read fills the list again, which is why the play and walk paths copy the record.
const EMB_PetKI::Request* EMB_PetKI::Meta::Meta_FindAnimation(const Text& key) const
{
    for (const Animation& animation : m_Animations)
        if (MOS_StringTemp(animation.m_Name).StringTemp_IsEqual(MOS_StringTemp(key)))
            return &animation.m_Record;
    return nullptr;
}

// ---- target ----

EMB_PetKI::Target::Target()
    : m_Record(nullptr, 0, 0.75f, kPetPi / 4.0f, 15.0f * kPetPi / 180.0f, 0.05f, 1.0f, 1.0f, 0.5f, 35.0f)
{
    // Target_Read replaces the distance and the angle range for user and item targets; a point
    // target never uses this record.
    m_Record.m_Distance = 0.0f;
    m_Record.FollowTarget_SetSideAngleRange(0.0f, 0.0f);
    m_Record.m_Flags |= SGS_FollowTarget::FT_ARC_POSITION;
}

int32_t EMB_PetKI::Target::Target_ReadSide(const Text& sides)
{
    int32_t side = 0;
    const char16_t* t = sides.StringMemory_GetText();
    for (int32_t i = 0; i < sides.StringMemory_GetLength(); ++i) switch (t[i])
        {
        case u'r':
            side = 1;
            break;
        case u'l':
            side = 2;
            break;
        case u'f':
            side = 3;
            break;
        case u'b':
            side = 4;
            break;
        default:
            break;
        }
    return side;
}

// For example "u,42,l,1.5,30" gives user 42, side 2, distance 1.5 and an angle of 30 * pi / 180,
// about 0.52 radians. "u,42" alone is valid as well and gets side 0, distance 0.5 and angle 0.
// m_Kind is set only after the id or both coordinates were read, so a fresh target that fails to
// parse stays KIND_NONE.
int32_t EMB_PetKI::Target::Target_Read(const JSN_Section& section)
{
    MOS_StringTokenizer tokens(PetString(section, u"target"), 1, u',');
    PetText token;
    if (!tokens.GetNextToken(token, PetText())) return 0;
    if (PetEquals(token, u"p"))
    {
        float x = 0.0f, y = 0.0f;
        if (!PetNextFloat(tokens, x) || !PetNextFloat(tokens, y)) return 0;
        // These are fractions of the scene's extent, not world coordinates; Target_GetPoint
        // converts them when the point is needed.
        m_Point = {x, y, 0.0f};
        m_Kind = KIND_POINT;
        return 1;
    }
    const bool user = PetEquals(token, u"u");
    if (!user && !PetEquals(token, u"i")) return 0;
    PetText idText;
    int64_t id = 0;
    if (!tokens.GetNextToken(idText, PetText()) || !PetParseS64(idText, id)) return 0;
    if (user)
    {
        m_UserId = id;
        m_Kind = KIND_USER;
    }
    else
    {
        m_ItemId = id;
        m_Kind = KIND_ITEM;
    }
    PetText sides;
    tokens.GetNextToken(sides, PetText());
    // "s" contains none of the letters Target_ReadSide knows, so an omitted side field gives mode
    // 0.
    if (sides.StringMemory_IsEmpty()) sides = PetText(u"s");
    m_Record.m_Mode = Target_ReadSide(sides);
    float distance = 0.5f, spread = 0.0f;
    if (!PetNextFloat(tokens, distance)) distance = 0.5f;
    if (!PetNextFloat(tokens, spread)) spread = 0.0f;
    m_Record.m_Distance = distance;
    m_Record.FollowTarget_SetSideAngleRange(spread * kPetPi / 180.0f, 0.0f);
    return 1;
}

SGS_Visual* EMB_PetKI::Target::Target_FindVisual(SGS_Scene* scene) const
{
    if (m_Kind == KIND_USER) return PetFindUser(scene, m_UserId);
    if (m_Kind == KIND_ITEM) return PetFindItem(scene, m_ItemId);
    return nullptr;
}

// For user and item targets this also updates m_Record, so it is more than a getter: the visual is
// looked up by id on each call, stored when it differs, and the record is prepared before its
// position is asked for. It returns 0 when the visual is not in the scene, which makes the calling
// command fail.
int32_t EMB_PetKI::Target::Target_GetPoint(MAT_Vector3& out, SGS_Visual* pet)
{
    SGS_Scene* scene = pet ? pet->Member_GetScene() : nullptr;
    if (!scene) return 0;
    if (m_Kind == KIND_POINT)
    {
        GEO_Box box;
        scene->Scene_GetVisualsBoundingBox(box, 0);
        // Maps 0 to the box's minimum and 1 to its maximum. With x running from -2 to 6, a
        // fraction of 0.25 gives -2 + 8 * 0.25 = 0. Nothing is clamped, so fractions outside 0 to
        // 1 land outside the box.
        out = {box.minimum.x + (box.maximum.x - box.minimum.x) * m_Point.x,
               box.minimum.y + (box.maximum.y - box.minimum.y) * m_Point.y, 0.0f};
        return 1;
    }
    SGS_Visual* target = Target_FindVisual(scene);
    if (!target) return 0;
    if (m_Record.m_Target.Get() != target) m_Record.m_Target = target;
    if (!m_Record.FollowTarget_Prepare(pet, true)) return 0;
    return m_Record.FollowTarget_GetDesiredPosition(out, pet) ? 1 : 0;
}

// ---- command ----

EMB_PetKI::Command::Command(EMB_PetKI* pet) : m_Pet(pet)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// Subscriptions go first so that no event reaches a half-destroyed command. Switching the body off
// here is what lets the next command begin without the facing mode of Focus or a path still in
// force.
EMB_PetKI::Command::~Command()
{
    Command_DropSubscriptions();
    if (EMB_PetKI* pet = m_Pet.Get()) PetStopBody(pet->Embed_GetVisual());
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void EMB_PetKI::Command::Command_DropSubscriptions()
{
    m_AnimationHandler.Handler_DisconnectAll();
    m_TickHandler.Handler_DisconnectAll();
}

int32_t EMB_PetKI::Command::Command_Read(const JSN_Section& section)
{
    m_Rv = section.Section_GetFloat(MOS_StringTemp(u"rv"), 0.5f, 1);
    // A command without steps is refused before its state is read.
    if (!Command_ReadSteps(section)) return 0;
    Command_ReadState(section);
    return 1;
}

// "walk,sit:2.5,idle" gives three steps with -1, 2.5 and -1 seconds. The -1 means no time limit: a
// looping step then stays until something else replaces it. A piece without a name ends the list,
// but the steps before it are kept.
int32_t EMB_PetKI::Command::Command_ReadSteps(const JSN_Section& section)
{
    m_Steps.Array_Clear();
    MOS_StringTokenizer pieces(PetString(section, u"anims"), 1, u',');
    PetText piece;
    while (pieces.GetNextToken(piece, PetText()))
    {
        MOS_StringTokenizer parts(piece, 1, u':');
        Step step;
        parts.GetNextToken(step.m_Name, PetText());
        if (step.m_Name.StringMemory_IsEmpty()) break;
        PetText seconds;
        if (parts.GetNextToken(seconds, PetText()) && !seconds.StringMemory_IsEmpty())
            step.m_Seconds = seconds.StringT_ToFloat(-1.0f, 0);
        m_Steps.Array_Append(step);
    }
    return m_Steps.Array_GetCount() > 0 ? 1 : 0;
}

void EMB_PetKI::Command::Command_ReadState(const JSN_Section& section)
{
    m_Agility = PetString(section, u"agility");
    // The mood becomes part of the key under which "idle" and "walk" steps are looked up, so it
    // decides which animation plays.
    m_Mood = PetString(section, u"mood");
    m_Happiness = section.Section_GetInt(MOS_StringTemp(u"happiness"), 0, 1);
    m_Training = section.Section_GetInt(MOS_StringTemp(u"training"), 0, 1);
    m_Hunger = section.Section_GetInt(MOS_StringTemp(u"hunger"), 0, 1);
}

// SELECT_FIRST and SELECT_LAST move the cursor, SELECT_CURRENT uses it as it stands. With advance
// set, the cursor ends one past the returned step and steps without an animation are skipped. For
// "walk,sit:2", the first call returns walk, the next sit with 2 seconds, and the one after that
// the idle of the current mood with the fallback time, because the cursor has passed the end. A
// command with no steps goes straight to that idle.
const EMB_PetKI::Request* EMB_PetKI::Command::Command_SelectAnimation(int32_t mode, int32_t advance,
                                                                      float& seconds)
{
    EMB_PetKI* pet = m_Pet.Get();
    if (!pet) return nullptr;
    const int32_t count = m_Steps.Array_GetCount();
    if (count > 0)
    {
        if (mode == SELECT_FIRST) m_StepIndex = 0;
        if (mode == SELECT_LAST) m_StepIndex = count - 1;
        while (m_StepIndex >= 0 && m_StepIndex < count)
        {
            const Step& step = m_Steps[m_StepIndex];
            // The reference to the step was taken before the cursor moves, so the lookup below
            // still uses the step it left.
            if (advance) ++m_StepIndex;
            if (const Request* found =
                    pet->m_Meta.Meta_FindAnimation(EMB_PetKI_MakeAnimationKey(step.m_Name, m_Mood)))
            {
                seconds = step.m_Seconds;
                return found;
            }
            // An unknown first step fails at once, so the caller can report that the command
            // cannot start.
            if (mode == SELECT_FIRST) return nullptr;
            // Without advance the cursor would stay where it is and the loop would never end.
            if (!advance) break;
        }
    }
    seconds = kPetFallbackSeconds;
    return pet->m_Meta.Meta_FindAnimation(EMB_PetKI_MakeAnimationKey(PetText(u"idle"), m_Mood));
}

// Plays one step and arranges its end. A step that plays once ends with its AnimationPassed event,
// and its seconds are ignored; another step ends by timer if it has a positive time, and otherwise
// lasts until it is replaced. With a positive wait nothing is selected yet: the mode and flag are
// stored, and the tick handler calls back later. The 1 returned then only says that the call was
// scheduled.
int32_t EMB_PetKI::Command::Command_PlayNext(int32_t mode, int32_t flag, float wait)
{
    // Only one end condition may be live. Without this, the timer or animation event of the
    // previous step could skip the step started here.
    Command_DropSubscriptions();
    EMB_PetKI* pet = m_Pet.Get();
    SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
    SGS_Scene* scene = pet ? pet->Embed_GetScene() : nullptr;
    if (!visual || !scene) return 0;
    if (wait > 0.0f)
    {
        m_WaitMode = mode;
        m_Flags = flag ? 1u : 0u;
        m_WaitEnd = scene->Scene_GetTime() + wait;
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_TickHandler,
                    &Command::OnSceneCallsPerSimulationImplementation);
        return 1;
    }
    m_WaitEnd = -1.0f;
    float seconds = -1.0f;
    const Request* record = Command_SelectAnimation(mode, 1, seconds);
    if (!record) return 0;
    // The copy keeps the record usable even if the settings' vector changes during the calls
    // below.
    const Request play = *record;
    if (play.m_Mode == Request::MODE_ONCE)
    {
        m_StepEnd = -1.0f;
        EMB_Embeds* embeds = visual->Visual_GetEmbeds(1);
        EMB_Embed* embed = embeds ? EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Animation"), 1) : nullptr;
        // Connected before the animation is started, so an end reported during the start is not
        // lost.
        if (auto* animation = dynamic_cast<EMB_Animation*>(embed))
            EVS_Connect(animation->AnimationPassed, animation, this, m_AnimationHandler,
                        &Command::OnAnimationPassedImplementation);
    }
    else if (seconds > 0.0f)
    {
        m_StepEnd = scene->Scene_GetTime() + seconds;
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_TickHandler,
                    &Command::OnSceneCallsPerSimulationImplementation);
    }
    SGS_Behavior* behavior = visual->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserIdle"), 0);
    if (RTTI_IsKindOf(behavior, SGS_UserIdle::GetStaticClass()))
        static_cast<SGS_UserIdle*>(behavior)->UserIdle_PlayAnimation(play, 0);
    if (flag)
        if (ADY_Body* body = visual->Body_GetDynamics()) body->Body_FinishChannels(1, 1, 0);
    return 1;
}

void EMB_PetKI::Command::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    EMB_PetKI* pet = m_Pet.Get();
    SGS_Scene* scene = pet ? pet->Embed_GetScene() : nullptr;
    if (!scene) return;
    const float t = scene->Scene_GetTime();
    // One subscription serves both the wait and the step's end, and a pending wait takes
    // precedence, so an old m_StepEnd cannot fire during it.
    if (m_WaitEnd > 0.0f)
    {
        if (t >= m_WaitEnd)
        {
            // Cleared before the call because Command_PlayNext may set new times, which must not
            // be overwritten afterwards.
            m_WaitEnd = -1.0f;
            Command_PlayNext(m_WaitMode, int32_t(m_Flags & 1u), 0.0f);
        }
    }
    else if (m_StepEnd > 0.0f && t >= m_StepEnd)
    {
        m_StepEnd = -1.0f;
        Command_PlayNext(SELECT_CURRENT, 0, 0.0f);
    }
}

void EMB_PetKI::Command::OnAnimationPassedImplementation(const EVS_RecordT<const Request*>&)
{
    // The cursor already points to the following step, since Command_PlayNext selects with advance
    // 1.
    Command_PlayNext(SELECT_CURRENT, 0, 0.0f);
}

// ---- idle ----

EMB_PetKI::Idle::Idle(EMB_PetKI* pet) : Command(pet)
{
    // The base constructor and this one each count in their own class, and the destructors undo
    // both; a new command type needs the same pair.
    GetStaticClass()->Class_IncreaseInstanceCount();
}
EMB_PetKI::Idle::~Idle()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_PetKI::Idle::Command_Start()
{
    return Command_PlayNext(SELECT_FIRST, 1, 0.0f);
}

// ---- goto ----

EMB_PetKI::Goto::Goto(EMB_PetKI* pet) : Command(pet)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}
EMB_PetKI::Goto::~Goto()
{
    m_MotionHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_PetKI::Goto::Command_Read(const JSN_Section& section)
{
    return Command::Command_Read(section) && m_Target.Target_Read(section) ? 1 : 0;
}

int32_t EMB_PetKI::Goto::Command_Start()
{
    m_MotionHandler.Handler_DisconnectAll();
    return Goto_StartWalk();
}

// The destination is computed once, so a user who moves on is not chased; that is what Follow is
// for. The walk uses the first step, and the chosen arrival record is passed along with it.
int32_t EMB_PetKI::Goto::Goto_StartWalk()
{
    EMB_PetKI* pet = m_Pet.Get();
    SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
    MAT_Vector3 point;
    if (!visual || !m_Target.Target_GetPoint(point, visual)) return 0;
    const Request* walk = nullptr;
    const Request* arrival = nullptr;
    if (!PetSelectWalk(*this, walk, arrival)) return 0;
    SGS_Behavior* behavior = visual->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserWalk"), 0);
    if (!behavior || behavior->GetClass() != SGS_UserWalk::GetStaticClass()) return 0;
    auto* walker = static_cast<SGS_UserWalk*>(behavior);
    // Both records are copied before the walker gets them, and the arrival pointer passed on
    // refers to this local copy.
    const Request walkRecord = *walk;
    const Request arrivalRecord = arrival ? *arrival : Request();
    PetSetWalkAnimations(walker, walkRecord, pet->m_Meta.m_WalkSpeed, arrival ? &arrivalRecord : nullptr);
    if (!walker->UserWalk_WalkTo(point)) return 0;
    EVS_Connect(visual->MotionCompleted, visual, this, m_MotionHandler,
                &Goto::OnMotionCompletedImplementation);
    return 1;
}

void EMB_PetKI::Goto::OnMotionCompletedImplementation(const EVS_RecordT<>&)
{
    // Disconnecting first makes this a single arrival: a later motion of the same visual must not
    // advance the steps again.
    m_MotionHandler.Handler_DisconnectAll();
    Command_PlayNext(SELECT_CURRENT, 0, 0.0f);
}

// ---- follow ----

EMB_PetKI::Follow::Follow(EMB_PetKI* pet) : Command(pet)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}
EMB_PetKI::Follow::~Follow()
{
    m_FollowHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_PetKI::Follow::Command_Read(const JSN_Section& section)
{
    if (!Command::Command_Read(section) || !m_Target.Target_Read(section)) return 0;
    // The practically endless timeout lets the pet keep following until the target is lost or
    // another command arrives.
    m_Target.m_Record.m_Timeout = kPetFallbackSeconds;
    m_Target.m_Record.FollowTarget_SetReplanTimes(0.05f, 0.25f);
    m_Target.m_Record.FollowTarget_SetInPlaceTolerance(0.01f, 0.5f);
    return 1;
}

int32_t EMB_PetKI::Follow::Command_Start()
{
    m_FollowHandler.Handler_DisconnectAll();
    return Follow_StartFollow();
}

// Also the restart path when the target has moved away, so it begins again with the first step. A
// point target has no visual to follow, so it fails here and the pet idles.
int32_t EMB_PetKI::Follow::Follow_StartFollow()
{
    EMB_PetKI* pet = m_Pet.Get();
    SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
    SGS_Visual* target = visual ? m_Target.Target_FindVisual(visual->Member_GetScene()) : nullptr;
    if (!target) return 0;
    const Request* walk = nullptr;
    const Request* arrival = nullptr;
    if (!PetSelectWalk(*this, walk, arrival)) return 0;
    const Request walkRecord = *walk;
    const Request arrivalRecord = arrival ? *arrival : Request();
    SGS_UserFollow* follow = EMB_PetKI_GetFollowBehavior(visual);
    if (!follow) return 0;
    PetSetWalkAnimations(follow, walkRecord, pet->m_Meta.m_WalkSpeed, arrival ? &arrivalRecord : nullptr);
    m_Target.m_Record.m_Target = target;
    m_Target.m_Record.FollowTarget_Prepare(visual, false);
    // While the behaviour itself does the following, Command_Update has nothing to check; polling
    // resumes with FOLLOW_READY.
    m_FollowFlags &= ~FF_POLLING;
    if (!follow->UserFollow_SetTarget(m_Target.m_Record, false)) return 0;
    m_Behavior = follow;
    EVS_Connect(follow->FollowEvent, follow, this, m_FollowHandler, &Follow::OnFollowEventImplementation);
    return 1;
}

void EMB_PetKI::Follow::OnFollowEventImplementation(
    const EVS_RecordT<const SGS_UserFollow::FOLLOW_EVENT>& record)
{
    switch (record.Arg<0>())
    {
    case SGS_UserFollow::FOLLOW_TARGET_LOST:
    case SGS_UserFollow::FOLLOW_TIMEOUT:
        // The follow is over, but the command stays active with its last step: with polling off,
        // Command_Update keeps returning 1 and does not start the follow again.
        m_FollowHandler.Handler_DisconnectAll();
        Command_PlayNext(SELECT_LAST, 1, 0.0f);
        m_FollowFlags &= ~FF_POLLING;
        break;
    case SGS_UserFollow::FOLLOW_ARRIVED:
    {
        float seconds = 0.0f;
        EMB_PetKI* pet = m_Pet.Get();
        SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
        // Plays the step directly on the animation embed. Command_PlayNext would request the idle
        // behaviour here, while the follow and its subscription are meant to go on.
        if (const Request* found = Command_SelectAnimation(SELECT_CURRENT, 1, seconds))
        {
            const Request play = *found;
            EMB_Embeds* embeds = visual ? visual->Visual_GetEmbeds(1) : nullptr;
            EMB_Embed* embed =
                embeds ? EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Animation"), 1) : nullptr;
            if (auto* animation = dynamic_cast<EMB_Animation*>(embed)) animation->Animation_Play(play, 1);
        }
        break;
    }
    case SGS_UserFollow::FOLLOW_READY:
    {
        SGS_UserFollow* follow = m_Behavior.Get();
        m_FollowHandler.Handler_DisconnectAll();
        // The behaviour's state is copied back before Command_PlayNext requests another behaviour,
        // because Command_Update tests the position against this record.
        if (follow) m_Target.m_Record.FollowTarget_CopyFrom(follow->UserFollow_GetFollowTarget());
        Command_PlayNext(SELECT_CURRENT, 0, 0.0f);
        m_FollowFlags |= FF_POLLING;
        break;
    }
    default:
        break;
    }
}

// While polling, a pet still in place needs nothing. Otherwise the follow is started again, which
// clears the polling flag; if that fails, for instance because the target has left, the 0 leads to
// idling.
int32_t EMB_PetKI::Follow::Command_Update()
{
    if (!(m_FollowFlags & FF_POLLING)) return 1;
    EMB_PetKI* pet = m_Pet.Get();
    SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
    if (visual && m_Target.m_Record.FollowTarget_IsInPlace(visual, 0.1f)) return 1;
    return Command_Start();
}

// ---- focus ----

EMB_PetKI::Focus::Focus(EMB_PetKI* pet) : Command(pet)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}
EMB_PetKI::Focus::~Focus()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t EMB_PetKI::Focus::Command_Read(const JSN_Section& section)
{
    if (!Command::Command_Read(section) || !m_Target.Target_Read(section)) return 0;
    // With no side named, the pet faces the target itself, so the distance, 0.5 by default, is
    // dropped.
    if (m_Target.m_Record.m_Mode == 0) m_Target.m_Record.m_Distance = 0.0f;
    return 1;
}

int32_t EMB_PetKI::Focus::Command_Start()
{
    // Only a request is stored, because the turn time depends on the angle, which Command_Update
    // works out on the next tick.
    m_FocusFlags |= FF_START_REQUESTED;
    return 1;
}

int32_t EMB_PetKI::Focus::Command_Update()
{
    EMB_PetKI* pet = m_Pet.Get();
    SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
    if (!visual) return 0;
    // Keeps the previous tick's result so that the steps below react to a change of alignment and
    // not to the state itself.
    m_FocusFlags = (m_FocusFlags & ~FF_WAS_ALIGNED) | ((m_FocusFlags & FF_ALIGNED) ? FF_WAS_ALIGNED : 0u);
    MAT_Vector3 point;
    if (!m_Target.Target_GetPoint(point, visual)) return 0;
    const MAT_CoordinateSystem& world = visual->Body_GetWorld();
    // Height is dropped from both vectors, so only the turn in the ground plane counts.
    MAT_Vector3 d{point.x - world.origin.x, point.y - world.origin.y, 0.0f};
    MAT_Vector3 f{world.axes.row[1].x, world.axes.row[1].y, 0.0f};
    const float dl = std::sqrt(d.x * d.x + d.y * d.y);
    const float fl = std::sqrt(f.x * f.x + f.y * f.y);
    // A target at the pet's own position has no direction; it counts as straight ahead instead of
    // dividing by zero.
    float dot = dl > 0.0f && fl > 0.0f ? (d.x * f.x + d.y * f.y) / (dl * fl) : 1.0f;
    // Rounding can push the quotient slightly past 1 or -1, where acos would give NaN.
    const float angle = dot > 1.0f ? 0.0f : dot < -1.0f ? kPetPi : std::acos(dot);
    const float degree = kPetPi / 180.0f;
    // Two thresholds prevent flicker: alignment begins below 1 degree and ends above 1.05. At 1.02
    // degrees the pet keeps the state it had.
    if ((m_FocusFlags & FF_ALIGNED) && angle > 1.05f * degree)
        m_FocusFlags &= ~FF_ALIGNED;
    else if (!(m_FocusFlags & FF_ALIGNED) && angle < degree)
        m_FocusFlags |= FF_ALIGNED;
    ADY_Body* body = visual->Body_GetDynamics();
    // m_TurnTime is the time for a full turn, so with 2 seconds a quarter turn gets 0.5.
    const float turn = std::fabs(angle) / (2.0f * kPetPi) * pet->m_Meta.m_TurnTime;
    if (m_FocusFlags & FF_START_REQUESTED)
    {
        m_FocusFlags &= ~FF_START_REQUESTED;
        if (body) body->Body_SetLookAtBlend(turn);
        Command_PlayNext(SELECT_FIRST, 1, 0.0f);
    }
    const bool aligned = (m_FocusFlags & FF_ALIGNED) != 0;
    const bool was = (m_FocusFlags & FF_WAS_ALIGNED) != 0;
    if (!aligned && was)
    {
        if (body) body->Body_SetLookAtBlend(turn);
        // The first step, played while turning, starts after a short delay. A change back within
        // that time replaces the waiting call, as both go through Command_PlayNext.
        Command_PlayNext(SELECT_FIRST, 0, 0.05f);
    }
    // Once aligned, the program moves on to the step after the first. A pet that already faces the
    // target at the start gets here in the same tick.
    if (aligned && !was) Command_PlayNext(SELECT_CURRENT, 0, 0.05f);
    if (!m_Target.Target_GetPoint(point, visual)) return 0;
    if (body)
    {
        body->Body_SetLookAtPoint(point, 0, 0.0f);
        // The mode is 0 after the previous command's destructor, so it is switched on once the
        // look-at point is set and then left alone.
        if (body->Body_GetRotationMode() == 0)
        {
            body->Body_SetRotationMode(1);
            body->Body_UpdateMovementOnOff(0);
        }
    }
    return 1;
}

// ---- pet ----

EMB_PetKI::EMB_PetKI()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_PetKI::~EMB_PetKI()
{
    // The commands go while the pet's own destructor body is running, because their destructor
    // asks the pet for its visual.
    m_Pending.reset();
    m_Active.reset();
    m_SimuHandler.Handler_DisconnectAll();
    EMB_PetHandler::GetStaticHandler()->PetHandler_RemovePet(this);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const EMB_Embed::Text& EMB_PetKI::GetStaticSectionName()
{
    return EMB_GetSectionName(EMB_KIND_PET_KI);
}

int32_t EMB_PetKI::Embed_Start()
{
    SGS_Visual* visual = Embed_GetVisual();
    if (visual && visual->Visual_GetKind() == SGS_Visual::VK_PET)
        m_Flags |= PF_IS_PET;
    else
    {
        m_Flags &= ~PF_IS_PET;
        return 0;
    }
    // The flag is cleared up front and set again only at the end, so Embed_IsValid reports 0 after
    // a failed start.
    m_Flags &= ~PF_STARTED;
    const JSN_Json* document = Embed_GetMetaJson();
    if (!document || !m_Meta.Meta_Read(*document)) return 0;
    visual->Visual_SetFlags(visual->Visual_GetFlags() | SGS_Visual::VF_OWN);
    visual->Visual_SetGridRegistration(0);
    // One full turn per m_TurnTime: 2 seconds gives pi radians per second, in step with the turn
    // time Focus computes.
    if (ADY_Body* body = visual->Body_GetDynamics())
        body->Body_SetTurnSpeed(2.0f * kPetPi / m_Meta.m_TurnTime);
    SGS_Scene* scene = Embed_GetScene();
    SGS_RoomSession* room =
        scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr;
    SGS_VisualItem* item = Embed_GetObjectData();
    if (room && item)
    {
        // Subscribing comes before the request, so that the answer cannot arrive unheard. Without
        // a room or an item the pet still starts but gets no commands this way.
        if (auto* event = room->RoomSession_GetSimuItemUpdate())
            EVS_Connect(*event, room->RoomSession_GetNode(), this, m_SimuHandler,
                        &EMB_PetKI::OnSimuItemUpdateImplementation);
        room->RoomSession_SendSimulation(uint64_t(int64_t(item->VisualItem_GetId())));
    }
    m_Flags |= PF_STARTED;
    EMB_PetHandler::GetStaticHandler()->PetHandler_AddPet(this);
    return 1;
}

void EMB_PetKI::OnSimuItemUpdateImplementation(const EVS_RecordT<uint64_t, JSN_Section*>& record)
{
    SGS_VisualItem* item = Embed_GetObjectData();
    const JSN_Section* section = record.Arg<1>();
    // The id is widened exactly as in the request sent by Embed_Start, so negative ids compare
    // equal too. Updates for other items are ignored.
    if (!item || !section || record.Arg<0>() != uint64_t(int64_t(item->VisualItem_GetId()))) return;
    if (!PetEquals(PetString(*section, u"type"), u"pet_ki")) return;
    PetKI_ReadCommand(*section);
}

int32_t EMB_PetKI::PetKI_ReadCommand(const JSN_Section& section)
{
    PetText name = PetString(section, u"command");
    if (name.StringMemory_IsEmpty()) return 0;
    PetText lower;
    for (int32_t i = 0; i < name.StringMemory_GetLength(); ++i)
    {
        // Lowercases A to Z only, which is enough for the four known names: "Goto" and "GOTO" both
        // match "goto".
        const char16_t c = name.StringMemory_GetText()[i];
        lower.StringMemory_AppendChar(c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c);
    }
    std::unique_ptr<Command> command;
    if (PetEquals(lower, u"idle"))
        command = std::make_unique<Idle>(this);
    else if (PetEquals(lower, u"goto"))
        command = std::make_unique<Goto>(this);
    else if (PetEquals(lower, u"follow"))
        command = std::make_unique<Follow>(this);
    else if (PetEquals(lower, u"focus"))
        command = std::make_unique<Focus>(this);
    else
        return 0;
    // Parsing finishes before the command becomes pending, so an unreadable one never replaces a
    // command that is waiting.
    if (!command->Command_Read(section)) return 0;
    PetKI_SetCommand(std::move(command));
    RTTI_Class* cls = GetClass();
    if (OS_GetDoNotTellFlag() && cls->Class_IsLogEnabled(RTTI_Class::LOG_INFO, cls))
    {
        JSN_Writer writer(1);
        section.Section_WriteText(writer);
        cls->Class_Log(RTTI_Class::LOG_INFO, "EMB_PetKI::PetKI_ReadCommand",
                       MOS_StringTemp(writer.Writer_GetText()));
    }
    return 1;
}

int32_t EMB_PetKI::PetKI_SetCommand(std::unique_ptr<Command> command)
{
    if (!command) return 0;
    // If two commands arrive before the next tick, the later one wins and the earlier one is
    // destroyed without being started.
    m_Pending = std::move(command);
    return 1;
}

// A command that starts successfully gets its first update only on the following tick. A pet with
// neither a pending nor an active command does nothing here.
int32_t EMB_PetKI::Embed_Handle()
{
    if (m_Pending)
    {
        // The old command must be gone before Command_Start below; its destructor would otherwise
        // stop the body the new one has just set moving.
        m_Active.reset();
        m_Active = std::move(m_Pending);
        if (m_Active->Command_Start()) return 1;
    }
    else if (!m_Active || m_Active->Command_Update())
        return 1;
    // This Idle is never read from a section, so it has no steps and uses the fallback idle. It
    // waits as pending, and the command that failed stays in m_Active until the next tick.
    PetKI_SetCommand(std::make_unique<Idle>(this));
    return 1;
}
