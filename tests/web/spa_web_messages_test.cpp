// The web messages of input and camera setup, the scene view, the avatar and items, and the tools,
// sounds and shows; the camera-state interface that takes the web side's reports.
#include "web/spa_arc_interface.h"
#include "web/spa_web_interface.h"

#include "application/src/application_main/sgb_factory.h"
#include "base/mos_unicode.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "platform/os_global_events.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "scene/embeds/emb_pet_handler.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_services.h"
#include "support/log_capture.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "window/aio_browser.h"
#include "window/aio_touch.h"
#include "window/window_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using MsgText = SPA_WebInterface::Text;

// Turns a UTF-8 test literal into the UTF-16 text that the bridge takes. The length is passed
// explicitly, so the conversion does not depend on a terminating NUL; MsgU8 is the way back.
MsgText MsgW(const std::string& s)
{
    MsgText out;
    MOS_StringT_SetFromUTF8(out, s.data(), static_cast<int32_t>(s.size()));
    return out;
}

std::string MsgU8(const MsgText& s)
{
    // Three bytes per UTF-16 unit is the worst case: a single unit needs at most three bytes in
    // UTF-8, and a surrogate pair needs four for its two units. The buffer therefore cannot be too
    // small, and it is cut to the real length afterwards.
    std::string out(static_cast<size_t>(s.StringMemory_GetLength()) * 3, '\0');
    ptrdiff_t n = MOS_UTF16ToUTF8(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()),
                                  out.data());
    // A negative count from the converter becomes an empty string instead of a huge size after the
    // cast to size_t.
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// Event arguments may be typed as the base section, so the document is found by dynamic_cast. A
// null pointer and a section that is not a JSN_Json both print as "null", which keeps a table row
// comparable instead of crashing the test.
std::string MsgJson(const JSN_Section* section)
{
    const auto* document = dynamic_cast<const JSN_Json*>(section);
    return document ? MsgU8(document->Json_WriteToString(1)) : std::string("null");
}

// Writes numbers as "(a,b,c)" with the stream's default of six significant digits, so pi/2 appears
// as 1.5708. Expected strings in the tables must be rounded the same way.
std::string MsgVector(std::initializer_list<float> values)
{
    std::ostringstream out;
    out << "(";
    const char* separator = "";
    // The body is one comma expression: the separator is empty for the first number and becomes a
    // comma after it. Negative zero really occurs, because the camera axis conversion negates one
    // component: an origin column of (0,0,0) turns into (0,-0,0), which would otherwise print as
    // "(0,-0,0)".
    for (float v : values) out << separator << v + 0.0f, separator = ","; // -0 as 0
    out << ")";
    return out.str();
}

// One event argument as the tables write it: texts in single quotes, documents as compact JSON.
template <class T> std::string MsgFormat(const T& value)
{
    // The type picks the branch at compile time, so an event with a new argument type either fits
    // a branch, falls through to std::to_string or fails to compile. A null text pointer prints as
    // null without quotes, which tells it apart from an empty text, printed as ''. A coordinate
    // system is reduced to its origin, so its axes need a check of their own. A matrix counts as
    // identity by address or by equal bytes, and otherwise prints just "matrix".
    if constexpr (std::is_same_v<T, MsgText>)
        return "'" + MsgU8(value) + "'";
    else if constexpr (std::is_same_v<T, const MsgText*>)
        return value ? "'" + MsgU8(*value) + "'" : "null";
    else if constexpr (std::is_same_v<T, const JSN_Json*> || std::is_same_v<T, JSN_Section*>)
        return MsgJson(value);
    else if constexpr (std::is_same_v<T, MAT_Vector2>)
        return MsgVector({value.x, value.y});
    else if constexpr (std::is_same_v<T, MAT_Vector3>)
        return MsgVector({value.x, value.y, value.z});
    else if constexpr (std::is_same_v<T, const MAT_CoordinateSystem*>)
        return MsgVector({value->origin.x, value->origin.y, value->origin.z});
    else if constexpr (std::is_same_v<T, const MAT_Matrix4*>)
        return value == &MAT_Matrix4::GetStaticIdentity() ||
                       std::memcmp(value, &MAT_Matrix4::GetStaticIdentity(), sizeof(MAT_Matrix4)) == 0
                   ? "identity"
                   : "matrix";
    else if constexpr (std::is_same_v<T, const PIG_Color::RGB_F32*>)
        return MsgVector({value->r, value->g, value->b});
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<int64_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
    {
        // A stream gives six significant digits and drops trailing zeros, so 0.25 prints as 0.25
        // and the largest float as 3.40282e+38. std::to_string would print 0.250000 and a long row
        // of digits instead.
        std::ostringstream out;
        out << value;
        return out.str();
    }
    else
        return std::to_string(value);
}

// Records every event it is hooked to as "Name arguments", in order.
class MsgRecorder : public RTTI_Node
{
public:
    // The event's address is the key under which On later finds the name, so one event can carry
    // one name. The handler is held by pointer because its address is given to the connection and
    // has to stay the same while the vector grows.
    template <class... A> void Hook(EVS_EventT<A...>& event, RTTI_Node* sender, const char* name)
    {
        m_Names[&event] = name;
        m_Handlers.push_back(std::make_unique<EVS_HandlerTemplate<MsgRecorder>>());
        EVS_Connect(event, sender, this, *m_Handlers.back(), &MsgRecorder::On<A...>);
    }
    // One template serves events of any signature: the argument types come from the record, and
    // the index sequence made from them drives Append. An event without arguments gives just its
    // name.
    template <class... A> void On(const EVS_RecordT<A...>& record)
    {
        std::string line = m_Names[record.m_Event];
        Append(record, line, std::index_sequence_for<A...>{});
        m_Lines.push_back(line);
    }
    // Joins the recorded lines with " | " and empties the list, so a check sees just what happened
    // since the last call. Two events named A and B give "A | B", and no event gives an empty
    // string.
    std::string Take()
    {
        std::string out;
        for (const std::string& line : m_Lines) out += (out.empty() ? "" : " | ") + line;
        m_Lines.clear();
        return out;
    }
    std::vector<std::string> m_Lines;

private:
    // The fold over the comma operator runs left to right, so the arguments appear in the order of
    // the event's signature, each after one space.
    template <class R, size_t... I> static void Append(const R& record, std::string& line, std::index_sequence<I...>)
    {
        ((line += " " + MsgFormat(record.template Arg<I>())), ...);
    }
    std::map<const EVS_Event*, std::string> m_Names;
    std::vector<std::unique_ptr<EVS_HandlerTemplate<MsgRecorder>>> m_Handlers;
};

// The own avatar's animations as the interface controller reaches them through its applet.
class MsgAnimations : public SGI_AnimationInterface
{
public:
    // Keeps the ids instead of stopping anything, so a test can see both that the call came
    // through and which id it carried.
    void AnimationInterface_StopAnimation(int32_t animationId) override { m_Stopped.push_back(animationId); }
    std::vector<int32_t> m_Stopped;
};
// It is a node, so that the interface controller can hold it as the current applet, and at the
// same time the source from which the animation interface is fetched. The animations are a plain
// member, so the returned pointer is valid as long as the applet lives.
class MsgApplet : public DAB_Node, public SGI_AnimationSource
{
    RTTI_DECLARE_CLASS_INLINE(MsgApplet, "MsgApplet", DAB_Node)

public:
    RTTI_Node* Applet_GetAnimationInterface() override { return &m_Animations; }
    MsgAnimations m_Animations;
};

