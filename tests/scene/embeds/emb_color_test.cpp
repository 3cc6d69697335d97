// The colour glow on item visuals of a stepped room scene: counted and endless pulses, the hover
// pulse of clickable items, the lift while picked, and the items that never glow.
#include "scene/avatar/visual_world.h"

#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"

#include <limits>

namespace
{
using ColorText = MOS_StringT<24, 1>;

ColorText ColorW(const std::string& s)
{
    // ASCII texts only.
    const std::u16string wide(s.begin(), s.end());
    return ColorText(MOS_StringTemp(wide.c_str(), int32_t(wide.size())));
}
} // namespace

class EmbColor : public VisualWorld
{
protected:
    void SetUp() override
    {
        VisualWorld::SetUp();
        if (HasFatalFailure()) return;
        ServePlain("lamp");
    }

    SGS_Visual* Item(const std::string& name, const std::string& meta = "")
    {
        const ColorText n = ColorW(name);
        SGD_Visual* data = MakeItem(n.StringMemory_GetText(), u"anim", u"lamp", 7);
        // The item kinds are those its template declares.
        static_cast<SGD_Object*>(data->Node_GetParent())->Object_SetTemplateMetaText(ColorW(meta));
        SGS_Visual* v = MakeVisual(n.StringMemory_GetText());
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
        EXPECT_TRUE(LoadFor(v));
        m_Time = float(m_Beat) / 30.0f;
        return v;
    }
    static EMB_Color* Color(SGS_Visual* v, int32_t create = 0)
    {
        EMB_Embed* e = EMB_CreateEmbed(v->Visual_GetEmbeds(create), MOS_StringTemp(u"EMB_Color"), create);
        return RTTI_IsKindOf(e, EMB_Color::GetStaticClass()) ? static_cast<EMB_Color*>(e) : nullptr;
    }
    // Moves scene time on by the seconds in one step (a simulation tick at its end).
    void Step(float seconds)
    {
        m_Time += seconds;
        ++m_Beat;
        m_Scene->Scene_Step(0, m_Beat, 30, m_Time);
        m_Scene->Scene_Step(1, m_Beat, 30, m_Time);
    }
    static void ExpectGlow(SGS_Visual* v, float value, const char* where)
    {
        const PIG_Color::RGBA_F32& c = v->Member_GetColor(1);
        EXPECT_NEAR(c.r, value, 2e-3f) << where;
        EXPECT_NEAR(c.g, value, 2e-3f) << where;
        EXPECT_NEAR(c.b, value, 2e-3f) << where;
        EXPECT_EQ(c.a, 0.0f) << where;
    }

    float m_Time = 0.0f;
};

TEST_F(EmbColor, ACountedPulseFlashesFiveTimesAndTheIdleEmbedGoes)
{
    SGS_Visual* lamp = Item("lamp");
    EMB_Color* color = Color(lamp, 1);
    ASSERT_NE(color, nullptr);
    color->Color_Pulse(5, 1.0f, 0.33f);
    EXPECT_EQ(color->Color_IsPulsing(), 1);
    // The peaks at the middle of each period, dark between them.
    struct Sample
    {
        float at, glow;
    };
    float now = 0.0f;
    for (const Sample& s : {Sample{0.165f, 1.0f}, Sample{0.33f, 0.0f}, Sample{0.495f, 1.0f},
                            Sample{0.66f, 0.0f}, Sample{1.485f, 1.0f}})
    {
        Step(s.at - now);
        now = s.at;
        ExpectGlow(lamp, s.glow, std::to_string(s.at).c_str());
    }
    ASSERT_EQ(Color(lamp), color);
    // Past 1.65 s the colour rests and the embed is deleted.
    Step(1.7f - now);
    ExpectGlow(lamp, 0.0f, "1.7");
    Step(1.0f / 30.0f);
    EXPECT_EQ(Color(lamp), nullptr);
}

TEST_F(EmbColor, BadPulseArgumentsOnlyStopTheRunningPulse)
{
    SGS_Visual* lamp = Item("lamp");
    EMB_Color* color = Color(lamp, 1);
    ASSERT_NE(color, nullptr);
    struct Case
    {
        int32_t count;
        float amplitude, period;
    };
    for (const Case& c :
         {Case{0, 1.0f, 0.5f}, Case{3, 0.0f, 0.5f}, Case{3, 1.0f, 0.0f}, Case{3, -1.0f, 0.5f}})
    {
        color->Color_PulseEndless(1, 0.8f, 0.5f);
        ASSERT_EQ(color->Color_IsPulsing(), 1);
        color->Color_Pulse(c.count, c.amplitude, c.period);
        EXPECT_EQ(color->Color_IsPulsing(), 0) << c.count << " " << c.amplitude << " " << c.period;
    }
    color->Color_PulseEndless(1, 0.8f, 0.5f);
    color->Color_PulseEndless(0, 0.8f, 0.5f);
    EXPECT_EQ(color->Color_IsPulsing(), 0);
}

