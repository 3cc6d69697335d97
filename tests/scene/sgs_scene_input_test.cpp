// A scene's input queue with its routers, and the keyboard, command and drop handling of its step.
#include "render/scene/ren_renderer.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_input.h"
#include "scene_world.h"
#include "scene/sgs_scene_switches.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <functional>
#include <sstream>

namespace
{
// Sets type and position and nothing else. The same helper also builds MT_MOUSEENTER messages,
// whose type carries no position, so the coordinates given there do not show up in InputDescribe.
OS_InputMessage InputAt(OS_InputMessage::MESSAGE_TYPE type, float x, float y)
{
    return OS_InputMessage(MAT_Vector2{x, y}, type);
}

// Puts the key into both m_Character and m_Code, so a test gets the same value whichever field the
// code under test reads. The zero position is a filler: for key types InputMessage_GetPosition
// reports none, which is why a queued key down prints as plain "28".
OS_InputMessage InputKey(OS_InputMessage::MESSAGE_TYPE type, uint8_t key)
{
    OS_InputMessage message(MAT_Vector2{0.0f, 0.0f}, type);
    message.m_Character = key;
    message.m_Code = key;
    return message;
}

// Appends the texts in the given order. An empty list leaves m_Strings empty, which is how the
// empty drop cases are built. The fixed position appears in descriptions as "@5,6".
OS_InputMessage InputDrop(OS_InputMessage::MESSAGE_TYPE type, std::initializer_list<const char16_t*> texts)
{
    OS_InputMessage message(MAT_Vector2{5.0f, 6.0f}, type);
    for (const char16_t* text : texts) MOS_StringArray_Append(message.m_Strings, MOS_StringT<24, 1>(text));
    return message;
}

// "type@x,y/header" per queued message, positions only where the type has one.
std::string InputDescribe(const SGS_SceneInput::Queue& queue)
{
    std::ostringstream out;
    for (const SGS_SceneInput::Input& input : queue)
    {
        // A fresh stream stands at 0, so the first entry gets no leading space and an empty queue
        // yields "".
        if (out.tellp() > 0) out << ' ';
        out << int(input.m_Message.m_Type);
        MAT_Vector2 at;
        // The return value decides whether "at" is read; for a type without a position it stays
        // untouched.
        if (input.m_Message.InputMessage_GetPosition(&at)) out << '@' << at.x << ',' << at.y;
        // A header of 0 is left out, so "1@1,1" means header 0 and "1@1,1/4" means header 4.
        if (input.m_Header) out << '/' << input.m_Header;
    }
    return out.str();
}

// Message and header are passed by address and end with the call, while the tests describe the
// queue later, so the queue has to hold its own copies of both.
void InputPut(SGS_SceneInput& input, const OS_InputMessage& message, uint32_t header = 0)
{
    input.SceneInput_Enqueue(&message, &header);
}

// A router that writes its name for every message it sees and runs a test's answer.
class InputTestRouter : public SGS_SceneInput::InputRouter
{
public:
    InputTestRouter(const char16_t* name, std::vector<std::string>* log) : InputRouter(name), m_Log(log) {}
    ~InputTestRouter() override
    {
        // The counter lives in the test, outside the router, so it can still be read once the
        // router is gone. Routers without a counter leave the pointer null.
        if (m_Deleted) ++*m_Deleted;
    }
    // Logs before it runs the answer, because an answer may delete this router. A result of 0 lets
    // the message travel on to the next router and finally the queue; 1 stops it here.
    int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t* header) override
    {
        m_Log->push_back(Narrow(m_Name) + ":" + std::to_string(message->m_Type) + "/" + std::to_string(*header));
        return m_Answer ? m_Answer(this) : 0;
    }

    // Not owned. The routers of one test share the same log, so its order is the order in which
    // they were asked.
    std::vector<std::string>* m_Log;
    std::function<int32_t(InputTestRouter*)> m_Answer;
    int* m_Deleted = nullptr;
};
} // namespace