// The switch is registered in the constructor, which runs during static initialisation, and then
// read again in SetUp, which the test framework calls before the first test. The class is told to
// read its switch explicitly, while the local table that holds the value still exists.
class MsgLogSwitches : public ::testing::Environment
{
public:
    MsgLogSwitches() { TestLogSwitches::Add({"-SPA_ArcInterface"}, "w,e"); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SwitchTable own;
        own.m_Values["-SPA_ArcInterface"] = "w,e";
        SPA_ArcInterface::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// The framework takes ownership of the environment, so nothing here deletes it. The variable
// exists to run the registration before main and is not read afterwards.
[[maybe_unused]] ::testing::Environment* const g_MsgLogSwitches =
    ::testing::AddGlobalTestEnvironment(new MsgLogSwitches);

// One table row: the message name and its text go in, the return value and the joined event lines
// must come out exactly. An empty events string demands that nothing was recorded, so it is a
// check and not a gap.
struct MsgCase
{
    const char* name;
    std::string text;
    int32_t result;
    std::string events;
};

// The bridge with the options, the interface controller, the event hub and the camera state,
// every event recorded.
class MsgBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Options = static_cast<SGD_Options*>(m_Factory.Node_Create(u"sgd_options", u"options", 0));
        // The three size options are made by hand and start at (1,1,1). The size tests rely on
        // that start value, since they compare exactly which changes raise an event.
        for (const char16_t* name : {u"pokesizescale", u"pointersizescaledj", u"pointersizescalequiz"})
        {
            DAB_Node* node = m_Factory.Node_Create(u"dab_vector3", MOS_StringTemp(name), 1);
            node->Value_SetCount(1);
            node->Value_SetFromText(0, MsgText(u"1,1,1"));
            m_Options->Node_ChildAttach(node);
        }
        TST_GetPresenceHost().options = [this] { return m_Options; };
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        // This call is not an event, so it writes its line straight into the recorder. That puts
        // it in sequence with the real events, and a test can demand that the background switches
        // after ArcStateChanged and before ArcFrustum.
        TST_GetBackground().backgroundSetArActive = [this](int32_t active)
        { m_Recorder.m_Lines.push_back("background " + std::to_string(active)); };
        m_Ui.InterfaceController_SetCurrentApplet(&m_Applet);
        m_Bridge = std::make_unique<SPA_WebInterface>();
        m_Arc.ArcInterface_Start(m_Bridge.get());
        HookAll();
    }
    void TearDown() override
    {
        m_Ui.InterfaceController_SetCurrentApplet(nullptr);
        m_Bridge.reset();
        TST_ClearUiStandIns();
        TST_GetPresenceHost().options = nullptr;
        // The factory takes the address of a base-class pointer, and a pointer to an SGD_Options
        // pointer does not convert to that, so the node is passed through a local of the right
        // type. The garbage collection follows while the factory is still alive.
        DAB_Node* options = m_Options;
        m_Factory.Factory_DeleteNode(&options, 0, 1);
        m_Factory.Factory_GarbageCollect();
    }

    void HookAll()
    {
        SPA_WebInterface* b = m_Bridge.get();
        MsgRecorder& r = m_Recorder;
// Stringizing the member keeps the recorded name equal to the event's name in the code, so
// renaming an event also means changing the expected strings. An event that is not listed here
// leaves no trace, and a table row would pass with an empty events string although the event was
// raised.
#define MSG_HOOK(event) r.Hook(b->event, b, #event)
        MSG_HOOK(StateEvent);
        MSG_HOOK(GenericCallback);
        MSG_HOOK(BrowserReady);
        MSG_HOOK(BrowserReload);
        MSG_HOOK(SceneOffset);
        MSG_HOOK(SceneEdit);
        MSG_HOOK(SceneOptions);
        MSG_HOOK(UserFaceElementReceived);
        MSG_HOOK(UserFaceViewReceived);
        MSG_HOOK(UserFaceUpdateValueReceived);
        MSG_HOOK(UserFaceResetReceived);
        MSG_HOOK(UserFaceSubmitReceived);
        MSG_HOOK(UserItemTry2);
        MSG_HOOK(UserItemTryReset);
        MSG_HOOK(UserMarkerSet);
        MSG_HOOK(UserMarkerClr);
        MSG_HOOK(UserAnimTry);
        MSG_HOOK(UserAnimPlay);
        MSG_HOOK(UserAnimEquip);
        MSG_HOOK(InputCameraRotationSetup);
        MSG_HOOK(InputDragSetup);
        MSG_HOOK(InputControlsSetup);
        MSG_HOOK(InputControlsSetupArc);
        MSG_HOOK(InputControlsSetupAutoReset);
        MSG_HOOK(InputSniperSetup);
        MSG_HOOK(InputSniperCancel);
        MSG_HOOK(RenderWebOrientation);
        MSG_HOOK(RenderSelectedUser);
        MSG_HOOK(RenderSuspend);
        MSG_HOOK(RenderResume);
        MSG_HOOK(RenderAvatarTransform);
        MSG_HOOK(ImageEditorSelectMedia);
        MSG_HOOK(ImageEditorSetMedia);
        MSG_HOOK(ImageEditorSetCanvas);
        MSG_HOOK(ImageEditorSetAutoAdjustment);
        MSG_HOOK(ImageEditorSetControls);
        MSG_HOOK(ImageEditorCrop);
        MSG_HOOK(ImageEditorReset);
        MSG_HOOK(ImageEditorFilter);
        MSG_HOOK(DJBattleState);
        MSG_HOOK(DJBattleTicker);
        MSG_HOOK(GrabAvatar);
        MSG_HOOK(QuizShowState);
        MSG_HOOK(ItemDragStarted);
        MSG_HOOK(ItemInstanceMeta);
        MSG_HOOK(ItemInstanceString);
        MSG_HOOK(ItemInstanceInspect);
        MSG_HOOK(ItemInstanceActive);
        MSG_HOOK(AssetHostSet);
        MSG_HOOK(PetPartyRequestAutoAim);
        MSG_HOOK(ShowHideWatermark);
        MSG_HOOK(UgcItemPreviewState);
        MSG_HOOK(UgcItemSetTexture);
        MSG_HOOK(UgcItemBlendTexture);
        MSG_HOOK(UgcItemSubmit);
        MSG_HOOK(AssetTool);
#undef MSG_HOOK
        // These three are raised with the options node as sender, not the bridge, and are recorded
        // under the names of the option nodes. A size message is thereby checked through its
        // effect on the options.
        r.Hook(m_Options->PokeSizeScaleModified, m_Options, "pokesizescale");
        r.Hook(m_Options->PointerSizeScaleModifiedDJ, m_Options, "pointersizescaledj");
        r.Hook(m_Options->PointerSizeScaleModifiedQuiz, m_Options, "pointersizescalequiz");
        // The sound messages leave through the process-wide event hub, so the hub is the sender to
        // connect to.
        OS_GlobalEvents* hub = OS_GlobalEvents::GetInstance();
        r.Hook(hub->RequestSoundWithOffsetAndVolume, hub, "RequestSoundWithOffsetAndVolume");
        r.Hook(hub->StopSound, hub, "StopSound");
        r.Hook(m_Arc.ArcStateChanged, &m_Arc, "ArcStateChanged");
        r.Hook(m_Arc.ArcFrustum, &m_Arc, "ArcFrustum");
        r.Hook(m_Arc.ArcTransformationsChanged, &m_Arc, "ArcTransformationsChanged");
        r.Hook(m_Arc.ArcColorCorrectionChanged, &m_Arc, "ArcColorCorrectionChanged");
    }

