/*
 * Turns quiz pokes and the state of the room's quiz show into a phase and an animation entry for a
 * user on a quiz seat. Pokes, animation requests and a tick each second end in a phase update; the
 * entry to play is put into m_QuizAnimation, and UserSlot_SendSeatMessage of the base class calls
 * back into UserSlot_AddSeatAnimations, which reads it and builds the message. The entry must
 * therefore be set before sending and is reset to QUIZ_NONE afterwards. The animation tables and
 * the list of departures are static and shared by the quiz seats.
 */
#include "scene/behaviors/sgs_user_quiz.h"

#include "base/mat_rng_uniform.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"

#include <array>

RTTI_DEFINE_CLASS(SGS_UserQuiz, "SGS_UserQuiz", SGS_UserSlot)

namespace
{
using QuizTable = std::array<SGS_Behavior::AnimationLock, SGS_UserQuiz::QUIZ_TABLE_SIZE>;

// The answer flags of entries 6 to 12, and of every entry.
constexpr uint32_t kQuizAnswerBits = 0x1FC0;
constexpr uint32_t kQuizAllBits = 0x3FFF;
// Answers that outrank a plain correct one.
constexpr uint32_t kQuizBetterAnswers = (1u << 7) | (1u << 11) | (1u << 12);

// Index 1 holds the "fa" names and index 0 the "ma" names. The tables outlive the behaviours that
// use them.
QuizTable& QuizGetTable(int32_t female)
{
    static QuizTable tables[2];
    return tables[female ? 1 : 0];
}

// Fills entries 0 to 12 of both tables; entry 13 stays free for a requested animation. For example
// female 1 and entry 3 give "quiz-think-fa-000".
void QuizBuildTables()
{
    // The position is the entry number, so the order must match the QUIZ_ enumerators. Entries 7,
    // 9, 11 and 12 share one animation and differ only in their answer flag.
    static const char* const names[13] = {"quiz-wait-%s-000",
                                          "quiz-wait-%s-001",
                                          "quiz-wait-%s-002",
                                          "quiz-think-%s-000",
                                          "quiz-think-%s-001",
                                          "quiz-think-%s-002",
                                          "quiz-answer-give-%s-000",
                                          "quiz-answer-correctfastest-%s-000",
                                          "quiz-answer-correct-%s-000",
                                          "quiz-answer-correctfastest-%s-000",
                                          "quiz-answer-wrong-%s-000",
                                          "quiz-answer-correctfastest-%s-000",
                                          "quiz-answer-correctfastest-%s-000"};
    for (int32_t female = 0; female < 2; ++female)
    {
        QuizTable& table = QuizGetTable(female);
        // A name in entry 0 shows that the table was filled by an earlier constructor call.
        if (!table[0].m_Animation.m_Name.StringMemory_IsEmpty()) continue;
        for (int32_t i = 0; i < 13; ++i)
        {
            char name[64];
            std::snprintf(name, sizeof name, names[i], female ? "fa" : "ma");
            // Entries from 6 on play once, while the waiting and thinking ones repeat until
            // another message replaces them.
            const bool answer = i >= SGS_UserQuiz::QUIZ_ANSWER_GIVE;
            table[size_t(i)].AnimationLock_Assign(EMB_AnimationRequest::Animation_ByName(
                SGS_Behavior::Text(name),
                answer ? EMB_AnimationRequest::MODE_ONCE : EMB_AnimationRequest::MODE_LOOP, answer ? 1 : 2, 0,
                1.0f, SGS_User::kAnimationTime, SGS_User::kAnimationBlend, SGS_Behavior::Text()));
        }
    }
}

// What a result poke's name leads to: the first text the name holds decides.
struct QuizPokeRule
{
    const char* text;
    int32_t entry;
};
// The order matters: "answer-correct" is also part of "answer-correctsole", so the longer texts
// must come first. Otherwise a sole correct answer would end at entry 8 instead of 11.
const QuizPokeRule kQuizPokeRules[] = {
    {"answer-give", SGS_UserQuiz::QUIZ_ANSWER_GIVE},
    {"answer-correctfastest", SGS_UserQuiz::QUIZ_ANSWER_FASTEST},
    {"answer-correctsole", SGS_UserQuiz::QUIZ_ANSWER_SOLE},
    {"answer-correcttogether", SGS_UserQuiz::QUIZ_ANSWER_TOGETHER},
    {"answer-fast", SGS_UserQuiz::QUIZ_ANSWER_FASTEST},
    {"answer-correct", SGS_UserQuiz::QUIZ_ANSWER_CORRECT},
    {"answer-wrong", SGS_UserQuiz::QUIZ_ANSWER_WRONG},
    {"no-answer", SGS_UserQuiz::QUIZ_ANSWER_WRONG},
};
} // namespace