// A new message replaces the last queued one when both have the same type, that type has a
// position and it is not a drop. Only the tail counts: in move, wheel, move the second move finds
// the wheel at the tail, so three entries remain.
TEST(SceneInputQueue, CoalescesPositionedMessagesOfOneTypeButAppendsDrops)
{
    using M = OS_InputMessage;
    const struct
    {
        const char* name;
        std::vector<OS_InputMessage> messages;
        const char* queued;
    } cases[] = {
        {"three moves", {InputAt(M::MT_MOUSEMOVE, 1, 1), InputAt(M::MT_MOUSEMOVE, 2, 2), InputAt(M::MT_MOUSEMOVE, 3, 4)},
         "1@3,4"},
        {"move wheel move",
         {InputAt(M::MT_MOUSEMOVE, 1, 1), InputAt(M::MT_MOUSEWHEEL, 1, 1), InputAt(M::MT_MOUSEMOVE, 2, 2)},
         "1@1,1 17@1,1 1@2,2"},
        {"two file drops", {InputDrop(M::MT_DROP_FILE, {u"a"}), InputDrop(M::MT_DROP_FILE, {u"b"})},
         "53@5,6 53@5,6"},
        {"two text drops", {InputDrop(M::MT_DROP_TEXT, {u"a"}), InputDrop(M::MT_DROP_TEXT, {u"b"})},
         "55@5,6 55@5,6"},
        {"keys are never merged", {InputKey(M::MT_KEYDOWN, 0x41), InputKey(M::MT_KEYDOWN, 0x41)}, "28 28"},
        {"two presses", {InputAt(M::MT_MOUSELBUTTONDOWN, 1, 1), InputAt(M::MT_MOUSELBUTTONDOWN, 2, 2)}, "3@2,2"},
        {"two enters (no position)", {InputAt(M::MT_MOUSEENTER, 1, 1), InputAt(M::MT_MOUSEENTER, 2, 2)},
         "18 18"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SGS_SceneInput input;
        for (const OS_InputMessage& message : c.messages) InputPut(input, message);
        // No SceneInput_PeekPickPosition call comes before this, so the whole batch is handed out
        // even where positions differ, as with 1,1 and then 2,2.
        SGS_SceneInput::Queue& queue = input.SceneInput_TakeQueue();
        EXPECT_EQ(InputDescribe(queue), c.queued);
        if (std::string(c.name) == "two file drops")
        {
            // The description shows type and position, which are equal for both drops. The texts
            // prove that two separate drops arrived, in order.
            EXPECT_EQ(Narrow(queue[0].m_Message.m_Strings[0]) + Narrow(queue[1].m_Message.m_Strings[0]), "ab");
        }
        // The first take emptied the input, so a second one without new messages has nothing to
        // hand out.
        EXPECT_EQ(InputDescribe(input.SceneInput_TakeQueue()), "");
    }
    // The replacing message brings its header.
    SGS_SceneInput input;
    // Two moves with headers 0 and 2: one entry is left, and it must carry 2. Keeping the old
    // header would pair the new position with the wrong one.
    InputPut(input, InputAt(M::MT_MOUSEMOVE, 1, 1), 0);
    InputPut(input, InputAt(M::MT_MOUSEMOVE, 2, 2), 2);
    EXPECT_EQ(InputDescribe(input.SceneInput_TakeQueue()), "1@2,2/2");
}

// Routers are asked from the highest priority down, and a message enters the queue after the last
// of them has let it pass.
TEST(SceneInputQueue, RoutersByPriorityExactNameAndOwnership)
{
    std::vector<std::string> log;
    int deleted = 0;
    // Must come from the heap, since m_OwnedByScene makes the queue delete it when the queue
    // itself ends.
    auto* owned = new InputTestRouter(u"SGX_BackGround", &log);
    owned->m_OwnedByScene = 1;
    owned->m_Deleted = &deleted;
    // Lives on the stack without the ownership mark, so the queue may unlink it but must not
    // delete it. It is declared outside the inner block in order to outlive the queue.
    InputTestRouter kept(u"SGS_Overlay", &log);
    kept.m_Deleted = &deleted;
    InputTestRouter high(u"high", &log);
    {
        SGS_SceneInput input;
        input.SceneInput_AddRouter(owned, 0);
        input.SceneInput_AddRouter(&kept, 5);
        input.SceneInput_AddRouter(&high, 5); // behind the router of equal priority
        // Adding a router again at its old priority must leave its place alone. Taking it out and
        // inserting it anew would put it behind "high", since equal priorities line up in order of
        // arrival.
        input.SceneInput_AddRouter(&kept, 5); // already there: stays in front
        InputPut(input, InputAt(OS_InputMessage::MT_MOUSEMOVE, 1, 1), 4);
        EXPECT_EQ(log, (std::vector<std::string>{"SGS_Overlay:1/4", "high:1/4", "SGX_BackGround:1/4"}));
        EXPECT_EQ(InputDescribe(input.SceneInput_GetWriteQueue()), "1@1,1/4");

        // A router that takes the message ends its road before the queue.
        log.clear();
        high.m_Answer = [](InputTestRouter*) { return 1; };
        InputPut(input, InputAt(OS_InputMessage::MT_MOUSEWHEEL, 1, 1));
        EXPECT_EQ(log, (std::vector<std::string>{"SGS_Overlay:17/0", "high:17/0"}));
        // The wheel message is missing here: "high" returned 1, so neither the background router
        // nor the queue got it, and the earlier move is still alone.
        EXPECT_EQ(InputDescribe(input.SceneInput_GetWriteQueue()), "1@1,1/4");

        // Another priority moves the router.
        log.clear();
        // 9 beats 5, so the router that stood last at priority 0 is now asked first. It is moved,
        // not added twice: the log below names it once.
        input.SceneInput_AddRouter(owned, 9);
        high.m_Answer = nullptr;
        InputPut(input, InputKey(OS_InputMessage::MT_KEYUP, 0x41));
        EXPECT_EQ(log, (std::vector<std::string>{"SGX_BackGround:29/0", "SGS_Overlay:29/0", "high:29/0"}));

        // The name must match in full and in case. A name one letter short, one in lower case and
        // one with an extra character each find nothing.
        EXPECT_EQ(input.SceneInput_FindRouter(u"SGS_Overlay"), &kept);
        EXPECT_EQ(input.SceneInput_FindRouter(u"SGS_Overla"), nullptr);
        EXPECT_EQ(input.SceneInput_FindRouter(u"sgs_overlay"), nullptr);
        EXPECT_EQ(input.SceneInput_FindRouter(u"SGS_Overlay2"), nullptr);
        // Moving a router to another priority must not count as letting go of it, so the owned one
        // is still alive here.
        EXPECT_EQ(deleted, 0);
    }
    // Only the owned router died with the queue; the other was let go of.
    EXPECT_EQ(deleted, 1);
    // The queue has cleared the link, so the router no longer refers to a list that is gone.
    EXPECT_EQ(kept.m_Link.Node_GetList(), nullptr);
}

TEST(SceneInputQueue, RoutersMayDeleteThemselvesAndOthersWhileRouting)
{
    std::vector<std::string> log;
    SGS_SceneInput input;
    auto* first = new InputTestRouter(u"first", &log);
    auto* second = new InputTestRouter(u"second", &log);
    auto* third = new InputTestRouter(u"third", &log);
    InputTestRouter last(u"last", &log);
    input.SceneInput_AddRouter(first, 4);
    input.SceneInput_AddRouter(second, 3);
    input.SceneInput_AddRouter(third, 2);
    input.SceneInput_AddRouter(&last, 1);
    // The first deletes itself and the router after it; the walk goes on with the third.
    first->m_Answer = [second](InputTestRouter* self)
    {
        // At this moment "second" is the next router of the walk, so a next pointer fetched before
        // the call and followed afterwards would dangle. It also has to go before self, because
        // the captured pointer is stored inside self's m_Answer.
        delete second;
        delete self;
        return 0;
    };
    third->m_Answer = [](InputTestRouter* self)
    {
        delete self;
        return 0;
    };
    InputPut(input, InputAt(OS_InputMessage::MT_MOUSEMOVE, 1, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"first:1/0", "third:1/0", "last:1/0"}));
    // Three of four routers deleted themselves or were deleted, and the list counts one.
    // Destroying a router therefore takes it out of the list.
    EXPECT_EQ(input.SceneInput_GetRouters().ListDLL_GetCount(), 1);
    // Each router that was asked returned 0, so the message still reaches the queue although
    // routers vanished on its way.
    EXPECT_EQ(InputDescribe(input.SceneInput_GetWriteQueue()), "1@1,1");
}