    // Looks up the message number by its name, so the tables stay readable and the name table is
    // exercised too. An unknown name fails the test but does not end it: the message is still
    // sent, with -1 as its number.
    int32_t Handle(const std::string& name, const std::string& text)
    {
        const int32_t value = SPA_WebInterface::GetSpaToClientNames()->EnumByString_GetEnumByString(
            MOS_StringTemp(MsgW(name)), -1);
        EXPECT_GE(value, 0) << name;
        return m_Bridge->WebInterface_HandleMessageFromSPA(value, MsgW(text));
    }
    // Rows run in order against the same bridge, options and camera state, so a row may depend on
    // the ones before it. Inserting or moving a row can change what later rows must expect.
    void Run(const std::vector<MsgCase>& cases)
    {
        for (const MsgCase& c : cases)
        {
            // The trace is cut to 200 characters because some texts are long enough to bury the
            // failure message.
            SCOPED_TRACE(std::string(c.name) + " " + c.text.substr(0, 200));
            EXPECT_EQ(Handle(c.name, c.text), c.result);
            EXPECT_EQ(m_Recorder.Take(), c.events);
        }
    }
    // Reads the stored value directly, which shows that an option really changed and not just that
    // its event was raised. The node is used without a null check, so the name must be one of the
    // three attached in SetUp.
    std::string Option(const char16_t* name)
    {
        const DAB_Vector3Value v = m_Options->FindNode<DAB_Vector3>(MOS_StringTemp(name))->Vector3_GetValue(0);
        return MsgVector({v.x, v.y, v.z});
    }

    // Members are destroyed in reverse order, so the log capture, being first, is built before and
    // outlives all the others. The recorder comes last, but TearDown has already destroyed the
    // bridge by the time its handlers go.
    LogCapture m_Log;
    SGB_Factory m_Factory;
    SGI_InterfaceController m_Ui;
    MsgApplet m_Applet;
    SGD_Options* m_Options = nullptr;
    SPA_ArcInterface m_Arc;
    std::unique_ptr<SPA_WebInterface> m_Bridge;
    MsgRecorder m_Recorder;
};

// The setup messages that need a "state".
const char* const kMsgStateSetups[] = {"w2c_input_camerarotation",           "w2c_input_drag_setup",
                                       "w2c_input_controls_setup",           "w2c_input_controls_setup_ar",
                                       "w2c_input_controls_setup_autoreset", "w2c_input_sniper_setup",
                                       "w2c_browser_offset"};
} // namespace

TEST_F(MsgBridge, InputAndCameraSetups)
{
    // The two ends of the float range in six digits, the way an absent pair of limits is reported.
    const std::string open = "-3.40282e+38 3.40282e+38";
    // Angle limits come in degrees and leave in radians: -45 gives -0.785398. Beta is also held
    // just inside a quarter turn, so 120 gives 1.57078, while alpha is not, so 90 gives the full
    // 1.5708. For the camera rotation the s values are doubled, the f values multiplied by 0.8 and
    // the r values passed on: fy 2 becomes 1.6. The ar setup raises two events, orientation 1
    // before 0, whatever orientation the message names. A bool passes where a number is wanted, so
    // numoflevels true counts as 1.
    Run({
        {"w2c_input_controls_setup", R"({"state":"s"})", 1, "InputControlsSetup 's' 0 1 " + open + " 1 " + open + " 1 1"},
        {"w2c_input_controls_setup", R"({"state":"s","beta_min":-120})", 1,
         "InputControlsSetup 's' 0 1 " + open + " 1 -1.57078 3.40282e+38 1 1"},
        {"w2c_input_controls_setup", R"({"state":"s","beta_min":-45,"beta_max":45})", 1,
         "InputControlsSetup 's' 0 1 " + open + " 1 -0.785398 0.785398 1 1"},
        {"w2c_input_controls_setup", R"({"state":"s","beta_max":120})", 1,
         "InputControlsSetup 's' 0 1 " + open + " 1 -3.40282e+38 1.57078 1 1"},
        {"w2c_input_controls_setup", R"({"state":"s","alpha_min":-180,"alpha_max":90.0})", 1,
         "InputControlsSetup 's' 0 1 -3.14159 1.5708 1 " + open + " 1 1"},
        // The float limit itself is an open limit, as a missing member is.
        {"w2c_input_controls_setup", R"({"state":"s","alpha_min":-3.4028235e38,"beta_min":-3.4028235e38})", 1,
         "InputControlsSetup 's' 0 1 " + open + " 1 " + open + " 1 1"},
        {"w2c_input_controls_setup",
         R"({"state":"s","orientation":"landscape","alpha":false,"beta":0,"zoom":false,"drag":0})", 1,
         "InputControlsSetup 's' 1 0 " + open + " 0 " + open + " 0 0"},
        {"w2c_input_camerarotation", R"({"state":"s","sx":1,"fx":1,"rx":1})", 1,
         "InputCameraRotationSetup 's' 0 (2,0) (0.8,0) (1,0)"},
        {"w2c_input_camerarotation", R"({"state":"s","sy":0.5,"fy":2,"ry":-1,"orientation":"landscape"})", 1,
         "InputCameraRotationSetup 's' 1 (0,1) (0,1.6) (0,-1)"},
        {"w2c_input_drag_setup", R"({"state":"s"})", 1, "InputDragSetup 's' 0 0.75"},
        {"w2c_input_drag_setup", R"({"state":"s","hintdelay":2})", 1, "InputDragSetup 's' 0 2"},
        {"w2c_input_controls_setup_ar", R"({"state":"s","orientation":"landscape"})", 1,
         "InputControlsSetupArc 's' 1 1 1.125 1 1 1 | InputControlsSetupArc 's' 0 1 1.125 1 1 1"},
        {"w2c_input_controls_setup_ar", R"({"state":"s","extent_init":2,"extent_max":4,"alpha":false})", 1,
         "InputControlsSetupArc 's' 1 2 1.125 1 4 0 | InputControlsSetupArc 's' 0 2 1.125 1 4 0"},
        {"w2c_input_controls_setup_autoreset", R"({"state":"s"})", 1, "InputControlsSetupAutoReset 's' 0 1 0 0.5 0.3"},
        {"w2c_input_controls_setup_autoreset", R"({"state":"s","zoom":false,"drag":true,"delay":1,"duration":2})", 1,
         "InputControlsSetupAutoReset 's' 0 0 1 1 2"},
        {"w2c_input_sniper_setup", R"({"state":"scene"})", 1, "InputSniperSetup 'scene' 0 1 2 0.25"},
        {"w2c_input_sniper_setup", R"({"state":"scene","numoflevels":true,"levelscale":3})", 1,
         "InputSniperSetup 'scene' 0 1 3 0.25"},
        {"w2c_input_sniper_cancel", "", 1, "InputSniperCancel"},
        {"w2c_device_orientation", "{}", 1, "RenderWebOrientation 0"},
        {"w2c_device_orientation", R"({"orientation":"landscape"})", 1, "RenderWebOrientation 1"},
        {"w2c_device_orientation", R"({"orientation":"Landscape"})", 1, "RenderWebOrientation 0"},
        {"w2c_device_orientation", "landscape", 0, ""},
    });
    // Without a state name, or without JSON, a setup is refused without a word.
    std::vector<MsgCase> refused;
    // The four texts cover an absent state, an empty one, one of the wrong type and a text that is
    // not JSON. They are crossed with each setup name, so a new message that needs a state belongs
    // in kMsgStateSetups to get the same checks.
    for (const char* name : kMsgStateSetups)
        for (const char* text : {"{}", R"({"state":""})", R"({"state":5})", "state"})
            refused.push_back({name, text, 0, ""});
    // Drops lines logged by the rows above, so that the check below speaks for the refused
    // messages alone.
    m_Log.m_Lines.clear();
    Run(refused);
    // The streamed front() is evaluated only when the expectation fails, which means that the list
    // has at least one line then.
    EXPECT_TRUE(m_Log.m_Lines.empty()) << m_Log.m_Lines.front();
}