SGS_UserQuiz::SGS_UserQuiz() : SGS_StationSeat(UserQuiz_GetDepartures())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    QuizBuildTables();
}

SGS_UserQuiz::~SGS_UserQuiz()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The pointer leads into the shared table, so a write through it reaches every quiz seat using
// that gender. Gender -1, used when there is no user, gets the "ma" table.
SGS_Behavior::AnimationLock* SGS_UserQuiz::UserQuiz_GetAnimationTable(int32_t gender)
{
    return QuizGetTable(gender == 1 ? 1 : 0).data();
}

// One list for all quiz seats, so a departure is still known after the behaviour that recorded it
// is gone.
SGS_StationDepartures& SGS_UserQuiz::UserQuiz_GetDepartures()
{
    static SGS_StationDepartures departures;
    return departures;
}

bool SGS_UserQuiz::UserQuiz_IsDeparted(int32_t stationId)
{
    return UserQuiz_GetDepartures().Departures_Contains(stationId, SGS_StationDepartures::Departures_Now());
}

// ---- static checks ----

int32_t SGS_UserQuiz::UserQuiz_CheckSeat(SGS_VisualItem* object, SGS_Scene*, float time)
{
    const int32_t check = SGS_StationCheck::StationCheck_Template(
        object, UserQuiz_GetDepartures(), u"quizSeat", u"quizSeat", "SGS_UserQuiz::UserQuiz_CheckSeat()");
    // Only an allowed seat is examined further; the lines below use the item without a null test
    // and depend on this return.
    if (check != CHECK_ALLOWED) return check;
    SGS_StationMeta meta;
    // Meta that can't be read here leaves the seat allowed, while readable meta without the
    // section gives CHECK_NO_DATA.
    if (meta.StationMeta_Read(object->VisualItem_GetMeta()) != SGS_StationMeta::READ_OK) return CHECK_ALLOWED;
    if (!meta.StationMeta_GetSection(u"quizSeat")) return CHECK_NO_DATA;
    // Zero or less means that no limit was reached. With a limit reached at 100, a time of 159
    // still gives CHECK_LIMIT and 160 is allowed.
    const float limit = object->VisualItem_GetLimitReachedTime();
    if (limit > 0.0f && time < limit + kLimitSeconds) return CHECK_LIMIT;
    return CHECK_ALLOWED;
}

bool SGS_UserQuiz::UserQuiz_GetMaxAnswers(SGS_VisualItem* object, int32_t& answers, int32_t& vipAnswers)
{
    return SGS_StationMeta::StationMeta_ReadPair(object, u"quizSeat", u"quizSeat",
                                                 "SGS_UserQuiz::UserQuiz_GetMaxAnswers()", u"maxAnswers",
                                                 answers, u"maxAnswersVip", vipAnswers);
}

// ---- quiz state ----

bool SGS_UserQuiz::UserQuiz_IsQuizRunning()
{
    // The show is looked up on first use and again whenever the reference is empty, so a show that
    // joins the scene later is still found.
    if (!m_QuizShow.Get())
        if (SGS_Scene* scene = Behavior_GetScene())
            m_QuizShow.Reference_Assign(scene->FindMember<SGS_QuizShow>(MOS_StringTemp(u"0")));
    SGS_QuizShow* show = m_QuizShow.Get();
    return show && show->QuizShow_GetState() == 1;
}

