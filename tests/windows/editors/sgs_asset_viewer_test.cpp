// The asset viewer panel on its layout from data.big in a scene of the media world: buttons,
// choices, keys and drops turned into the panel's events, the setters that show the applet's
// state, and hostile drops.
#include "windows/media_window_world.h"

#include "support/log_capture.h"

#include "platform/os_windows.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/editors/assetviewer/sgs_asset_viewer.h"

#include <string>
#include <vector>

namespace asset_viewer_test
{
using Text = MOS_StringT<24, 1>;
using Panel = SGS_AssetViewer;

// Puts the panel class's log switch in place for the whole test run. The drop test reads one of
// that class's log lines, so it depends on this environment having run.
class AssetViewerLogSwitches : public ::testing::Environment
{
public:
    // Runs while the global below is being initialised, so the switch is on the list before
    // googletest calls SetUp on any environment.
    AssetViewerLogSwitches() { TestLogSwitches::Add({"-SGS_AssetViewer"}); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // Reads the switch after the install; in the other order the class would look before the
        // switches were in place.
        SGS_AssetViewer::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// Googletest takes ownership of the environment and deletes it, so nothing here may. The pointer
// exists for the side effect of its initialiser.
[[maybe_unused]] ::testing::Environment* const g_AssetViewerLogSwitches =
    ::testing::AddGlobalTestEnvironment(new AssetViewerLogSwitches);

std::string N(const Text& t)
{
    // Passes the stored length along with the pointer, so the conversion does not rely on a
    // terminating null.
    return Narrow(std::u16string_view(t.StringMemory_GetText(), size_t(t.StringMemory_GetLength())));
}

// The clipboard that the panel writes, kept here.
class ClipboardOs : public OS_Windows
{
public:
    int OS_SetClipboardText(MOS_StringTemp text) override
    {
        // Makes its own copy, so a test can compare the text long after the caller's string is
        // gone.
        clipboard = Narrow(std::u16string_view(text.m_Text, size_t(text.m_Length)));
        return 1;
    }
    std::string clipboard;
};

// Every event of the panel, recorded as "Name(arg)".
class Recorder : public RTTI_Node
{
public:
    // Call this once per recorder: the handler index starts at 0 on each call, so a second call
    // would use the same handlers again. The lambdas and the three direct connections share that
    // index. Together they take 15 of the 16 handlers, so there is room for one more event before
    // the array has to grow.
    void Connect(Panel* p)
    {
        int i = 0;
        auto on0 = [&](EVS_EventT<>& e, void (Recorder::*f)(const EVS_RecordT<>&)) { EVS_Connect(e, p, this, h[i++], f); };
        auto on1 = [&](EVS_EventT<int32_t>& e, void (Recorder::*f)(const EVS_RecordT<int32_t>&)) {
            EVS_Connect(e, p, this, h[i++], f);
        };
        on0(p->NextButtonPressed, &Recorder::Next);
        on0(p->PrevButtonPressed, &Recorder::Prev);
        on0(p->SnapshotButtonPressed, &Recorder::Snapshot);
        on0(p->WindowClosed, &Recorder::Closed);
        on0(p->CopyMats, &Recorder::Copy);
        on1(p->OnTopToggled, &Recorder::OnTop);
        on1(p->GridToggled, &Recorder::Grid);
        on1(p->SidesToggled, &Recorder::Sides);
        on1(p->SolidToggled, &Recorder::Solid);
        on1(p->MipMapSelected, &Recorder::MipMap);
        on1(p->StepSizeSet, &Recorder::Step);
        on1(p->ModelSelected, &Recorder::Model);
        EVS_Connect(p->ButtonClicked, p, this, h[i++], &Recorder::Button);
        EVS_Connect(p->MaterialSelected, p, this, h[i++], &Recorder::Material);
        EVS_Connect(p->FileOrDirectoryDropped, p, this, h[i++], &Recorder::Dropped);
    }
    void Next(const EVS_RecordT<>&) { lines.push_back("Next"); }
    void Prev(const EVS_RecordT<>&) { lines.push_back("Prev"); }
    void Snapshot(const EVS_RecordT<>&) { lines.push_back("Snapshot"); }
    void Closed(const EVS_RecordT<>& r)
    {
        // Reads the panel's visibility while the event is being delivered, which is how the close
        // test can tell that hiding comes first. The cast holds because Connect attaches this
        // handler to a Panel.
        auto* panel = static_cast<Panel*>(r.m_Event->Event_GetSender());
        lines.push_back(std::string("Closed") + (panel->Menu_IsHidden() ? "(hidden)" : "(shown)"));
    }
    void Copy(const EVS_RecordT<>&) { lines.push_back("CopyMats"); }
    void OnTop(const EVS_RecordT<int32_t>& r) { Add("OnTop", r.Arg<0>()); }
    void Grid(const EVS_RecordT<int32_t>& r) { Add("Grid", r.Arg<0>()); }
    void Sides(const EVS_RecordT<int32_t>& r) { Add("Sides", r.Arg<0>()); }
    void Solid(const EVS_RecordT<int32_t>& r) { Add("Solid", r.Arg<0>()); }
    void MipMap(const EVS_RecordT<int32_t>& r) { Add("MipMap", r.Arg<0>()); }
    void Step(const EVS_RecordT<int32_t>& r) { Add("StepSize", r.Arg<0>()); }
    void Model(const EVS_RecordT<int32_t>& r) { Add("Model", r.Arg<0>()); }
    void Button(const EVS_RecordT<Text>& r) { lines.push_back("Button(" + N(r.Arg<0>()) + ")"); }
    void Material(const EVS_RecordT<Text>& r) { lines.push_back("Material(" + N(r.Arg<0>()) + ")"); }
    void Dropped(const EVS_RecordT<MOS_FileName>& r)
    {
        lines.push_back("Dropped(" + N(r.Arg<0>().FileName_GetFullName()) + ")");
    }
    void Add(const char* name, int32_t v) { lines.push_back(std::string(name) + "(" + std::to_string(v) + ")"); }
    // Hands over the lines and leaves the list empty, so each check sees just the events since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
    EVS_HandlerTemplate<Recorder> h[16];
};

class AssetViewerTest : public MediaWindowWorld
{
protected:
    AssetViewerTest() : MediaWindowWorld(false) {}
    void SetUp() override
    {
        MediaWindowWorld::SetUp();
        m_Os = std::make_unique<ClipboardOs>();
        m_Panel = m_Scene->CreateMember<Panel>(MOS_StringTemp(u"0"), nullptr, 1);
        ASSERT_NE(m_Panel, nullptr);
        // The start must come before any lookup, because Find goes through the window, which is
        // checked on the next line. The recorder is connected last, so whatever the panel raises
        // while starting is not recorded.
        m_Panel->AssetViewer_Start();
        ASSERT_NE(m_Panel->Menu_GetWindow(), nullptr);
        m_Events.Connect(m_Panel);
    }
    USI_Node* Find(const char16_t* name)
    {
        return m_Panel->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
    }
    USI_Node_Choice* Choice(const char16_t* name) { return USI_Node_Choice::DynamicCast(Find(name)); }
    std::string TextOf(const char16_t* name)
    {
        USI_Node_Text* text = USI_Node_Text::DynamicCast(Find(name));
        return text ? N(text->Text) : "<none>";
    }
    // The button's click as the toolkit fires it.
    void Click(const char16_t* name)
    {
        auto* button = USI_Node_Button::DynamicCast(Find(name));
        // A failed assertion here leaves this helper and not the calling test, which goes on and
        // then fails on its missing event.
        ASSERT_NE(button, nullptr);
        // Sends the action stored in the layout, so these tests also cover the action strings of
        // the layout: "MinusXButton" has to lead to "X-".
        button->ButtonClicked.Event_Fire(button->Action);
    }
    // The choice's ChoiceToggled with its action and the index.
    void Toggle(const char16_t* name, int32_t index)
    {
        USI_Node_Choice* choice = Choice(name);
        ASSERT_NE(choice, nullptr);
        // Fires the event without moving the choice itself. An index read from the choice
        // afterwards was therefore set by the panel, and a test that needs the choice's own state
        // must set it first.
        choice->ChoiceToggled.Event_Fire(choice->Action, index);
    }
    int32_t Key(int32_t type, uint16_t code)
    {
        USI_InputEvent e;
        e.type = type;
        e.keyCode = code;
        // Returns the panel's answer: 0 when it has taken the event, 1 when it leaves the event to
        // others.
        return m_Panel->ProcessInputEvent(e);
    }
    std::string Clipboard() const { return m_Os->clipboard; }
    void Drop(const std::vector<std::u16string>& names, SGS_Member* under)
    {
        // The panel decides by the member in the hit channel whether a drop concerns it. A null
        // member releases the channel, which stands for a drop over nothing.
        if (under)
            m_Scene->Scene_SetInputFocus(SGS_Member::CH_HIT, under);
        else
            m_Scene->Scene_ReleaseInputChannel(SGS_Member::CH_HIT);
        CON_Array1D<MOS_FileName> files;
        for (const std::u16string& n : names)
        {
            MOS_FileName f;
            f.FileName_Set(MOS_StringTemp(n.c_str(), int32_t(n.size())));
            files.Array_Append(f);
        }
        // Checks the precondition for both branches. If the channel held something else, a test
        // that expects silence could pass for the wrong reason.
        ASSERT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_HIT), under);
        // The array is local, so its address is good just for the duration of the call. The tests
        // read the recorded result directly afterwards.
        m_Scene->DroppedFile.Event_Fire(&files);
    }