TEST(SceneInputQueue, MessagesAtANewPositionWaitForThePickThere)
{
    using M = OS_InputMessage;
    SGS_SceneInput input;
    MAT_Vector2 at{0.0f, 0.0f};
    InputPut(input, InputAt(M::MT_MOUSEMOVE, 1, 1));
    InputPut(input, InputKey(M::MT_KEYDOWN, 0x41));
    // The offset is four float steps above 1, so x really differs from the first move, though the
    // stream's six digits print it as 1. The press is not merged with the move because its type
    // differs and a key lies between them.
    InputPut(input, InputAt(M::MT_MOUSELBUTTONDOWN, 1.0f + 0x1p-21f, 1)); // within 2^-20: the same point
    InputPut(input, InputAt(M::MT_MOUSEMOVE, 5, 5));
    InputPut(input, InputKey(M::MT_KEYUP, 0x41));
    // Takes the position of the first queued message that has one and makes it the limit for the
    // next take. It therefore has to come before SceneInput_TakeQueue.
    ASSERT_EQ(input.SceneInput_PeekPickPosition(at), 1);
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 1.0f);
    // Peeking also updates the static pointer position, which is shared beyond this one input
    // object.
    EXPECT_EQ(SGS_SceneInput::GetStaticLastPointerPosition().x, 1.0f);
    // The batch ends before the move to 5,5. The key up behind that move waits too, although it
    // has no position, because handing it out early would change the order of the input.
    EXPECT_EQ(InputDescribe(input.SceneInput_TakeQueue()), "1@1,1 28 3@1,1");

    // The rest comes first at the next tick, once picked at its position; a newer message at
    // another position waits once more.
    InputPut(input, InputAt(M::MT_MOUSEWHEEL, 7, 7));
    ASSERT_EQ(input.SceneInput_PeekPickPosition(at), 1);
    EXPECT_EQ(at.x, 5.0f);
    // The two leftovers come out ahead of the wheel message that arrived later. The wheel at 7,7
    // lies away from the picked 5,5 and stays behind for another round.
    EXPECT_EQ(InputDescribe(input.SceneInput_TakeQueue()), "1@5,5 29");
    InputPut(input, InputKey(M::MT_KEYDOWN, 0x42));
    ASSERT_EQ(input.SceneInput_PeekPickPosition(at), 1);
    EXPECT_EQ(InputDescribe(input.SceneInput_TakeQueue()), "17@7,7 28");

    // Without a positioned message the pick position is (-1, -1) and nothing is held back.
    InputPut(input, InputKey(M::MT_KEYDOWN, 0x42));
    // The earlier takes have drained the queue and only a key is in it, so there is nothing to
    // pick and the call returns 0.
    EXPECT_EQ(input.SceneInput_PeekPickPosition(at), 0);
    EXPECT_EQ(input.SceneInput_GetPickPosition().x, -1.0f);
    EXPECT_EQ(input.SceneInput_GetPickPosition().y, -1.0f);
    EXPECT_EQ(input.SceneInput_GetFlags() & SGS_SceneInput::FLAG_PICK_POSITION, 0u);
    InputPut(input, InputAt(M::MT_MOUSEMOVE, 9, 9));
    // The move arrived after the peek that found no position. With no pick position set there is
    // nothing to compare it with, so it goes out together with the key.
    EXPECT_EQ(InputDescribe(input.SceneInput_TakeQueue()), "28 1@9,9");
}

