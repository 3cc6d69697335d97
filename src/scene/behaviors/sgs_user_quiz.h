// The quiz station: the seat behaviour for items whose template meta has a "quizSeat" section.
// While the user holds the seat the avatar waits, thinks while the room's quiz show has a question
// open and plays an answer animation when the quiz sends the user a result poke. The static checks
// read the station's settings from the item's meta texts. A station the own user left stays
// blocked for that user for 60 seconds. Main thread only.
#pragma once

#include "scene/behaviors/sgs_station.h"

#include <cstdint>

class SGS_QuizShow;
class SGS_VisualItem;

class SGS_UserQuiz : public SGS_StationSeat
{
    RTTI_DECLARE_CLASS(SGS_UserQuiz)

public:
    using StationDeparture = SGS_StationDepartures::Entry;

    // Station check codes (2 and 5 are never given).
    enum CHECK : int32_t
    {
        CHECK_NO_STATION = SGS_StationCheck::NO_STATION,
        CHECK_ALLOWED = SGS_StationCheck::ALLOWED,
        CHECK_LIMIT = SGS_StationCheck::LIMIT,
        CHECK_DEPARTED = SGS_StationCheck::DEPARTED,
        CHECK_NO_DATA = SGS_StationCheck::NO_DATA,
    };
    // Quiz phases.
    enum : int32_t
    {
        PHASE_IDLE = 0,
        PHASE_NO_QUESTION = 1,
        PHASE_THINKING = 2,
        PHASE_ANSWERED = 3,
    };
    // Entries of the animation tables: 0 to 2 waiting, 3 to 5 thinking, 6 to 12 answers, 13 the
    // requested animation; QUIZ_NONE nothing new to play.
    enum : int32_t
    {
        QUIZ_ANSWER_GIVE = 6,
        QUIZ_ANSWER_FASTEST = 7,
        QUIZ_ANSWER_CORRECT = 8,
        QUIZ_ANSWER_CORRECT_OTHER = 9,
        QUIZ_ANSWER_WRONG = 10,
        QUIZ_ANSWER_SOLE = 11,
        QUIZ_ANSWER_TOGETHER = 12,
        QUIZ_REQUESTED = 13,
        QUIZ_NONE = 14,
        QUIZ_TABLE_SIZE = 14,
    };
    static constexpr float kLimitSeconds = 60.0f;
    // The scene flag the room's chat balloons read while the user thinks.
    static constexpr uint32_t kQuizThinkingFlag = 0x100;

    SGS_UserQuiz();
    ~SGS_UserQuiz() override;

    // ---- static checks (the item may be null) ----
    static int32_t UserQuiz_CheckSeat(SGS_VisualItem* object, SGS_Scene* scene, float time);
    static bool UserQuiz_GetMaxAnswers(SGS_VisualItem* object, int32_t& answers, int32_t& vipAnswers);
    static bool UserQuiz_IsDeparted(int32_t stationId);
    static SGS_StationDepartures& UserQuiz_GetDepartures();
    // The table of the gender (1 female, else the other): entries 0 to 13.
    static AnimationLock* UserQuiz_GetAnimationTable(int32_t gender);

    // ---- behaviour ----
    int32_t UserQuiz_SitDown(SGS_Visual* seat, const MAT_Vector3& point);
    bool UserQuiz_IsQuizRunning();
    void UserQuiz_SetQuizAnimation(int32_t entry);
    void UserQuiz_OnPoke(int32_t pokeId);
    void UserQuiz_Depart(int32_t record);

    int32_t Behavior_CheckAnimation(const Animation& animation) override;
    int32_t Behavior_PlayAnimation(const Animation& animation, int32_t local, int32_t flag) override;
    void Behavior_Start() override;
    void Behavior_Stop() override;
    void UserSlot_OnLockChanged(int32_t locked) override;
    int32_t UserSlot_AddSeatAnimations(const SeatInfo& info, Message& message) override;

    uint32_t UserQuiz_GetAnswerFlags() const { return m_AnswerFlags; }
    int32_t UserQuiz_GetPhase() const { return m_QuizPhase; }
    int32_t UserQuiz_GetQuizAnimation() const { return m_QuizAnimation; }

    void OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record) override;
    void OnSecondImplementation(const EVS_RecordT<>& record) override;

private:
    void UserQuiz_SetThinkingFlag();

    uint32_t m_AnswerFlags = 0;
    int32_t m_QuizPhase = PHASE_IDLE;
    RTTI_Reference<SGS_QuizShow> m_QuizShow;
    int32_t m_QuizAnimation = QUIZ_NONE;
};