void SGS_UserQuiz::UserQuiz_SetThinkingFlag()
{
    SGS_Scene* scene = Behavior_GetScene();
    if (!scene) return;
    const uint32_t flags = scene->Scene_GetFlags();
    // Only the thinking bit changes; the other scene flags are written back as read.
    scene->Scene_SetFlags(m_QuizPhase == PHASE_THINKING ? flags | kQuizThinkingFlag
                                                        : flags & ~kQuizThinkingFlag);
}

// Works out the next phase from the old one and the show, then lets an answer entry override it. A
// usual round: the question opens and the phase goes from 1 to 2, an answer poke makes it 3, it
// stays 3 while the quiz runs, and the first call after that returns it to 1.
void SGS_UserQuiz::UserQuiz_SetQuizAnimation(int32_t entry)
{
    const bool running = UserQuiz_IsQuizRunning();
    const int32_t old = m_QuizPhase;
    int32_t phase = PHASE_NO_QUESTION;
    if (old == PHASE_IDLE || old == PHASE_NO_QUESTION)
    {
        // Going from idle or no question to a running quiz means a new question, so the answer
        // flags of the previous one are removed.
        if (running)
        {
            phase = PHASE_THINKING;
            m_AnswerFlags &= ~kQuizAnswerBits;
        }
    }
    else if (running)
    {
        // Thinking and answered both last as long as the quiz runs; otherwise the phase falls back
        // to PHASE_NO_QUESTION.
        phase = old;
    }
    if (entry >= QUIZ_ANSWER_GIVE && entry <= QUIZ_ANSWER_TOGETHER)
    {
        // A plain correct answer doesn't replace a better one. After entry 11 the flags hold
        // 0x800, which is part of kQuizBetterAnswers, so a following entry 8 plays nothing, though
        // the phase still becomes answered.
        if ((entry == QUIZ_ANSWER_CORRECT || entry == QUIZ_ANSWER_CORRECT_OTHER) &&
            (m_AnswerFlags & kQuizBetterAnswers))
            entry = QUIZ_NONE;
        else
            m_AnswerFlags |= 1u << entry;
        phase = PHASE_ANSWERED;
    }
    if (entry != QUIZ_NONE)
    {
        // Entry and phase are set before sending because UserSlot_AddSeatAnimations reads both
        // while the message is built.
        m_QuizAnimation = entry;
        m_QuizPhase = phase;
        UserSlot_SendSeatMessage();
    }
    else
    {
        // Only entering or leaving the thinking phase changes the resting animation. Other calls
        // without an entry send nothing, which keeps the tick each second from restarting the
        // animation.
        const bool changed = (old != PHASE_THINKING && phase == PHASE_THINKING) ||
                             (old == PHASE_THINKING && phase != PHASE_THINKING);
        m_QuizAnimation = QUIZ_NONE;
        m_QuizPhase = phase;
        if (changed) UserSlot_SendSeatMessage();
    }
    // Sending can return before the entry is used, for instance without a lock; clearing it here
    // keeps it out of a later message.
    m_QuizAnimation = QUIZ_NONE;
    UserQuiz_SetThinkingFlag();
}

void SGS_UserQuiz::UserQuiz_OnPoke(int32_t pokeId)
{
    Text name;
    if (!UserSlot_GetOwnPoke(pokeId, "poke-quiz", name)) return;
    for (const QuizPokeRule& rule : kQuizPokeRules)
    {
        if (!name.StringMemory_ContainsCharsNoCase(rule.text, 0)) continue;
        if (rule.entry != QUIZ_ANSWER_SOLE && rule.entry != QUIZ_ANSWER_TOGETHER)
        {
            UserQuiz_SetQuizAnimation(rule.entry);
            return;
        }
        // The poke can arrive before the tick has noticed the new question, so the old answer
        // flags are cleared here, before the new one is set.
        if (UserQuiz_IsQuizRunning() && (m_QuizPhase == PHASE_IDLE || m_QuizPhase == PHASE_NO_QUESTION))
            m_AnswerFlags &= ~kQuizAnswerBits;
        m_AnswerFlags |= 1u << rule.entry;
        m_QuizAnimation = rule.entry;
        m_QuizPhase = PHASE_ANSWERED;
        UserSlot_SendSeatMessage();
        m_QuizAnimation = QUIZ_NONE;
        UserQuiz_SetThinkingFlag();
        return;
    }
}