namespace
{
// The platform's modifier keys as the test sets them.
class KeysOs : public SceneTestOs
{
public:
    // The arguments are ignored. Modifier state comes from these fields at the time the scene asks
    // and not from the key message, so a test must set them before the step runs.
    int OS_IsShiftDown(int, int) override { return m_Shift; }
    int OS_IsControlDown(int, int) override { return m_Control; }
    int OS_IsAltDown(int, int) override { return m_Alt; }
    int m_Shift = 0, m_Control = 0, m_Alt = 0;
};

class KeysWindow : public SceneTestWindow
{
public:
    // Counts the requests, so a test can tell one toggle from none or two.
    void AppWindow_ToggleFullScreen() override { ++m_Toggles; }
    int m_Toggles = 0;
};

// Writes the scene's keyboard, command and drop events into a log.
class KeysListener : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(KeysListener, "KeysListener", RTTI_Node)

public:
    // Connects each event to a handler slot of its own. The log is stored first, since every
    // handler writes through m_Log without a null check, and it must stay alive as long as the
    // scene can fire.
    void Watch(SGS_Scene* scene, std::vector<std::string>* log)
    {
        m_Log = log;
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_Handlers[0], &KeysListener::OnKeyboard);
        EVS_Connect(scene->AppCommandReceived, scene, this, m_Handlers[1], &KeysListener::OnCommand);
        EVS_Connect(scene->DroppedFile, scene, this, m_Handlers[2], &KeysListener::OnFiles);
        EVS_Connect(scene->DroppedUrl, scene, this, m_Handlers[3], &KeysListener::OnUrl);
        EVS_Connect(scene->DroppedText, scene, this, m_Handlers[4], &KeysListener::OnText);
        EVS_Connect(scene->MemberReceivedFile, scene, this, m_Handlers[5], &KeysListener::OnMemberFiles);
    }
    void OnKeyboard(const EVS_RecordT<const OS_InputMessage*>& r)
    {
        // Both values are printed in decimal: a key down of 0x41 becomes "keyboard 28 65".
        m_Log->push_back("keyboard " + std::to_string(r.Arg<0>()->m_Type) + " " +
                         std::to_string(r.Arg<0>()->m_Character));
    }
    void OnCommand(const EVS_RecordT<uint32_t>& r) { m_Log->push_back("command " + std::to_string(r.Arg<0>())); }
    // Puts a space before each name, so the callers' prefix needs none: "files" and two names give
    // "files a.png b.txt".
    static std::string Files(const CON_Array1D<MOS_FileName>* files)
    {
        std::string out;
        for (const MOS_FileName& file : *files) out += " " + Narrow(file.FileName_GetFullName());
        return out;
    }
    void OnFiles(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& r) { m_Log->push_back("files" + Files(r.Arg<0>())); }
    void OnUrl(const EVS_RecordT<const MOS_StringT<24, 1>*>& r) { m_Log->push_back("url " + Narrow(*r.Arg<0>())); }
    void OnText(const EVS_RecordT<const MOS_StringT<24, 1>*>& r) { m_Log->push_back("text " + Narrow(*r.Arg<0>())); }
    void OnMemberFiles(const EVS_RecordT<const CON_Array1D<MOS_FileName>*, SGS_Member*>& r)
    {
        m_Log->push_back("member files" + Files(r.Arg<0>()) + " to " + Narrow(r.Arg<1>()->Node_GetName()));
    }