TEST_F(MsgBridge, PointerEventsAndTouchSensitivityReachTheInputDevices)
{
    // The window world stands in for real windows and records the input messages each window gets,
    // so the test can follow a page event to the window that receives it.
    WinWorld world;
    world.Add(1, 0, 0, 2000, 2000);
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    screen->Screen_RemoveAllCanvases();
    // The canvas is twice as large as the page size given in the press, 2000 by 1000 against maxX
    // 1000 and maxY 500. The page position therefore has to be scaled: clientX 100 becomes 100 /
    // 1000 * 2000 = 200.
    screen->Screen_SetCanvas(1, 1, {0, 0, 2000, 1000}, {0, 0, 2000, 1000}, 32, 0.0f, 1.0f);
    const std::string press =
        R"({"type": "mousedown", "clientX": 100, "clientY": 50, "which": 1, "maxX": 1000, "maxY": 500})";

    WinResetInput();
    EXPECT_EQ(Handle("w2c_input_event", press), 1);
    // The event is delivered during the input update, not while the message is handled, so the
    // update has to run before the window's messages are looked at.
    AIO_Input::GetStatic()->Input_Update();
    // An assertion that ends the test, because the next lines read element 0.
    ASSERT_EQ(world.Recorder(0).m_Messages.size(), 1u);
    EXPECT_EQ(world.Recorder(0).m_Messages[0].m_Type, OS_InputMessage::MT_MOUSELBUTTONDOWN);
    EXPECT_FLOAT_EQ(world.Recorder(0).m_Messages[0].m_Position.x, 200.0f);
    // A text the device refuses is still handled.
    EXPECT_EQ(Handle("w2c_input_event", "not json"), 1);

    // Without a browser device nothing arrives.
    WinResetInput(AIO_Input::DEVICE_KEYBOARD | AIO_Input::DEVICE_MOUSE);
    world.Recorder(0).m_Messages.clear();
    EXPECT_EQ(Handle("w2c_input_event", press), 1);
    AIO_Input::GetStatic()->Input_Update();
    EXPECT_TRUE(world.Recorder(0).m_Messages.empty());

    // The gesture defaults change only while there is a touch device.
    AIO_GestureDefaults& defaults = AIO_GetGestureDefaults();
    // The gesture defaults are shared by the whole process, and the name above is a reference to
    // them. The copy serves both as the expected value and to put them back for later tests.
    const AIO_GestureDefaults before = defaults;
    // The last reset left just keyboard and mouse, so this message is handled without changing the
    // threshold.
    EXPECT_EQ(Handle("w2c_input_touchsensitivity", R"({"pan": {"distancethreshold": 9}})"), 1);
    EXPECT_EQ(defaults.m_PanDistanceThreshold, before.m_PanDistanceThreshold);
    WinResetInput(AIO_Input::DEVICES_DEFAULT | AIO_Input::DEVICE_TOUCH);
    // The three valid texts each set a different group, and the invalid one comes last, so the
    // checks below also show that a refused text leaves the earlier values alone.
    for (const char* text : {R"({"tap": {"durationlongtap": 1.5, "distancetolerance": 3}})",
                             R"({"pan": {"distancethreshold": 4}})", R"({"pinch": {"distancethreshold": 5}})",
                             "not json"})
        EXPECT_EQ(Handle("w2c_input_touchsensitivity", text), 1) << text;
    EXPECT_EQ(defaults.m_LongTapDuration, 1.5f);
    EXPECT_EQ(defaults.m_TapDistanceTolerance, 3.0f);
    EXPECT_EQ(defaults.m_PanDistanceThreshold, 4.0f);
    EXPECT_EQ(defaults.m_PinchDistanceThreshold, 5.0f);
    defaults = before;
    WinResetInput();
    screen->Screen_RemoveAllCanvases();
}

TEST_F(MsgBridge, SceneViewAndDisplay)
{
    // A user id must be an integer or a bool: true counts as 1, while the string "7" and the
    // number 2.5 are refused. An absent and an empty type both mean 'off'. Suspend needs valid
    // JSON and falls back to an interval of 1, whereas resume does not look at its text. The
    // avatar transform reports the male text before the female one, regardless of the order in the
    // message.
    Run({
        {"w2c_browser_offset", R"({"state":"s"})", 1, "SceneOffset 's' 0 (1,1) 1 0"},
        {"w2c_browser_offset", R"({"state":"s","x":0.5,"y":2,"s":3,"duration":0.25,"orientation":"landscape"})", 1,
         "SceneOffset 's' 1 (0.5,2) 3 0.25"},
        {"w2c_scene_edit", R"({"a":1})", 1, R"(SceneEdit {"a":1})"},
        {"w2c_scene_options", "{}", 1, "SceneOptions {}"},
        {"w2c_usermarker_set", R"({"id":[1,2]})", 1, R"(UserMarkerSet {"id":[1,2]})"},
        {"w2c_usermarker_clr", "{}", 1, "UserMarkerClr {}"},
        {"w2c_render_selected_user", R"({"userId":true})", 1, "RenderSelectedUser 1 'off'"},
        {"w2c_render_selected_user", R"({"userId":5})", 1, "RenderSelectedUser 5 'off'"},
        {"w2c_render_selected_user", R"({"userId":5,"type":""})", 1, "RenderSelectedUser 5 'off'"},
        {"w2c_render_selected_user", R"({"userId":6,"type":"glow"})", 1, "RenderSelectedUser 6 'glow'"},
        {"w2c_render_selected_user", R"({"userId":"7"})", 0, ""},
        {"w2c_render_selected_user", R"({"userId":2.5})", 0, ""},
        {"w2c_render_selected_user", "{}", 0, ""},
        {"w2c_render_suspend", "{}", 1, "RenderSuspend 1"},
        {"w2c_render_suspend", R"({"auto_resume_interval":3})", 1, "RenderSuspend 3"},
        {"w2c_render_suspend", "suspend", 0, ""},
        {"w2c_render_resume", "no json", 1, "RenderResume"},
        {"w2c_render_avatar_transform", "{}", 1, "RenderAvatarTransform '' ''"},
        {"w2c_render_avatar_transform", R"({"female":"f"})", 1, "RenderAvatarTransform '' 'f'"},
        {"w2c_render_avatar_transform", R"({"female":"f","male":"m"})", 1, "RenderAvatarTransform 'm' 'f'"},
    });
}

TEST_F(MsgBridge, PokeAndPointerSizesGoToTheOptions)
{
    // The game name is compared without regard to case, an unknown game is handled but changes
    // nothing, and no game at all sets both options. An absent axis becomes 1 and does not keep
    // its old value, which is why {} after (5,6,1) gives (1,1,1). An event is raised only on a
    // change: the second (2,3) is silent, and so is 2.0000001, whose nearest float is 2.
    Run({
        {"w2c_pointer_size", R"({"game":"dj","x":2})", 1, "pointersizescaledj (2,1,1)"},
        {"w2c_pointer_size", R"({"game":"DJ","x":3})", 1, "pointersizescaledj (3,1,1)"},
        {"w2c_pointer_size", R"({"game":"quiz","y":4})", 1, "pointersizescalequiz (1,4,1)"},
        {"w2c_pointer_size", R"({"game":"other","x":9})", 1, ""},
        {"w2c_pointer_size", R"({"x":5,"y":6})", 1, "pointersizescaledj (5,6,1) | pointersizescalequiz (5,6,1)"},
        {"w2c_pointer_size", "{}", 1, "pointersizescaledj (1,1,1) | pointersizescalequiz (1,1,1)"},
        {"w2c_poke_size", R"({"x":2,"y":3})", 1, "pokesizescale (2,3,1)"},
        {"w2c_poke_size", R"({"x":2,"y":3})", 1, ""},
        {"w2c_poke_size", R"({"x":2.0000001,"y":3})", 1, ""},
        {"w2c_poke_size", "{}", 1, "pokesizescale (1,1,1)"},
        {"w2c_poke_size", "[", 0, ""},
    });
    EXPECT_EQ(Option(u"pointersizescaledj"), "(1,1,1)");
    EXPECT_EQ(Option(u"pokesizescale"), "(1,1,1)");
    // Run is not used here because the stored values are the point: naming one game must leave the
    // other option as it was.
    Handle("w2c_pointer_size", R"({"game":"dj","x":2})");
    EXPECT_EQ(Option(u"pointersizescaledj"), "(2,1,1)");
    EXPECT_EQ(Option(u"pointersizescalequiz"), "(1,1,1)");
}