    std::unique_ptr<ClipboardOs> m_Os;
    Panel* m_Panel = nullptr;
    Recorder m_Events;
};

TEST_F(AssetViewerTest, ButtonsRaiseTheirEventsAndNextCopiesTheFileBaseName)
{
    // Folder and extension are both dropped for the clipboard: this path has to give "chair_oak".
    m_Panel->AssetViewer_SetFileName(Text(u"/assets/models/chair_oak.mesh"));
    // The movement buttons share one event and differ by its text argument, while the other four
    // each have an event of their own.
    const struct
    {
        const char16_t* button;
        std::vector<std::string> events;
    } cases[] = {
        {u"MinusXButton", {"Button(X-)"}}, {u"PlusRotButton", {"Button(Rot+)"}},
        {u"SnapshotButton", {"Snapshot"}}, {u"MaterialCopyButton", {"CopyMats"}},
        {u"NextButton", {"Next"}},         {u"PrevButton", {"Prev"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.button));
        Click(c.button);
        EXPECT_EQ(m_Events.Take(), c.events);
    }
    EXPECT_EQ(Clipboard(), "chair_oak");
    EXPECT_EQ(N(m_Panel->AssetViewer_GetFileBaseName()), "chair_oak");

    // An unknown action and a wrong case are ignored.
    auto* next = USI_Node_Button::DynamicCast(Find(u"NextButton"));
    next->ButtonClicked.Event_Fire(Text(u"next"));
    next->ButtonClicked.Event_Fire(Text(u"Launch"));
    EXPECT_TRUE(m_Events.Take().empty());

    // Close hides at once, before the event.
    Click(u"CloseButton");
    EXPECT_EQ(m_Events.Take(), std::vector<std::string>{"Closed(hidden)"});
}

TEST_F(AssetViewerTest, ChoicesRaiseTheirEventsAndKeepTheirStates)
{
    Toggle(u"OnTopChoice", 1);
    Toggle(u"GridChoice", 0);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"OnTop(1)", "Grid(0)"}));

    // Two-state choices keep the index modulo 2.
    Toggle(u"SidesChoice", 3);
    EXPECT_EQ(Choice(u"SidesChoice")->GetChoiceIndex(), 1);
    Toggle(u"SidesChoice", 2);
    EXPECT_EQ(Choice(u"SidesChoice")->GetChoiceIndex(), 0);
    Toggle(u"SolidChoice", 1);
    // The events carry the reduced index as well: 3 arrives as 1, and 2 arrives as 0.
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"Sides(1)", "Sides(0)", "Solid(1)"}));

    // The largest step is 25, and the panel's own state changes are not reported again.
    Toggle(u"StepSize100Choice", 1);
    // The choice is named after 100 but sets 25, so the expected value cannot be taken from the
    // node's name. The three step choices exclude each other: picking one puts the others back to
    // 0.
    EXPECT_EQ(m_Panel->AssetViewer_GetStepSize(), 25);
    EXPECT_EQ(Choice(u"StepSize100Choice")->GetChoiceIndex(), 1);
    EXPECT_EQ(Choice(u"StepSize1Choice")->GetChoiceIndex(), 0);
    Toggle(u"StepSize1Choice", 1);
    EXPECT_EQ(m_Panel->AssetViewer_GetStepSize(), 1);
    Toggle(u"StepSize10Choice", 1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"StepSize(25)", "StepSize(1)", "StepSize(10)"}));
    // The choices stay connected after the change.
    Choice(u"StepSize1Choice")->StepChoice();
    EXPECT_EQ(m_Events.Take(), std::vector<std::string>{"StepSize(1)"});

    // The model choice's own state decides; a state outside 0 to 2 raises nothing.
    USI_Node_Choice* model = Choice(u"ModelChoice");
    for (int32_t k : {0, 1, 2})
    {
        model->SetChoiceIndex(k);
        Toggle(u"ModelChoice", k);
    }
    model->SetChoiceIndex(7);
    Toggle(u"ModelChoice", 7);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"Model(0)", "Model(1)", "Model(2)"}));
    model->SetChoiceIndex(1);
    // From state 1 one step leads to state 2, and the event reports the state after the step.
    model->StepChoice();
    EXPECT_EQ(m_Events.Take(), std::vector<std::string>{"Model(2)"});

    // The slider.
    USI_Node_Slider::DynamicCast(Find(u"MipMapSlider"))->SliderValueChanged.Event_Fire(Text(u"MipMap"), 4);
    EXPECT_EQ(m_Events.Take(), std::vector<std::string>{"MipMap(4)"});
}

