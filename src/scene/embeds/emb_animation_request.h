// One request to play an animation on a visual: what (a named animation asset or one of the visual's
// default animations of a type), how (once or looping, start condition, start time, speed, phase,
// blend time) and, for pair animations, which two avatars take part. Behaviours send it to other
// clients in a comma-separated text form; the reader checks every number against its field and
// leaves the default record (mode 6, nothing to play) on any failure. Known to the rest of the
// system as EMB_Animation::Animation. Main thread, except the serial counter.
#pragma once

#include "asset/kinds/sga_animation.h"
#include "asset/kinds/sga_default_animations.h"
#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class SGS_Scene;
class SGS_User;
class SGS_Visual;

class EMB_AnimationRequest
{
public:
    using Text = MOS_StringT<24, 1>;
    using Type = SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE;

    enum : int32_t
    {
        MODE_ONCE = 4,
        MODE_LOOP = 5,
        MODE_NONE = 6,
    };
    enum : int32_t
    {
        CODE_NONE = 4,
    };
    enum : int32_t
    {
        START_AT_ONCE = 0,
        START_AFTER_BLEND = 1,
        START_AFTER_CYCLE = 2,
        START_DEFAULT = 3,
    };
    enum : uint32_t
    {
        FLAG_STAMP_MASK = 0xFF,
        FLAG_HELD = 0x100,
        FLAG_LOCAL_FILE = 0x200,
        FLAG_RELOAD = 0x400,
    };
    // Name rules of Animation_MatchesNameFlags and the filter bits.
    enum : uint32_t
    {
        MATCH_TYPED = 0x1,
        MATCH_DEFAULT = 0x2,
        MATCH_WALK = 0x4,
        MATCH_SIT = 0x8,
        MATCH_PAIR = 0x10,
        MATCH_PAIR_POSE = 0x20,
        MATCH_QUIZ = 0x40,
        MATCH_DJ = 0x80,
        MATCH_FEMALE = 0x100,
        MATCH_MALE = 0x200,
        MATCH_LOOPED = 0x800,
    };

    static constexpr uint32_t kStamp = 101;
    static constexpr float kDefaultBlendTime = 0.35f;
    static constexpr float kUnsetPhase = -1.0f;

    // The default record: nothing to play (mode 6), a new serial.
    EMB_AnimationRequest();
    // Copies keep the serial and point at the same asset.
    EMB_AnimationRequest(const EMB_AnimationRequest& other);
    EMB_AnimationRequest& operator=(const EMB_AnimationRequest& other);
    ~EMB_AnimationRequest() = default;

    static EMB_AnimationRequest Animation_ByName(const Text& name, int32_t mode, int32_t start, uint32_t flags,
                                                 float speed, float phase, float blendTime, const Text& target);
    static EMB_AnimationRequest Animation_ByType(Type type, int32_t mode, int32_t start, uint32_t flags, float speed,
                                                 float phase, float blendTime, const Text& target);
    // Like by name; for a "pair-" name with both visuals avatars with user data, the two user ids,
    // and mode 6 becomes 5 for "pair-pose-" names and 4 otherwise.
    static EMB_AnimationRequest Animation_ForPair(SGS_Visual* active, SGS_Visual* passive, const Text& name,
                                                  int32_t mode, int32_t start, uint32_t flags, float speed,
                                                  float phase, float blendTime, const Text& target);
    // The default record, then the text read; the default record again when it does not read.
    static EMB_AnimationRequest Animation_FromText(const MOS_StringTemp& text);

    // Mode not 6, and a type below 5 or a name.
    bool Animation_IsValid() const;
    // The text form; empty for a record that is not valid.
    Text Animation_ToText() const;
    // Reads the text form; false (and the default record) when it does not read.
    bool Animation_Parse(const MOS_StringTemp& text);
    // Derives the code from mode, start and the held bit; false for mode 6.
    bool Animation_UpdatePlayCode();
    // Stores code (when not negative), then sets mode and start from it; false for a code above 3.
    bool Animation_ApplyPlayCode(int32_t code = -1);
    bool Animation_Equals(const EMB_AnimationRequest& other, bool ignoreStartTime) const;
    void Animation_Reset();
    // Mode not 6, a passive user and a "pair-" name.
    bool Animation_IsPair() const;
    SGS_User* Animation_GetActiveUser(SGS_Scene* scene) const;
    SGS_User* Animation_GetPassiveUser(SGS_Scene* scene) const;
    // The other avatar of the pair, seen from the user.
    SGS_User* Animation_GetPartner(SGS_User* user) const;
    bool Animation_MatchesFilter(uint32_t mask) const;
    // The name rules of the mask's bits; false for an empty name.
    static bool Animation_MatchesNameFlags(uint32_t mask, const MOS_StringTemp& name);

    int32_t m_Serial;
    Type m_Type{Type::NONE};
    Text m_Name;
    int32_t m_Mode = MODE_NONE;
    int32_t m_Code = CODE_NONE;
    int32_t m_Start = START_DEFAULT;
    int64_t m_StartTime = 0;
    uint32_t m_Flags = kStamp;
    float m_Speed = 1.0f;
    float m_Phase = 0.0f;
    float m_BlendTime = kDefaultBlendTime;
    Text m_Target;
    int32_t m_ActiveUserId = -1;
    int32_t m_PassiveUserId = -1;
    RTTI_Reference<SGA_Animation> m_Asset;
    const SGA_DefaultAnimations::Entry* m_DefaultEntry = nullptr; // not owned

private:
    struct NoSerial
    {
    };
    explicit EMB_AnimationRequest(NoSerial);
    static const EMB_AnimationRequest& GetStaticDefault();
};