TEST_F(MsgBridge, SuspendResumeAndAimingReachTheirReceivers)
{
    // The scene services are process-wide and get pointers to events inside this test's bridge.
    // They must be set before the pet handler and the renderer connect, and cleared again before
    // TearDown destroys the bridge.
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    scenes.webInterface = m_Bridge.get();
    scenes.renderSuspend = &m_Bridge->RenderSuspend;
    scenes.renderResume = &m_Bridge->RenderResume;
    scenes.petPartyRequestAutoAim = &m_Bridge->PetPartyRequestAutoAim;
    {
        // The inner block ends the handler's life while the service pointers are still valid. The
        // renderer below gets its own block for the same reason.
        EMB_PetHandler pets;
        pets.PetHandler_Update(0.0f); // connects
        EXPECT_EQ(Handle("w2c_petparty_auto_aim", R"({"interval":2,"distance":0.5})"), 1);
        EXPECT_EQ(pets.PetHandler_GetInterval(), 2.0f);
        EXPECT_EQ(pets.PetHandler_GetDistance(), 0.5f);
    }
    {
        SGS_Renderer renderer;
        renderer.Renderer_Start();
        // Without this starting condition the check after the suspend would pass even if the
        // message did nothing.
        ASSERT_NE(renderer.Renderer_GetState() & SGS_Renderer::STATE_RESUMED, 0u);
        EXPECT_EQ(Handle("w2c_render_suspend", "{}"), 1);
        EXPECT_EQ(renderer.Renderer_GetState() & SGS_Renderer::STATE_RESUMED, 0u);
        EXPECT_EQ(Handle("w2c_render_resume", "no json"), 1);
        EXPECT_NE(renderer.Renderer_GetState() & SGS_Renderer::STATE_RESUMED, 0u);
    }
    // From here on nothing in the scene services may point into the bridge, or a later test would
    // follow a pointer to a destroyed object.
    scenes.webInterface = nullptr;
    scenes.renderSuspend = nullptr;
    scenes.renderResume = nullptr;
    scenes.petPartyRequestAutoAim = nullptr;
    // The recorder heard these messages too, but this test looks at the receivers, so its lines
    // are thrown away.
    m_Recorder.Take();
}

TEST_F(MsgBridge, AvatarFaceAnimationAndItems)
{
    // The odd spacing and member order are there on purpose: the event must carry the text as it
    // was sent, not one written again from the parsed document. The text is still parsed first,
    // since a lone brace is refused.
    const std::string face = R"({ "value" : 3,  "element":"nose" })";
    // The meta member decides which event an item message raises: a text that parses as JSON gives
    // ItemInstanceMeta with both the document and the raw text, and any other text, even an absent
    // one, gives ItemInstanceString. Ids go beyond 32 bits, as 5000000000 shows. Meta and drag
    // start refuse an absent or negative id but accept 0, while inspect and active pass an absent
    // id on as -1.
    Run({
        {"w2c_face_element", R"({"element":"eyes"})", 1, "UserFaceElementReceived 'eyes'"},
        {"w2c_face_element", "{}", 1, "UserFaceElementReceived ''"},
        {"w2c_face_view", R"({"element":"head"})", 1, "UserFaceViewReceived 'head'"},
        {"w2c_face_reset", R"({"element":7})", 1, "UserFaceResetReceived ''"},
        {"w2c_face_update_value", face, 1, "UserFaceUpdateValueReceived '" + face + "'"},
        {"w2c_face_update_value", "{", 0, ""},
        {"w2c_face_submit", "no json", 1, "UserFaceSubmitReceived"},
        {"w2c_equip_anim", R"({"id": 3, "asset": "a", "type": 1})", 1, "UserAnimEquip 3 'a' 1"},
        {"w2c_equip_anim", "{}", 1, "UserAnimEquip 0 '' 0"},
        {"w2c_play_anim", R"({"userId":7,"asset":"wave"})", 1, "UserAnimPlay 7 'wave'"},
        {"w2c_play_anim", "{}", 1, "UserAnimPlay 0 ''"},
        {"w2c_try_anim", R"({"id":4})", 1, "UserAnimTry 4"},
        {"w2c_try_anim", "{}", 1, "UserAnimTry 0"},
        {"w2c_try_item2", R"({"id":1,"asset":"a","slots":"hat,top","meta":"m"})", 1, "UserItemTry2 1 'a' 'hat,top' 'm'"},
        {"w2c_try_item2", "{}", 1, "UserItemTry2 0 '' '' ''"},
        {"w2c_try_reset", "", 1, "UserItemTryReset"},
        {"w2c_equip_item", "no json", 1, ""},
        {"w2c_observe_item", "no json", 1, ""},
        {"w2c_grab_avatar", R"({"g":1})", 1, R"(GrabAvatar {"g":1})"},
        {"w2c_itemi_meta", R"({"id":42,"slot":"hat","meta":"{\"a\":1}"})", 1,
         R"(ItemInstanceMeta 42 'hat' {"a":1} '{"a":1}')"},
        {"w2c_itemi_meta", R"({"id":42,"meta":"plain"})", 1, "ItemInstanceString 42 'plain'"},
        {"w2c_itemi_meta", R"({"id":true})", 1, "ItemInstanceString 1 ''"},
        {"w2c_itemi_meta", R"({"id":5000000000,"meta":"{}"})", 1, "ItemInstanceMeta 5000000000 '' {} '{}'"},
        {"w2c_itemi_meta", "{}", 0, ""},
        {"w2c_itemi_meta", R"({"id":-1,"meta":"{}"})", 0, ""},
        {"w2c_itemi_drag_start", R"({"id":-1})", 0, ""},
        {"w2c_itemi_drag_start", R"({"id":0})", 1, R"(ItemDragStarted 0 {"id":0})"},
        {"w2c_itemi_drag_start", "{}", 0, ""},
        {"w2c_itemi_inspect", "{}", 1, "ItemInstanceInspect -1 ''"},
        {"w2c_itemi_inspect", R"({"id":9,"txid":"t1"})", 1, "ItemInstanceInspect 9 't1'"},
        {"w2c_itemi_active", "{}", 1, "ItemInstanceActive -1 ''"},
        {"w2c_itemi_active", R"({"id":8,"txid":"t2"})", 1, "ItemInstanceActive 8 't2'"},
    });
    // Refused item messages are logged together with their full text, so the absent id and the
    // negative one can be told apart.
    EXPECT_TRUE(m_Log.Has("S2C_ITEM_INSTANCE_META: item instance id not found: {}"));
    EXPECT_TRUE(m_Log.Has("S2C_ITEM_INSTANCE_META: item instance id not found: {\"id\":-1,\"meta\":\"{}\"}"));
    EXPECT_TRUE(m_Log.Has("S2C_ITEM_DRAG_START: item instance id not found: {\"id\":-1}"));

    // The interface controller stops whatever the own avatar plays.
    EXPECT_EQ(Handle("w2c_stop_anim", ""), 1);
    EXPECT_EQ(m_Applet.m_Animations.m_Stopped, std::vector<int32_t>{-1});
}