private:
    std::vector<std::string>* m_Log = nullptr;
    // One slot per connection made in Watch; a further event needs a larger array.
    EVS_HandlerTemplate<KeysListener> m_Handlers[6];
};

class SceneKeysTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Keys = new KeysOs();
        m_Os = m_Keys;
        m_KeysWindow = new KeysWindow();
        m_Window = m_KeysWindow;
        StartRenderer();
        TST_GetSceneSwitches().isSwitchOn = [this](int32_t which)
        {
            // Nonzero, the default here, lets the developer keys act; 0 mutes them. Switches other
            // than the two named here answer 0.
            if (which == SGS_SceneSwitches::SWITCH_DO_NOT_TELL) return m_DoNotTell;
            return which == SGS_SceneSwitches::SWITCH_SHOW_RENDER_ORDER ? m_RenderOrderKey : 0;
        };
        TST_GetSceneHost().cycleVideoModeLevel = [this] { ++m_VideoModeCycles; };
        TST_GetPresenceView().addLocalNotification = [this](const MOS_StringT<24, 1>& kind, const MOS_StringT<24, 1>& text,
                                               const MOS_StringT<24, 1>& second, int32_t id, int32_t shortDisplay)
        {
            // Joins all five arguments, so one comparison covers them. An empty second text shows
            // as two bars in a row: "generic-info|AO Textures OFF||1|1".
            m_Notes.push_back(Narrow(kind) + "|" + Narrow(text) + "|" + Narrow(second) + "|" + std::to_string(id) +
                              "|" + std::to_string(shortDisplay));
        };
    }
    void TearDown() override
    {
        // Null unless a test created a controller. It is deleted ahead of the base class's
        // TearDown, while the test world still stands.
        if (m_Controller) DeleteNode(m_Controller);
        SceneWorld::TearDown();
    }

    // Hands the message to the scene's viewport and runs a beat.
    void Send(SGS_Scene* scene, const OS_InputMessage& message)
    {
        // A failed ASSERT in a helper leaves the helper and not the calling test, so the test
        // would run on without the message having been sent.
        ASSERT_NE(scene->Scene_GetViewport(), nullptr);
        scene->Scene_GetViewport()->Viewport_FireUserInput(&message);
        // Counting up first gives every step a new beat number; the message fired above is handled
        // within this beat.
        Beat(scene, ++m_Beat);
    }
    // Sets all three modifiers on each call, so none stays held from an earlier press.
    void KeyUp(SGS_Scene* scene, uint8_t key, int shift = 0, int control = 0, int alt = 0)
    {
        m_Keys->m_Shift = shift;
        m_Keys->m_Control = control;
        m_Keys->m_Alt = alt;
        Send(scene, InputKey(OS_InputMessage::MT_KEYUP, key));
    }

    KeysOs* m_Keys = nullptr;
    KeysWindow* m_KeysWindow = nullptr;
    SGS_SceneController* m_Controller = nullptr;
    int32_t m_DoNotTell = 1;
    int32_t m_RenderOrderKey = 0;
    int m_VideoModeCycles = 0;
    uint32_t m_Beat = 0;
    std::vector<std::string> m_Notes;
};
} // namespace