void SGS_UserQuiz::OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    UserQuiz_OnPoke(record.Arg<0>());
}

// QUIZ_NONE plays no answer but lets the phase follow the quiz show, so a question's start or end
// is noticed within about a second.
void SGS_UserQuiz::OnSecondImplementation(const EVS_RecordT<>&)
{
    UserQuiz_SetQuizAnimation(QUIZ_NONE);
}

int32_t SGS_UserQuiz::UserSlot_AddSeatAnimations(const SeatInfo&, Message& message)
{
    SGS_User* user = Behavior_GetUser();
    const AnimationLock* table = UserQuiz_GetAnimationTable(user ? user->User_GetGender() : -1);
    const uint32_t draw = MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next();
    // The rest animation is drawn anew for each message. A draw of 7 gives 7 % 3 = 1, which is
    // entry 1 while waiting and entry 4 while thinking.
    const Animation& rest = table[draw % 3 + (m_QuizPhase == PHASE_THINKING ? 3 : 0)].m_Animation;
    // A requested animation comes from this behaviour's own copy, not from entry 13 of the shared
    // table.
    const Animation* play =
        m_QuizAnimation == QUIZ_NONE ? nullptr
        : m_QuizAnimation == QUIZ_REQUESTED
            ? &m_RequestedAnimation
            : &table[size_t(std::clamp(m_QuizAnimation, 0, QUIZ_TABLE_SIZE - 1))].m_Animation;
    StationSeat_SetAnimations(message, rest, play);
    m_QuizAnimation = QUIZ_NONE;
    return 0;
}

// ---- taking the seat and holding it ----

int32_t SGS_UserQuiz::UserQuiz_SitDown(SGS_Visual* seat, const MAT_Vector3& point)
{
    return StationSeat_SitDown(seat, point);
}

void SGS_UserQuiz::UserSlot_OnLockChanged(int32_t locked)
{
    if (!locked)
    {
        SGS_UserSlot::UserSlot_OnLockChanged(0);
        return;
    }
    // The base class calls this before it sends the first seat message, so that message starts
    // from the idle phase with no answer left over.
    m_QuizAnimation = QUIZ_NONE;
    m_AnswerFlags &= ~kQuizAllBits;
    m_QuizPhase = PHASE_IDLE;
    StationSeat_ConnectHandlers();
}

void SGS_UserQuiz::UserQuiz_Depart(int32_t record)
{
    // The answer flags go even when StationSeat_Depart returns false and the scene flag below is
    // left alone.
    m_AnswerFlags &= ~kQuizAllBits;
    if (!StationSeat_Depart(record)) return;
    // Leaving clears the thinking flag whether or not the station was already in the list.
    if (SGS_Scene* scene = Behavior_GetScene())
        scene->Scene_SetFlags(scene->Scene_GetFlags() & ~kQuizThinkingFlag);
}

void SGS_UserQuiz::Behavior_Start()
{
    UserQuiz_Depart(0);
    SGS_UserSlot::Behavior_Start();
}

void SGS_UserQuiz::Behavior_Stop()
{
    // Departing comes before the base class stops, because that clears the seat reference, number
    // and key. Avatars of other users record no departure.
    if (Behavior_IsOwnAvatar()) UserQuiz_Depart(1);
    SGS_UserSlot::Behavior_Stop();
}

// ---- animation requests ----

int32_t SGS_UserQuiz::Behavior_CheckAnimation(const Animation& animation)
{
    return UserSlot_CheckStationAnimation(animation, Animation::MATCH_QUIZ, UserSlot_IsLocked());
}

int32_t SGS_UserQuiz::Behavior_PlayAnimation(const Animation& animation, int32_t, int32_t)
{
    SGS_User* user = Behavior_GetUser();
    bool named = false;
    const int32_t taken = StationSeat_TakeRequest(
        animation, UserQuiz_GetAnimationTable(user ? user->User_GetGender() : -1)[QUIZ_REQUESTED], named);
    // A named request is played through entry 13; any other accepted request only brings the phase
    // up to date.
    if (taken == 0) UserQuiz_SetQuizAnimation(named ? QUIZ_REQUESTED : QUIZ_NONE);
    return taken;
}