TEST_F(MsgBridge, EditorsToolsShowsAndSounds)
{
    // The data of an asset tool command is copied when it is a number, bool, string or object; an
    // array or null is dropped, though an array inside an object survives. 1099511627781 is 2^40 +
    // 5, so its low 32 bits give 5. A callback's action is a JSON text inside a string and is
    // parsed a second time, so plain words are refused. A played file loses its folders and
    // extension, and the dot in "a.b/c" is not taken for one. Volume 0.01 is accepted, 0.009 is
    // not. Stopping keeps the whole path.
    Run({
        {"w2c_assettool", R"({"command":"c","data":5})", 1, R"(AssetTool 'c' {"data":5})"},
        {"w2c_assettool", R"({"command":"c","data":true})", 1, R"(AssetTool 'c' {"data":true})"},
        {"w2c_assettool", R"({"command":"c","data":2.5})", 1, R"(AssetTool 'c' {"data":2.5})"},
        {"w2c_assettool", R"({"command":"c","data":"s"})", 1, R"(AssetTool 'c' {"data":"s"})"},
        {"w2c_assettool", R"({"command":"c","data":[1]})", 1, "AssetTool 'c' {}"},
        {"w2c_assettool", R"({"command":"c","data":null})", 1, "AssetTool 'c' {}"},
        {"w2c_assettool", R"({"command":"c","data":{"k":[1]}})", 1, R"(AssetTool 'c' {"data":{"k":[1]}})"},
        // Integers keep their low 32 bits as a signed value.
        {"w2c_assettool", R"({"data":1099511627781})", 1, R"(AssetTool '' {"data":5})"},
        {"w2c_assettool", R"({"data":4294967295})", 1, R"(AssetTool '' {"data":-1})"},
        {"w2c_assettool", "{}", 1, "AssetTool '' {}"},
        {"w2c_generic_callback", R"({"action":"{\"x\":1}"})", 1, R"(GenericCallback {"x":1})"},
        {"w2c_generic_callback", R"({"action":"plain words"})", 0, ""},
        {"w2c_generic_callback", "{}", 0, ""},
        {"w2c_imageeditor_reset", "{}", 1, "ImageEditorReset 0.3"},
        {"w2c_imageeditor_reset", R"({"duration":1})", 1, "ImageEditorReset 1"},
        {"w2c_imageeditor_selectmedia", R"({"m":1})", 1, R"(ImageEditorSelectMedia {"m":1})"},
        {"w2c_imageeditor_set_media", "{}", 1, "ImageEditorSetMedia {}"},
        {"w2c_imageeditor_set_canvas", "{}", 1, "ImageEditorSetCanvas {}"},
        {"w2c_imageeditor_set_auto_adjustment", "{}", 1, "ImageEditorSetAutoAdjustment {}"},
        {"w2c_imageeditor_set_controls", "{}", 1, "ImageEditorSetControls {}"},
        {"w2c_imageeditor_crop", "{}", 1, "ImageEditorCrop {}"},
        {"w2c_imageeditor_filter", "{}", 1, "ImageEditorFilter {}"},
        {"w2c_imageeditor_filter", "x", 0, ""},
        {"w2c_textureeditor_preview_state", R"({"state":"p"})", 1, "UgcItemPreviewState 'p'"},
        {"w2c_textureeditor_preview_state", "{}", 1, "UgcItemPreviewState ''"},
        {"w2c_textureeditor_set_texture", R"({"context":"ctx","texturePath":"t.png"})", 1,
         "UgcItemSetTexture 'ctx' 't.png'"},
        {"w2c_textureeditor_set_texture", "{}", 1, "UgcItemSetTexture '' ''"},
        {"w2c_textureeditor_print", R"({"context":"ctx","texturePath":"t.png"})", 1, "UgcItemSubmit 'ctx' 't.png'"},
        {"w2c_textureeditor_print", "{}", 1, "UgcItemSubmit '' ''"},
        {"w2c_textureeditor_blend_texture", R"({"context":"ctx"})", 1, "UgcItemBlendTexture 'ctx' '' 0 0 0 0"},
        {"w2c_textureeditor_blend_texture", R"({"context":"c","url":"u","fgf":1,"fgcf":2,"bgf":3,"bgcf":0.5})", 1,
         "UgcItemBlendTexture 'c' 'u' 1 2 3 0.5"},
        {"w2c_dj_state", R"({"round":2})", 1, R"(DJBattleState {"round":2})"},
        {"w2c_dj_ticker", "{}", 1, "DJBattleTicker {}"},
        {"w2c_quiz_state", "{}", 1, "QuizShowState {}"},
        {"w2c_dj_view_region", R"({"x":1})", 1, ""},
        {"w2c_dj_view_region", "x", 0, ""},
        {"p2c_ar_state", "{}", 1, ""},
        {"w2c_petparty_auto_aim", R"({"pet":1})", 1, R"(PetPartyRequestAutoAim '{"pet":1}')"},
        {"w2c_petparty_auto_aim", "{}", 1, "PetPartyRequestAutoAim '{}'"},
        {"w2c_petparty_auto_aim", "pet", 0, ""},
        {"w2c_canvas_watermark", R"({"show":true})", 1, R"(ShowHideWatermark {"show":true})"},
        {"c2w_keyboard_debug_cmd", "no json", 1, ""},
        {"w2c_play_sound", R"({"file":"sounds/a/b.ogg","volume":0.5})", 1, "RequestSoundWithOffsetAndVolume 'b' 0 0.5"},
        {"w2c_play_sound", R"({"file":"C:\\x\\y.wav","volume":1,"seek":250,"loop":true})", 1,
         "RequestSoundWithOffsetAndVolume 'y' 250 1"},
        {"w2c_play_sound", R"({"file":"a.b/c","volume":0.01})", 1, "RequestSoundWithOffsetAndVolume 'c' 0 0.01"},
        {"w2c_play_sound", R"({"file":"sounds/a/b.ogg"})", 0, ""},
        {"w2c_play_sound", R"({"file":"sounds/a/b.ogg","volume":0.009})", 0, ""},
        {"w2c_play_sound", "{}", 0, ""},
        // A name part that is empty names no sound.
        {"w2c_play_sound", R"({"file":"sounds/","volume":1})", 1, ""},
        {"w2c_stop_sound", R"({"file":"sounds/a/b.ogg"})", 1, "StopSound 'sounds/a/b.ogg'"},
        {"w2c_stop_sound", "{}", 1, "StopSound ''"},
    });

    // Page texts that can only be compared with sample names stay short and free of NULs.
    const std::string longName(261, 'a');
    // The NUL arrives as a JSON escape, so it exists only after parsing. The check therefore has
    // to look at the decoded name and not at the message text.
    Run({
        {"w2c_play_sound", R"({"file":")" + longName + R"(","volume":1})", 0, ""},
        {"w2c_stop_sound", R"({"file":")" + longName + R"("})", 0, ""},
        {"w2c_stop_sound", R"({"file":"a\u0000b"})", 0, ""},
        {"w2c_stop_sound", R"({"file":")" + longName.substr(1) + R"("})", 1, "StopSound '" + longName.substr(1) + "'"},
    });
    EXPECT_TRUE(m_Log.Has("sound file refused"));

    // A callback's action of more than 1 MiB is refused before it is read.
    const std::string action(SPA_WebInterface::kMaxTextUnits, ' ');
    EXPECT_EQ(Handle("w2c_generic_callback", R"({"action":")" + action + R"(1"})"), 0);

    // The scrape report is only logged.
    Run({{"p2c_scrape", R"({"handle":"h","url":"u","regex":"r"})", 1, ""}});
    EXPECT_TRUE(m_Log.Has("handle: h, url: u, regex: r"));
}

// ---- the camera state ----

namespace
{
// Builds a JSON array of consecutive integers: a count of 3 from 1 gives [1,2,3]. With sixteen
// different numbers a misplaced or swapped matrix element shows in the result.
std::string MsgNumbers(int32_t count, int32_t first)
{
    std::string out = "[";
    for (int32_t i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(first + i);
    return out + "]";
}
const char* const kMsgIdentity = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]";
} // namespace