TEST_F(EmbColor, AnEndlessPulseFlashesEveryHalfSecondUntilStopped)
{
    SGS_Visual* lamp = Item("lamp");
    EMB_Color* color = Color(lamp, 1);
    ASSERT_NE(color, nullptr);
    color->Color_PulseEndless(1, 0.8f, 0.5f);
    float now = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        Step(0.25f);
        now += 0.25f;
        ExpectGlow(lamp, (i % 2) ? 0.0f : 0.8f, std::to_string(now).c_str());
    }
    ASSERT_EQ(Color(lamp), color);
    color->Color_PulseEndless(0, 0.8f, 0.5f);
    Step(0.25f);
    ExpectGlow(lamp, 0.0f, "stopped");
    EXPECT_EQ(Color(lamp), nullptr);
}

TEST_F(EmbColor, AClickableItemPulsesWhileTouchedAndAPickedOneIsLifted)
{
    SGS_Visual* door = Item("door", R"({"door":{"id":5}})");
    ASSERT_EQ(door->Visual_IsInteractive(), 1);
    // The touch's hook makes the embed; its first tick starts the pulse (0.4 every half second).
    door->Member_EnterState(SGS_Member::CH_TOUCHED);
    ASSERT_NE(Color(door), nullptr);
    Step(0.125f);
    ExpectGlow(door, 0.0f, "entered");
    door->Member_EnterState(SGS_Member::CH_TOUCHED);
    Step(0.25f);
    ExpectGlow(door, 0.4f, "touched 0.25");
    door->Member_EnterState(SGS_Member::CH_TOUCHED);
    Step(0.25f);
    ExpectGlow(door, 0.0f, "touched 0.5");
    // The touch leaves: the pulse stops and the idle embed goes.
    door->Member_LeaveState(SGS_Member::CH_TOUCHED);
    Step(0.125f);
    ExpectGlow(door, 0.0f, "left");
    door->Member_LeaveState(SGS_Member::CH_TOUCHED);
    Step(0.125f);
    EXPECT_EQ(Color(door), nullptr);

    // A lamp offers nothing to click: touched it stays dark, picked with the button up it is lifted.
    SGS_Visual* lamp = Item("lamp");
    ASSERT_EQ(lamp->Visual_IsInteractive(), 0);
    lamp->Member_EnterState(SGS_Member::CH_TOUCHED);
    ASSERT_NE(Color(lamp), nullptr);
    Step(0.25f);
    ExpectGlow(lamp, 0.0f, "touched lamp");
    lamp->Member_EnterState(SGS_Member::CH_TOUCHED);
    lamp->Member_EnterState(SGS_Member::CH_PICKED);
    Step(0.25f);
    ExpectGlow(lamp, 0.1f, "picked lamp");
    lamp->Member_EnterState(SGS_Member::CH_TOUCHED);
    lamp->Member_EnterState(SGS_Member::CH_PICKED);
    Step(0.25f);
    ExpectGlow(lamp, 0.1f, "still picked");
}

TEST_F(EmbColor, BackgroundsOutsideEditModeAndFlaggedMembersNeverGlow)
{
    struct Case
    {
        const char* name;
        const char* meta;
        uint32_t memberFlag;
        bool editMode;
        float glow;
    };
    // A background item (which flags itself 0x800) and any item of that flag stay dark.
    const std::vector<Case> cases = {
        {"plane", R"({"env":{"type":"plane"}})", 0, false, 0.0f},
        {"flagged", "", SGS_Member::MF_BACKGROUND, false, 0.0f},
        {"plain", "", 0, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SGS_Visual* v = Item(c.name, c.meta);
        const uint32_t sceneFlags = m_Scene->Scene_GetFlags();
        m_Scene->Scene_SetFlags(c.editMode ? sceneFlags | SGS_Scene::FLAG_EDIT_MODE
                                           : sceneFlags & ~uint32_t(SGS_Scene::FLAG_EDIT_MODE));
        if (c.memberFlag) v->Member_SetFlags(v->Member_GetFlags() | c.memberFlag);
        EMB_Color* color = Color(v, 1);
        ASSERT_NE(color, nullptr) << c.name;
        color->Color_Pulse(1, 1.0f, 1.0f);
        Step(0.5f);
        ExpectGlow(v, c.glow, c.name);
        EXPECT_EQ(Color(v) != nullptr, c.glow != 0.0f) << c.name;
        m_Scene->Scene_SetFlags(sceneFlags);
    }
}