TEST_F(SceneKeysTest, ViewportInputIsQueuedAndKeysAlsoReachTheParentScene)
{
    SGS_Scene* parent = MakeScene(0, u"parent");
    SGS_Scene* child = MakeScene(2, u"child");
    child->Scene_SetParentScene(parent);
    const OS_InputMessage key = InputKey(OS_InputMessage::MT_KEYDOWN, 0x41);
    const OS_InputMessage move = InputAt(OS_InputMessage::MT_MOUSEMOVE, 3, 4);
    child->Scene_GetViewport()->Viewport_FireUserInput(&key);
    child->Scene_GetViewport()->Viewport_FireUserInput(&move);
    EXPECT_EQ(InputDescribe(child->Scene_GetInput().SceneInput_GetWriteQueue()), "28 1@3,4");
    // The parent received the key but not the move.
    EXPECT_EQ(InputDescribe(parent->Scene_GetInput().SceneInput_GetWriteQueue()), "28");

    // The step hands the keys to the keyboard handler, whatever the focus.
    std::vector<std::string> log;
    KeysListener listener;
    listener.Watch(child, &log);
    // One beat empties the child's queue. The move is used up as well, but it raises no keyboard
    // event, so the log holds the key alone.
    Beat(child, 1);
    EXPECT_EQ(log, std::vector<std::string>{"keyboard 28 65"});
    EXPECT_EQ(InputDescribe(child->Scene_GetInput().SceneInput_GetWriteQueue()), "");
}

TEST_F(SceneKeysTest, DeveloperKeysByModifierSwitchAndFocus)
{
    SGS_Scene* scene = MakeScene(0);
    // Exists to take the focus away from the first scene in the rows marked as not focused.
    SGS_Scene* other = MakeScene(0, u"other");
    std::vector<std::string> log;
    KeysListener listener;
    listener.Watch(scene, &log);
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);

    // Single bits, so a row can combine them: S | A is 5, and testing it with C gives 0.
    enum
    {
        S = 1, // shift
        C = 2, // control
        A = 4, // alt
    };
    // The id in the note is the index of the changed flag bit: 0x10 goes with 4 and 0x400 with 10.
    // Where a key changes two bits at once, the higher one counts: 0x60 is bits 5 and 6 and
    // reports 6. A set bit reads as OFF in the notes, except for 0x1000, where set means ON.
    const struct
    {
        uint8_t key;
        int modifiers;
        uint32_t before;
        uint32_t after;
        const char* note; // text|id, or "" for none
        int doNotTell = 1;
        bool focused = true;
        OS_InputMessage::MESSAGE_TYPE type = OS_InputMessage::MT_KEYUP;
        // Key 0x76 steps the video mode on key up in the focused scene, even with the developer
        // switch at 0. Without the focus it does not.
        int videoCycles = 0;
    } cases[] = {
        {0x72, 0, 0, 0x2, "AO Textures OFF|1"},
        {0x72, 0, 0x2, 0, "AO Textures ON|1"},
        {0x72, S, 0, 0x10, "Normal Maps OFF|4"},
        {0x73, 0, 0, 0x4, "Self Illumination OFF|2"},
        {0x73, S, 0, 0x60, "Specular/Roughness Maps OFF|6"},
        {0x73, S, 0x60, 0, "Specular/Roughness Maps ON|6"},
        {0x74, 0, 0, 0x88, "Environment/Metalness Maps OFF|7"},
        {0x74, S, 0, 0x1, "Diffuse Textures OFF|0"},
        {0x75, 0, 0, 0x400, "Spherical Lights OFF|10"},
        {0x75, S, 0, 0x800, "Particle Emitters OFF|11"},
        {0x75, C, 0, 0, ""},
        {0x75, C | S, 0, 0, ""},
        {0x76, S, 0, 0x1000, "Forced PBR shader ON|12", 1, true, OS_InputMessage::MT_KEYUP, 1},
        {0x76, S, 0x1000, 0, "Forced PBR shader OFF|12", 1, true, OS_InputMessage::MT_KEYUP, 1},
        {0x76, S | A, 0, 0x1000, "Forced PBR shader ON|12", 1, true, OS_InputMessage::MT_KEYUP, 1},
        {0x76, 0, 0, 0, "", 0, true, OS_InputMessage::MT_KEYUP, 1},
        {0x72, 0, 0, 0, "", 0},
        {0x72, 0, 0, 0, "", 1, false},
        {0x76, 0, 0, 0, "", 1, false},
        {0x72, 0, 0, 0, "", 1, true, OS_InputMessage::MT_KEYDOWN},
        {0x41, S | C | A, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("key " + std::to_string(c.key) + " modifiers " + std::to_string(c.modifiers) + " before " +
                     std::to_string(c.before) + " switch " + std::to_string(c.doNotTell) + " focus " +
                     std::to_string(c.focused) + " type " + std::to_string(c.type));
        (c.focused ? scene : other)->Scene_GetViewport()->Viewport_Raise(1);
        // The renderer is shared by all rows, so its flags are set anew each time; otherwise one
        // row's result would become the next row's start.
        renderer->m_RenderFlags = c.before;
        m_DoNotTell = c.doNotTell;
        m_Notes.clear();
        log.clear();
        m_VideoModeCycles = 0;
        m_Keys->m_Shift = c.modifiers & S;
        m_Keys->m_Control = c.modifiers & C;
        m_Keys->m_Alt = c.modifiers & A;
        // The key goes to the same scene in every row, also when the other one was raised, so
        // those rows differ in focus and not in where the message arrives.
        Send(scene, InputKey(c.type, c.key));
        // Checked for every row: switch, focus and key direction limit the developer action, but
        // the keyboard event is raised regardless.
        EXPECT_EQ(log, std::vector<std::string>{"keyboard " + std::to_string(c.type) + " " + std::to_string(c.key)});
        EXPECT_EQ(renderer->m_RenderFlags, c.after);
        std::vector<std::string> notes;
        if (*c.note)
        {
            const std::string note = c.note;
            const size_t bar = note.find('|');
            // Rebuilds the full notification from the short form: "Normal Maps OFF|4" becomes
            // "generic-info|Normal Maps OFF||4|1". An empty note expects no notification at all.
            notes.push_back("generic-info|" + note.substr(0, bar) + "||" + note.substr(bar + 1) + "|1");
        }
        EXPECT_EQ(m_Notes, notes);
        EXPECT_EQ(m_VideoModeCycles, c.videoCycles);
    }
}