TEST_F(AssetViewerTest, KeysRaiseTheirEventsAndEveryCharacterIsSwallowed)
{
    using E = USI_InputEvent;
    // The letters f and d and the space raise Next, Prev and Snapshot. The x has no event but is
    // taken all the same, while a key-down of F is left alone and raises nothing.
    EXPECT_EQ(Key(E::CHARACTER, u'f'), 0);
    EXPECT_EQ(Key(E::CHARACTER, u'd'), 0);
    EXPECT_EQ(Key(E::CHARACTER, u' '), 0);
    EXPECT_EQ(Key(E::CHARACTER, u'x'), 0);
    EXPECT_EQ(Key(E::POINTER_MOVED, 0), 1);
    EXPECT_EQ(Key(E::KEY_DOWN, u'F'), 1);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"Next", "Prev", "Snapshot"}));
}

TEST_F(AssetViewerTest, DropsOverThePanelOnly)
{
    // Has to exist before the drops, since it is searched later for the line about too many items.
    LogCapture log;
    Drop({u"/data/models"}, m_Panel);
    Drop({u"/data/models\\"}, m_Panel);
    Drop({u"/data/chair.mesh"}, m_Panel);
    std::vector<std::string> got = m_Events.Take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[0].find("/data/models"), std::string::npos);
    // Which separator is added stays open here; the next check only requires that both spellings
    // of the folder give the same result.
    EXPECT_NE(got[0], "Dropped(/data/models)") << "a folder gets a trailing separator";
    EXPECT_EQ(got[0], got[1]) << "an existing separator is not doubled";
    EXPECT_EQ(got[2], "Dropped(/data/chair.mesh)");

    Drop({u"/a.mesh", u"/b.mesh"}, m_Panel);
    // Two files refuse the drop as a whole: neither the first nor the second is reported.
    EXPECT_TRUE(m_Events.Take().empty());
    EXPECT_TRUE(log.Has("SGS_AssetViewer::OnDroppedFileImplementation() - too many items dropped"));

    // Over another member, or over nothing: left alone.
    auto* other = m_Scene->CreateMember<Panel>(MOS_StringTemp(u"other"), nullptr, 1);
    ASSERT_NE(other, nullptr);
    other->AssetViewer_Start();
    Drop({u"/data/chair.mesh"}, other);
    Drop({u"/data/chair.mesh"}, nullptr);
    EXPECT_TRUE(m_Events.Take().empty());

    // A long name full of control characters is handed on whole, without a fault.
    std::u16string hostile(32768, u'\x01');
    for (size_t i = 0; i < hostile.size(); i += 7) hostile[i] = u'\n';
    Drop({hostile + u".mesh"}, m_Panel);
    EXPECT_EQ(m_Events.Take().size(), 1u);
}