TEST_F(MsgBridge, CameraStateReports)
{
    // All four parts in one message. The identity projection has scale 1 on both axes, and 2 *
    // atan(1/1) gives the two angles of 1.5708. The fourth column of the anchor matrix is 13, 14,
    // 15 and becomes (13,-15,14). The fourth colour number is reported apart from the first three.
    const std::string full = std::string(R"({"state":1,"pmatrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],"cmatrix":)") +
                             kMsgIdentity + R"(,"amatrix":)" + MsgNumbers(16, 1) +
                             R"(,"colcorrection":[0.5,0.25,1,2]})";
    // From state 0 the full report arrives, and the complete state 1 becomes 4.
    const std::string report = "ArcStateChanged | background 1 | ArcFrustum 1.5708 1.5708 | "
                               "ArcTransformationsChanged identity (0,0,0) (13,-15,14) 1 | "
                               "ArcColorCorrectionChanged (0.5,0.25,1) 2 | ArcStateChanged";
    // The first ArcStateChanged of the report stands for the step to 1 and the last for the step
    // to 4. The last one comes after the data events, so a listener that waits for 4 has heard all
    // the parts by then.
    EXPECT_EQ(Handle("p2c_ar_state", full), 1);
    EXPECT_EQ(m_Recorder.Take(), report);
    EXPECT_EQ(m_Arc.ArcInterface_GetState(), 4);
    // Each of the four parts has one bit, so 15 means complete. The rows further down show pmatrix
    // as 1 and cmatrix as 2.
    EXPECT_EQ(m_Arc.ArcInterface_GetReceived(), 15u);
    // Again: back to 1, the flags cleared and refilled, 4 again.
    EXPECT_EQ(Handle("p2c_ar_state", full), 1);
    EXPECT_EQ(m_Recorder.Take(), report);
    EXPECT_EQ(m_Arc.ArcInterface_GetState(), 4);

    // The anchor's axes from the web side's columns.
    const MAT_CoordinateSystem& anchor = m_Arc.ArcInterface_GetAnchor();
    EXPECT_EQ(MsgVector({anchor.axes.row[0].x, anchor.axes.row[0].y, anchor.axes.row[0].z}), "(1,-3,2)");
    EXPECT_EQ(MsgVector({anchor.axes.row[1].x, anchor.axes.row[1].y, anchor.axes.row[1].z}), "(-9,11,-10)");
    EXPECT_EQ(MsgVector({anchor.axes.row[2].x, anchor.axes.row[2].y, anchor.axes.row[2].z}), "(5,-7,6)");

    // The rows form one sequence that starts from state 4 with all flags set, and each row states
    // what is left after it. Clearing the flags does not clear the stored matrices: after state 0
    // the anchor is still reported as (13,-15,14). While the state is 0 a part without a state is
    // ignored. The last row's state is 2^32 + 1, which counts as 1, and coming from 3 it starts
    // the flags anew.
    const struct
    {
        std::string text;
        std::string events;
        int32_t state;
        uint32_t received;
    } cases[] = {
        // Nothing without members.
        {"{}", "", 4, 15},
        // State 0 clears the flags and reads nothing more.
        {R"({"state":0,"pmatrix":)" + MsgNumbers(16, 1) + "}", "ArcStateChanged | background 0", 0, 0},
        {R"({"pmatrix":)" + MsgNumbers(16, 1) + "}", "", 0, 0},
        // A bool state counts as 0 or 1.
        {R"({"state":true})", "ArcStateChanged | background 1", 1, 0},
        // The projection alone: m0 = 1 gives a horizontal angle of pi/2.
        {R"({"state":1,"pmatrix":[1,0,0,0, 0,2,0,0, 0,0,1,0, 0,0,0,1]})", "ArcFrustum 1.5708 0.927295", 1, 1},
        // Arrays of another length are ignored.
        {R"({"state":1,"colcorrection":[1,2,3],"cmatrix":[1,2,3]})", "", 1, 1},
        // A "cmatrix" whose origin column is (1, 2, 3).
        {R"({"state":1,"cmatrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1]})",
         "ArcTransformationsChanged identity (1,-3,2) (13,-15,14) 1", 1, 3},
        // Elements of another kind and unbounded values count as 0.
        {R"({"state":1,"cmatrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, "7",1e39,3,1]})",
         "ArcTransformationsChanged identity (0,-3,0) (13,-15,14) 1", 1, 3},
        // A projection without a bounded, non-zero scale gives no field of view.
        {R"({"state":1,"pmatrix":)" + std::string("[0,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]") + "}", "", 1, 3},
        {R"({"state":1,"pmatrix":)" + std::string("[1e39,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]") + "}", "", 1, 3},
        {R"({"state":1,"pmatrix":)" + std::string("[1,0,0,0, 0,0,0,0, 0,0,1,0, 0,0,0,1]") + "}", "", 1, 3},
        // Another state keeps the flags; with all four parts only state 1 becomes 4.
        {R"({"state":3,"amatrix":)" + std::string(kMsgIdentity) + R"(,"colcorrection":[1,1,1,1]})",
         "ArcStateChanged | background 1 | ArcTransformationsChanged identity (0,-3,0) (0,0,0) 1 | "
         "ArcColorCorrectionChanged (1,1,1) 1",
         3, 15},
        {R"({"state":4294967297})", "ArcStateChanged | background 1", 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The bridge answers 1 in each row, even where the camera state ignores or refuses a part,
        // so the outcome has to be read from the events, the state and the flags.
        EXPECT_EQ(Handle("p2c_ar_state", c.text), 1);
        EXPECT_EQ(m_Recorder.Take(), c.events);
        EXPECT_EQ(m_Arc.ArcInterface_GetState(), c.state);
        EXPECT_EQ(m_Arc.ArcInterface_GetReceived(), c.received);
    }
    // The refused projections raise no event and return 1, so apart from the unchanged flags this
    // log line is their one visible sign.
    EXPECT_TRUE(m_Log.Has("ar projection refused"));

    // A stopped interface hears nothing.
    m_Arc.ArcInterface_Stop();
    // The bridge still handles the message after the stop. The state stays at the 1 left by the
    // last row, which shows that the 7 did not reach the interface.
    EXPECT_EQ(Handle("p2c_ar_state", R"({"state":7})"), 1);
    EXPECT_EQ(m_Arc.ArcInterface_GetState(), 1);
    m_Recorder.Take();
}