TEST_F(SceneKeysTest, F6StepsTheRenderOrderNeverBelowZero)
{
    m_RenderOrderKey = 1;
    SGS_Scene* scene = MakeScene(0);
    scene->Scene_GetViewport()->Viewport_Raise(1);
    ASSERT_EQ(scene->Scene_GetDrawLimit(), 1);
    std::vector<int32_t> steps;
    // Pairs of shift and control. Shift steps up, its absence steps down, and control does not
    // change the direction. From 1 the limit goes to 0, stays at 0 instead of reaching -1, then
    // runs 1, 2, 1, 2.
    const int presses[][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& press : presses)
    {
        KeyUp(scene, 0x75, press[0], press[1]);
        steps.push_back(scene->Scene_GetDrawLimit());
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 1, 2, 1, 2}));

    // Without the scene flag F6 leaves the step alone.
    scene->Scene_SetFlags(scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_RENDER_ORDER_KEY));
    // With shift held this press would have raised the limit to 3, so an unchanged 2 shows that
    // the flag blocks the key.
    KeyUp(scene, 0x75, 1);
    EXPECT_EQ(scene->Scene_GetDrawLimit(), 2);
}

TEST_F(SceneKeysTest, F8RequestsAScreenshotAndF11TogglesTheWindowMode)
{
    m_Controller = static_cast<SGS_SceneController*>(m_Factory.Node_Create(u"sgs_scenecontroller", u"controller", 0));
    ASSERT_NE(m_Controller, nullptr);
    // Gives the scene its way to the controller, which is where the screenshot request is stored.
    TST_GetSceneHost().sceneController = [this] { return m_Controller; };
    SGS_Scene* scene = MakeScene(0);
    scene->Scene_GetViewport()->Viewport_Raise(1);

    KeyUp(scene, 0x7A);
    EXPECT_EQ(m_KeysWindow->m_Toggles, 1);
    // With the switch at 0 both keys must do nothing: the request keeps its zero flags, and the
    // toggle count stays at the 1 from the press before.
    m_DoNotTell = 0;
    KeyUp(scene, 0x77);
    KeyUp(scene, 0x7A);
    EXPECT_EQ(m_Controller->SceneController_GetScreenShot().m_Flags, 0u);
    EXPECT_EQ(m_KeysWindow->m_Toggles, 1);

    m_DoNotTell = 1;
    KeyUp(scene, 0x77, 1, 1, 1);
    const SGS_SceneController::ScreenShot& shot = m_Controller->SceneController_GetScreenShot();
    EXPECT_EQ(shot.m_Scene.Get(), scene);
    // Together 0xC5, asked for with all three modifiers held. The whole value is compared, so an
    // additional bit would fail as well as a lost one.
    EXPECT_EQ(shot.m_Flags, 0x84u | 0x40u | 0x1u);
    EXPECT_EQ(shot.m_CornerB.x, 0);
    EXPECT_TRUE(shot.m_Camera.StringMemory_IsEmpty());
    const std::string name = Narrow(shot.m_File.FileName_GetName());
    // Finding the prefix at index 0 means the name starts with it. What follows the prefix is left
    // open, and the name is printed on failure.
    EXPECT_EQ(name.rfind("tarvo-snapshot-", 0), 0u) << name;
    EXPECT_EQ(Narrow(shot.m_File.FileName_GetExtension()), ".tga");
}