TEST_F(AssetViewerTest, SettersShowTheAppletsState)
{
    m_Panel->AssetViewer_SetFileIndex(3, 12);
    EXPECT_EQ(TextOf(u"FileIndexText"), "3/12");
    m_Panel->AssetViewer_SetLoadingTime(1.2345f);
    // The float nearest to 1.2345 lies slightly above it, so three decimals round up to 1.235. A
    // time of zero clears the text and does not show "0.000s".
    EXPECT_EQ(TextOf(u"LoadingTimeText"), "1.235s");
    m_Panel->AssetViewer_SetLoadingTime(0.0f);
    EXPECT_EQ(TextOf(u"LoadingTimeText"), "");

    // The material list: the "Default" entry, then one "Template" clone per name.
    m_Panel->AssetViewer_SetMaterialList({Text(u"wood"), Text(u"metal")});
    // Two names and the default entry make three. The default entry sits at index 0 and is
    // reported as "All", so each given name moves up by one: "metal", second in the list, is entry
    // 2. Indexes outside 0 to 2 give an empty name.
    EXPECT_EQ(m_Panel->AssetViewer_GetMaterialCount(), 3);
    EXPECT_EQ(N(m_Panel->AssetViewer_GetMaterialName(0)), "All");
    EXPECT_EQ(N(m_Panel->AssetViewer_GetMaterialName(2)), "metal");
    EXPECT_EQ(N(m_Panel->AssetViewer_GetMaterialName(3)), "");
    EXPECT_EQ(N(m_Panel->AssetViewer_GetMaterialName(-1)), "");
    m_Panel->AssetViewer_SetMaterialList({Text(u"glass")});
    EXPECT_EQ(m_Panel->AssetViewer_GetMaterialCount(), 2) << "a new list replaces the old one";

    // Selection inside the list, and the selected entry's name raised by the choice.
    m_Panel->AssetViewer_SelectMaterialEntry(1);
    // With one name the valid entries are 0 and 1, so 5 is refused and the selection stays at 1.
    m_Panel->AssetViewer_SelectMaterialEntry(5);
    EXPECT_EQ(Choice(u"MaterialChoice")->GetChoiceIndex(), 1);
    Toggle(u"MaterialChoice", 1);
    EXPECT_EQ(m_Events.Take(), std::vector<std::string>{"Material(glass)"});

    // Flags set 0 or 1; state choices take the state modulo their count.
    m_Panel->AssetViewer_SetGrid(5);
    EXPECT_EQ(Choice(u"GridChoice")->GetChoiceIndex(), 1);
    m_Panel->AssetViewer_SetSides(3);
    EXPECT_EQ(Choice(u"SidesChoice")->GetChoiceIndex(), 1);
    m_Panel->AssetViewer_SetStepSize(100);
    // 100 is none of the steps 1, 10 and 25 that the choices set; the panel ends on 10, with the
    // matching choice switched on.
    EXPECT_EQ(m_Panel->AssetViewer_GetStepSize(), 10);
    EXPECT_EQ(Choice(u"StepSize10Choice")->GetChoiceIndex(), 1);
    EXPECT_TRUE(m_Events.Take().empty()) << "setters raise nothing";

    // The three constant member answers.
    EXPECT_EQ(m_Panel->Member_IsFocusable(), 1);
    EXPECT_EQ(m_Panel->Member_IsMarked(), 0);
    EXPECT_EQ(m_Panel->Member_GetDropKinds(MAT_Vector2{0.0f, 0.0f}), 4);
}
} // namespace asset_viewer_test