// Checks the two conversions behind the camera reports without a bridge, so a failure here points
// at the matrix code and not at the message handling.
TEST(MsgMatrices, WebColumnsAndCoordinateSystems)
{
    // Columns of 16 distinct numbers.
    const MAT_Matrix4 m = MAT_Matrix4::Matrix4_FromWebColumns({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12},
                                                              {13, 14, 15, 16});
    // Row 0 is the fourth web column, the origin, and rows 1 to 3 are the first, third and second.
    // The fourth component moves along unchanged: in the third column x, y and z are negated, but
    // 12 stays 12.
    const float rows[4][4] = {{13, -15, 14, 16}, {1, -3, 2, 4}, {-9, 11, -10, 12}, {5, -7, 6, 8}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.row[i].x, rows[i][0]);
        EXPECT_EQ(m.row[i].y, rows[i][1]);
        EXPECT_EQ(m.row[i].z, rows[i][2]);
        EXPECT_EQ(m.row[i].w, rows[i][3]);
    }

    // With the divide flag a row is divided by its w unless |w| is at most 2^-20.
    const float tiny = std::ldexp(1.0f, -21);
    MAT_Matrix4 w;
    // The four rows cover an ordinary divisor, one below the threshold, one exactly on it with a
    // negative sign, and a negative one well beyond it. The third row must stay undivided, because
    // the limit itself counts as too small and the sign does not matter.
    w.row[0] = {2, 4, 6, 2};
    w.row[1] = {1, 2, 3, tiny};
    w.row[2] = {1, 2, 3, -std::ldexp(1.0f, -20)};
    w.row[3] = {3, 6, 9, -3};
    // Matrix row 0 becomes the origin and rows 1 to 3 become axes 0 to 2, so the results below are
    // one index off from the rows above. Row 3 divided by -3 changes its signs: (3,6,9) gives
    // (-1,-2,-3).
    const MAT_CoordinateSystem divided = MAT_CoordinateSystem::CoordinateSystem_FromMatrix4(w, 1);
    EXPECT_EQ(MsgVector({divided.origin.x, divided.origin.y, divided.origin.z}), "(1,2,3)");
    EXPECT_EQ(MsgVector({divided.axes.row[0].x, divided.axes.row[0].y, divided.axes.row[0].z}), "(1,2,3)");
    EXPECT_EQ(MsgVector({divided.axes.row[1].x, divided.axes.row[1].y, divided.axes.row[1].z}), "(1,2,3)");
    EXPECT_EQ(MsgVector({divided.axes.row[2].x, divided.axes.row[2].y, divided.axes.row[2].z}), "(-1,-2,-3)");
    // Without the flag x, y and z are copied as they are, and w is dropped even where it is not 1.
    const MAT_CoordinateSystem copied = MAT_CoordinateSystem::CoordinateSystem_FromMatrix4(w, 0);
    EXPECT_EQ(MsgVector({copied.origin.x, copied.origin.y, copied.origin.z}), "(2,4,6)");
    EXPECT_EQ(MsgVector({copied.axes.row[2].x, copied.axes.row[2].y, copied.axes.row[2].z}), "(3,6,9)");
}

// ---- hostile texts ----

TEST_F(MsgBridge, HostileTextsStayBounded)
{
    // The names are listed by hand, so a new message is covered only once it is added here. Handle
    // reports a misspelt one.
    const char* const names[] = {
        "w2c_input_event", "w2c_input_touchsensitivity", "w2c_input_camerarotation", "w2c_input_drag_setup",
        "w2c_input_controls_setup", "w2c_input_controls_setup_ar", "w2c_input_controls_setup_autoreset",
        "w2c_input_sniper_setup", "w2c_input_sniper_cancel", "w2c_device_orientation", "w2c_browser_offset",
        "w2c_scene_edit", "w2c_scene_options", "w2c_usermarker_set", "w2c_usermarker_clr", "w2c_poke_size",
        "w2c_render_selected_user", "w2c_render_suspend", "w2c_render_resume", "w2c_pointer_size",
        "w2c_render_avatar_transform", "w2c_face_element", "w2c_face_view", "w2c_face_update_value",
        "w2c_face_submit", "w2c_face_reset", "w2c_equip_anim", "w2c_play_anim", "w2c_stop_anim", "w2c_try_anim",
        "w2c_equip_item", "w2c_try_item2", "w2c_try_reset", "w2c_observe_item", "w2c_grab_avatar",
        "w2c_itemi_meta", "w2c_itemi_inspect", "w2c_itemi_active", "w2c_itemi_drag_start", "w2c_dj_state",
        "w2c_dj_view_region", "w2c_dj_ticker", "w2c_quiz_state", "w2c_imageeditor_selectmedia",
        "w2c_imageeditor_set_media", "w2c_imageeditor_set_canvas", "w2c_imageeditor_set_auto_adjustment",
        "w2c_imageeditor_set_controls", "w2c_imageeditor_crop", "w2c_imageeditor_reset", "w2c_imageeditor_filter",
        "w2c_textureeditor_preview_state", "w2c_textureeditor_set_texture", "w2c_textureeditor_blend_texture",
        "w2c_textureeditor_print", "w2c_generic_callback", "c2w_keyboard_debug_cmd", "p2c_ar_state",
        "w2c_play_sound", "w2c_stop_sound", "p2c_scrape", "w2c_petparty_auto_aim", "w2c_canvas_watermark",
        "w2c_assettool"};
    // Member names read by the various messages, thrown together so that one document can serve
    // any message. A member that a message does not read does no harm there.
    const char* const members[] = {
        "state", "orientation", "sx", "sy", "fx", "fy", "rx", "ry", "hintdelay", "alpha", "alpha_min", "alpha_max",
        "beta", "beta_min", "beta_max", "zoom", "drag", "extent_init", "extent_step", "extent_min", "extent_max",
        "delay", "duration", "numoflevels", "levelscale", "levelduration", "x", "y", "s", "userId", "type",
        "auto_resume_interval", "female", "male", "game", "element", "id", "asset", "slots", "meta", "slot",
        "txid", "context", "texturePath", "url", "fgf", "fgcf", "bgf", "bgcf", "command", "data", "action",
        "file", "seek", "volume", "handle", "regex", "pmatrix", "cmatrix", "amatrix", "colcorrection", "tap",
        "pan", "pinch", "clientX", "clientY", "which", "maxX", "maxY"};
    // Builds one object that gives the same raw JSON value to each listed member, so a single text
    // puts a wrong type or range in front of whatever member a message reads. The value is pasted
    // in as it is, so strings must bring their own quotes.
    const auto every = [&](const std::string& value)
    {
        std::string out = "{";
        for (const char* m : members) out += (out.size() > 1 ? "," : "") + std::string("\"") + m + "\":" + value;
        return out + "}";
    };
    // 400 nines are beyond even the range of a double, so neither an integer nor a floating-point
    // reading can hold the number.
    const std::string digits(400, '9');
    // The array has exactly sixteen elements. Camera matrices of another length are ignored, so a
    // shorter one would never get as far as the element checks. The 1e39 at the end fits a double
    // but not a float.
    const std::string long16 = "[" + digits + ",1e400,-1e400,0,0,0,0,0,0,0,0,0,0,0,0,1e39]";
    // Ten thousand arrays inside each other test how the parser copes with depth, once as a
    // member's value and once as the whole text.
    std::string nested(10000, '[');
    nested += std::string(10000, ']');
    // The long runs of brackets sit inside strings, so the outer parse sees flat text and the
    // depth appears only when an action or meta is parsed again. With 2^19 characters they stay
    // below the length limit and are really read. The last text is 2^20 - 4 characters in all, for
    // a state name of nearly the full size.
    std::vector<std::string> texts = {every(digits),     every("-" + digits), every("1e400"), every("-1e400"),
                                      every("[]"),       every("{}"),         every("null"),  every("\"\""),
                                      every("true"),     every(long16),       every(R"("x")"),
                                      R"({"state":"s","x":)" + nested + "}", nested,
                                      R"({"state":"s","action":")" + std::string(1 << 19, '[') + R"("})",
                                      R"({"state":"s","meta":")" + std::string(1 << 19, '{') + R"("})",
                                      R"({"state":")" + std::string((1 << 20) - 16, 's') + R"("})"};
    // The touch device is switched on so that the sensitivity texts get past the device check and
    // reach the gesture defaults.
    WinResetInput(AIO_Input::DEVICES_DEFAULT | AIO_Input::DEVICE_TOUCH);
    // The texts may change the shared gesture defaults, so they are saved here and put back after
    // the loops.
    const AIO_GestureDefaults before = AIO_GetGestureDefaults();
    for (const char* name : names)
        for (const std::string& text : texts)
        {
            // What each text yields is left open on purpose; that depends on the message. The test
            // demands that the call comes back with 0 or 1. The bridge is not rebuilt in between,
            // so each text also meets the state that the earlier ones left behind.
            const int32_t result = Handle(name, text);
            EXPECT_TRUE(result == 0 || result == 1) << name;
        }
    AIO_GetGestureDefaults() = before;
    WinResetInput();
    // The events raised along the way are not compared, so the recorded lines are dropped.
    m_Recorder.Take();
}