TEST_F(SceneKeysTest, CommandsAndDrops)
{
    using M = OS_InputMessage;
    SGS_Scene* scene = MakeScene(0);
    std::vector<std::string> log;
    KeysListener listener;
    listener.Watch(scene, &log);

    OS_InputMessage command(MAT_Vector2{0.0f, 0.0f}, M::MT_COMMAND);
    // The command number travels in m_Flags and comes out as the event's argument: "command 7".
    command.m_Flags = 7;
    // Each file drop raises its own event with its full list, while link and text drops pass on
    // just their first string. Drops with no string or an empty text, and the notification
    // message, raise nothing.
    const struct
    {
        const char* name;
        std::vector<OS_InputMessage> messages;
        std::vector<std::string> events;
    } cases[] = {
        {"command", {command}, {"command 7"}},
        {"two file drops in one tick",
         {InputDrop(M::MT_DROP_FILE, {u"a.png", u"b.txt"}), InputDrop(M::MT_DROP_FILE, {u"c.jpg"})},
         {"files a.png b.txt", "files c.jpg"}},
        {"link and text with their first text",
         {InputDrop(M::MT_DROP_URL, {u"http://a", u"http://b"}), InputDrop(M::MT_DROP_TEXT, {u"hello", u"x"})},
         {"url http://a", "text hello"}},
        {"empty lists and texts", {InputDrop(M::MT_DROP_FILE, {}), InputDrop(M::MT_DROP_URL, {}),
                                   InputDrop(M::MT_DROP_TEXT, {u""}), InputKey(M::MT_NOTIFICATION, 1)},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        // All messages of a row are fired before the single beat, so one step has to work through
        // them in order.
        for (const OS_InputMessage& message : c.messages) scene->Scene_GetViewport()->Viewport_FireUserInput(&message);
        Beat(scene, ++m_Beat);
        EXPECT_EQ(log, c.events);
    }
}

TEST_F(SceneKeysTest, FilesDroppedOnTheTouchedMember)
{
    SGS_Scene* scene = MakeScene(0);
    std::vector<std::string> log;
    KeysListener listener;
    listener.Watch(scene, &log);
    TST_Probe* touched = MakeProbe(scene, u"touched");
    ASSERT_NE(touched, nullptr);
    // The member is marked touchable before it is put into the touched channel, and the assertion
    // below makes sure that it really got there.
    touched->Member_SetFlags(SGS_Member::MF_TOUCHABLE);
    scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, touched);
    ASSERT_EQ(scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), touched);
    // Only the simulation tick: without a pointer scene the time step would let go of the member.
    const auto drop = [&](const OS_InputMessage& message)
    {
        log.clear();
        scene->Scene_GetViewport()->Viewport_FireUserInput(&message);
        ++m_Beat;
        scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        // Returns a copy, so each result holds the events of one drop even though the log is
        // cleared on the next call.
        return log;
    };
    // The scene's own event comes first, then the touched member is told with the same list of
    // files.
    EXPECT_EQ(drop(InputDrop(OS_InputMessage::MT_DROP_FILE, {u"a.png", u"b.png"})),
              (std::vector<std::string>{"files a.png b.png", "member files a.png b.png to probe-touched"}));
    // The member is still touched here, yet a link raises the scene's event alone.
    EXPECT_EQ(drop(InputDrop(OS_InputMessage::MT_DROP_URL, {u"http://a"})), std::vector<std::string>{"url http://a"});

    // A member that waits for deletion receives nothing.
    touched->m_Flags |= DAB_Node::FLAG_GARBAGE;
    EXPECT_EQ(drop(InputDrop(OS_InputMessage::MT_DROP_FILE, {u"a.png"})), std::vector<std::string>{"files a.png"});
    // The flag was set by hand and the member was not really being deleted, so it is taken back
    // before the fixture tears the world down.
    touched->m_Flags &= ~uint32_t(DAB_Node::FLAG_GARBAGE);
}
