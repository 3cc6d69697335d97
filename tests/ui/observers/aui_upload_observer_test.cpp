// The upload observer: targets read from data, the drop-down filled with the enabled ones, choosing
// a target, the upload with or without the wall, cancelling, the wall choice and the comment field,
// presses beside the open list, hostile target lists, and the class records of the observers.
#include "ui/observers/aui_upload_observer.h"

#include "observer_test_support.h"

#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "ui/observers/aui_gallery_control_observer.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"

namespace
{
using namespace observer_test;
using UText = AUI_UploadObserver::Text;

// One target of the data: index name, key, text and enabled value; a null text or enabled leaves
// that child out, and kind "node" makes the target a plain node instead of a text.
struct TargetRow
{
    // The name of the child node; the observer looks targets up by the names "0", "1" and so on,
    // not by their order.
    const char16_t* index;
    // Stored as the value of the target's own string, so a plain target has no place for it.
    const char16_t* key;
    const char16_t* text;
    int enabled; // -1: no "enabled"
    bool plain = false;
};

// The targets hang under m_Options as data nodes. LoadOptions copies them into the observer's
// list, and the later calls work on that list, so a test adds its targets before loading.
class UploadTest : public ObserverWorld
{
protected:
    void SetUp() override
    {
        ObserverWorld::SetUp();
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 0);
    }
    void TearDown() override
    {
        // The recorder goes before the observer it listens to, and both go before the data and the
        // nodes. Only the root of the data is deleted here, since the targets are attached below
        // it.
        m_Events.reset();
        m_Observer.reset();
        m_Factory.Factory_DeleteNode(&m_Options, 0, 1);
        ObserverWorld::TearDown();
    }

    void AddTarget(const TargetRow& row)
    {
        DAB_Node* target =
            m_Factory.Node_Create(row.plain ? u"dab_node" : u"dab_string", row.index, row.plain ? 0 : 1);
        // The cast holds only for a target created as a string, so a plain one must skip it.
        if (!row.plain) static_cast<DAB_String*>(target)->String_SetValue(MOS_StringTemp(row.key), 0);
        if (row.text)
        {
            auto* text = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"text", 1));
            text->String_SetValue(MOS_StringTemp(row.text), 0);
            target->Node_ChildAttach(text);
        }
        // 0 is a real value and means switched off; only a negative number leaves the child out.
        if (row.enabled >= 0)
        {
            auto* enabled = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"enabled", 1));
            // The value gets its one element before element 0 is written.
            enabled->Value_SetCount(1);
            enabled->S32_SetValue(row.enabled, 0);
            target->Node_ChildAttach(enabled);
        }
        m_Options->Node_ChildAttach(target);
    }
    // The dialog attached with the three targets "user" (on), "room" (off) and "gallery" (on).
    void Attach(bool standardTargets = true)
    {
        // Layout and targets come first, then the observer is attached and loads the targets. The
        // events are connected last, so nothing raised while setting up is recorded.
        LoadLayout("upload", UploadLayout());
        if (standardTargets)
            for (const TargetRow& row :
                 {TargetRow{u"0", u"user", u"My pictures", 1}, TargetRow{u"1", u"room", u"This room", 0},
                  TargetRow{u"2", u"gallery", u"My gallery", 1}})
                AddTarget(row);
        m_Observer = std::make_unique<AUI_UploadObserver>();
        m_Observer->AttachToUploadWindow(m_Handler.get());
        m_Observer->LoadOptions(m_Options);
        m_Events = std::make_unique<EventRecorder>();
        m_Events->Listen(m_Observer->UploadPressed, m_Observer.get(), "UploadPressed");
        m_Events->Listen(m_Observer->UploadToWallPressed, m_Observer.get(), "UploadToWallPressed");
        m_Events->Listen(m_Observer->CancelPressed, m_Observer.get(), "CancelPressed");
    }
    // The notification goes straight to the observer, without any mouse input. The answer is 0
    // when the release is used up and 1 when it passes on.
    int32_t Release(USI_Node* source)
    {
        USI_NotificationEvent n;
        n.name = u"ButtonReleased";
        n.source = source;
        return m_Observer->ProcessNotificationEvent(n);
    }
    int32_t Release(const char16_t* name)
    {
        USI_Node* source = Node(name);
        EXPECT_NE(source, nullptr) << Narrow(name);
        return Release(source);
    }
    // Opens the drop-down and lets its window finish showing.
    void OpenList()
    {
        EXPECT_EQ(Release(u"ListButtonOpen"), 0);
        // Right after the release the window may still be on its way to being shown; one second of
        // time lets it finish.
        Tick(1.0f);
        ASSERT_EQ(List()->state, USI_Node_Window::STATE_SHOWN);
    }
    USI_Node_Window* List() { return Node<USI_Node_Window>(u"ListWindow"); }
    // A window that is still appearing counts as open and one that is disappearing as closed, so
    // the answer is right without waiting for the transition.
    bool ListOpen()
    {
        const int32_t s = List()->state;
        return s == USI_Node_Window::STATE_SHOWN || s == USI_Node_Window::STATE_SHOWING;
    }
    int32_t Background() { return Node<USI_Node_Switch>(u"BackgroundSwitch")->ActiveChild; }
    USI_Node_Choice* Wall() { return Node<USI_Node_Choice>(u"UploadToWallChoice"); }
    USI_Node_Edit* Comment() { return Node<USI_Node_Edit>(u"CommentEdit"); }
    void ToggleWall()
    {
        // The choice has to change before the notification is sent, because the observer sets the
        // comment field by the new state. The notification itself always passes on.
        Wall()->StepChoice();
        USI_NotificationEvent n;
        n.name = u"ChoiceToggled";
        n.source = Wall();
        EXPECT_EQ(m_Observer->ProcessNotificationEvent(n), 1);
    }
    std::vector<std::string> Take() { return m_Events->Take(); }

    // Declared before the data it creates, since TearDown needs it to delete m_Options.
    DAB_Factory m_Factory;
    DAB_Node* m_Options = nullptr;
    std::unique_ptr<AUI_UploadObserver> m_Observer;
    std::unique_ptr<EventRecorder> m_Events;
};

TEST_F(UploadTest, TargetsAreReadFromData)
{
    LoadLayout("upload", UploadLayout());
    for (const TargetRow& row : {TargetRow{u"0", u"user", u"My pictures", 1},
                                 TargetRow{u"2", u"gallery", u"My gallery", 1}, // "1" missing
                                 TargetRow{u"3", u"plain", u"Plain", 1, true},  // not a text
                                 TargetRow{u"4", u"notext", nullptr, 1},        // no "text"
                                 TargetRow{u"5", u"noflag", u"No flag", -1},    // no "enabled"
                                 TargetRow{u"6", u"two", u"Two", 2}})           // not 1
        AddTarget(row);
    // This observer is not attached to any window: reading targets needs only the data.
    AUI_UploadObserver observer;
    observer.LoadOptions(m_Options);
    // A target without text is kept with an empty one, and a missing flag counts as off. A missing
    // index or a target that is not a string is left out without ending the search.
    struct Expected
    {
        const char* key;
        const char* text;
        int32_t enabled;
    };
    // Six children: "0" to "5" are looked up, so "6" is past the count.
    const Expected expected[] = {{"user", "My pictures", 1},
                                 {"gallery", "My gallery", 1},
                                 {"notext", "", 1},
                                 {"noflag", "No flag", 0}};
    const auto& options = observer.GetOptions();
    // ASSERT, because the loop below uses the same index for both lists.
    ASSERT_EQ(options.size(), std::size(expected));
    for (size_t i = 0; i < options.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Narrow(options[i].key), expected[i].key);
        EXPECT_EQ(Narrow(options[i].text), expected[i].text);
        EXPECT_EQ(options[i].enabled, expected[i].enabled);
    }
    // Loading again replaces the list; no node, no targets.
    observer.LoadOptions(nullptr);
    EXPECT_TRUE(observer.GetOptions().empty());
}

TEST_F(UploadTest, TheDropDownListsTheEnabledTargets)
{
    Attach();
    auto* background = Node<USI_Node_ScalableBitmap>(u"ListBackground");
    OpenList();
    auto* box = Node<USI_Node_ListBox>(u"ListBox");
    // Two of the three targets: the disabled "room" gets no row.
    EXPECT_EQ(box->itemCount, 2);
    EXPECT_EQ(box->NumOfVisibleItems, 2);
    auto* first = USI_Node_ListBoxItem::DynamicCast(box->FindNodeByName(u"ListItem0"));
    // Items are numbered by row, not by target: ListItem1 is the gallery, whose index in the data
    // is 2.
    auto* second = USI_Node_ListBoxItem::DynamicCast(box->FindNodeByName(u"ListItem1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Narrow(first->Text), "My pictures");
    // The action carries the target's key, so a released entry can be traced back to its target.
    EXPECT_EQ(Narrow(first->Action), "user");
    EXPECT_EQ(Narrow(second->Text), "My gallery");
    EXPECT_EQ(Narrow(second->Action), "gallery");
    // Two rows of 24 and 4 more; centred below the button at 9.
    EXPECT_EQ(background->Size.x, 140.0f);
    EXPECT_EQ(background->Size.y, 2 * 24.0f + 4.0f);
    // The background is placed by its centre: 2 * 24 + 4 = 52 high, so y = 26 + 9 = 35.
    EXPECT_EQ(background->m_Position.y, (2 * 24.0f + 4.0f) * 0.5f + 9.0f);
    EXPECT_EQ(background->m_Position.x, 5.0f);
    EXPECT_EQ(background->m_Position.z, 1.0f);

    // The drop-down button closes it again.
    EXPECT_EQ(Release(u"ListButtonOpen"), 0);
    EXPECT_FALSE(ListOpen());

    // Choosing the own gallery: its text, the list closed, the gallery background.
    OpenList();
    // The entry was fetched during the first opening and is used during the second, so its node
    // has to survive the reopening. Its release passes on with 1, unlike that of the drop-down
    // button.
    EXPECT_EQ(Release(second), 1);
    EXPECT_EQ(Narrow(Node<USI_Node_Text>(u"SelectionText")->Text), "My gallery");
    EXPECT_EQ(Narrow(m_Observer->GetSelectedKey()), "gallery");
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(Background(), 1);
    // Choosing a target raises none of the three events; only the dialog's buttons do.
    EXPECT_TRUE(Take().empty());
}

TEST_F(UploadTest, UploadGoesToTheWallOnlyForTheGalleryWithTheChoiceOn)
{
    Attach();
    // Nothing selected yet: the empty key.
    EXPECT_EQ(Release(u"UploadButton"), 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"UploadPressed ''"});

    // The wall choice starts switched on, so the comment field is open from the beginning.
    EXPECT_EQ(Wall()->GetChoiceIndex(), 1);
    EXPECT_TRUE(Comment()->IsEnabled());
    Comment()->SetText(MOS_StringTemp(u"Look at this"), 1);
    m_Observer->SelectOption(UText(u"gallery"));
    EXPECT_EQ(Background(), 1);
    EXPECT_EQ(Release(u"UploadButton"), 0);
    // The wall upload hands over the comment, not the key, as its target can only be the gallery.
    EXPECT_EQ(Take(), std::vector<std::string>{"UploadToWallPressed 'Look at this'"});

    ToggleWall();
    EXPECT_EQ(Wall()->GetChoiceIndex(), 0);
    EXPECT_FALSE(Comment()->IsEnabled());
    EXPECT_EQ(Release(u"UploadButton"), 0);
    // With the choice off the gallery is an ordinary target again, reported by its key.
    EXPECT_EQ(Take(), std::vector<std::string>{"UploadPressed 'gallery'"});
    ToggleWall();
    EXPECT_TRUE(Comment()->IsEnabled());

    // Another target ignores the wall choice.
    OpenList();
    // The choice was switched on again above, so the plain upload that follows comes from the
    // target alone.
    EXPECT_EQ(Release(Node(u"ListItem0")), 1);
    EXPECT_EQ(Background(), 0);
    EXPECT_EQ(Release(u"UploadButton"), 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"UploadPressed 'user'"});

    // Cancel and close, once each; other buttons pass on.
    EXPECT_EQ(Release(u"CancelButton"), 0);
    EXPECT_EQ(Release(u"CloseButton"), 0);
    // The close button raises the same event as the cancel button, hence the same name twice.
    EXPECT_EQ(Take(), (std::vector<std::string>{"CancelPressed", "CancelPressed"}));
    EXPECT_EQ(Release(u"OtherButton"), 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(UploadTest, PressesBesideTheOpenListCloseIt)
{
    Attach();
    USI_InputEvent press;
    press.type = USI_InputEvent::LEFT_DOWN;
    // Closed: every press passes on.
    EXPECT_EQ(m_Observer->ProcessInputEvent(press), 1);

    OpenList();
    // A press on an entry keeps it open for the entry's release; a middle press passes on.
    m_Handler->activeControl = Node<USI_Node_Control>(u"ListItem1");
    EXPECT_EQ(m_Observer->ProcessInputEvent(press), 1);
    EXPECT_TRUE(ListOpen());
    m_Handler->activeControl = nullptr;
    press.type = USI_InputEvent::MIDDLE_DOWN;
    EXPECT_EQ(m_Observer->ProcessInputEvent(press), 1);
    EXPECT_TRUE(ListOpen());
    for (int32_t type : {USI_InputEvent::LEFT_DOWN, USI_InputEvent::RIGHT_DOWN})
    {
        SCOPED_TRACE(type);
        // The first round finds the list still open after the middle press; the second has to
        // reopen what the first closed.
        if (!ListOpen()) OpenList();
        press.type = type;
        m_Handler->activeControl = Node<USI_Node_Control>(u"CancelButton");
        // The press is used up with 0, so the click that closes the list does not also reach the
        // cancel button beneath it.
        EXPECT_EQ(m_Observer->ProcessInputEvent(press), 0);
        EXPECT_FALSE(ListOpen());
        // Cleared, so that the next opening starts with no active control.
        m_Handler->activeControl = nullptr;
    }
}

TEST_F(UploadTest, EnablingAndSelectingTargets)
{
    Attach();
    m_Observer->SelectOption(UText(u"user"));
    // A disabled target, or one nobody has, keeps the selection.
    m_Observer->SelectOption(UText(u"room"));
    m_Observer->SelectOption(UText(u"nowhere"));
    EXPECT_EQ(Narrow(m_Observer->GetSelectedKey()), "user");
    EXPECT_EQ(Narrow(Node<USI_Node_Text>(u"SelectionText")->Text), "My pictures");

    // A default-constructed key addresses all targets at once; a given key, as below, only its
    // own.
    m_Observer->SetOptionEnabled(UText(), 0);
    for (const auto& option : m_Observer->GetOptions()) EXPECT_EQ(option.enabled, 0);
    m_Observer->SetOptionEnabled(UText(u"room"), 1);
    OpenList();
    // The list is filled from the current flags on opening, so the one enabled target becomes row
    // 0 whatever its place in the data.
    EXPECT_EQ(Node<USI_Node_ListBox>(u"ListBox")->itemCount, 1);
    EXPECT_EQ(Narrow(Node<USI_Node_ListBoxItem>(u"ListItem0")->Action), "room");
    m_Observer->SelectOption(UText(u"room"));
    EXPECT_EQ(Narrow(m_Observer->GetSelectedKey()), "room");
}

TEST_F(UploadTest, HostileTargetListsStayWithinTheListBox)
{
    LoadLayout("upload", UploadLayout());
    // Ten thousand targets, the first three with texts of 100 KB.
    const std::u16string longText(100 * 1024, u't');
    for (int i = 0; i < 10000; ++i)
    {
        // Copied into a string of its own, because the number's text is a temporary and AddTarget
        // still reads the characters in the next line.
        const std::u16string index = std::u16string(UText(i).StringMemory_GetText());
        // All targets share the key "k"; the count of 10000 below shows that equal keys are not
        // merged.
        AddTarget({index.c_str(), u"k", i < 3 ? longText.c_str() : u"short", 1});
    }
    m_Observer = std::make_unique<AUI_UploadObserver>();
    m_Observer->AttachToUploadWindow(m_Handler.get());
    m_Observer->LoadOptions(m_Options);
    EXPECT_EQ(m_Observer->GetOptions().size(), 10000u);
    // Released directly and not through OpenList, as only the filling matters here and not the
    // finished transition.
    EXPECT_EQ(Release(u"ListButtonOpen"), 0);
    auto* box = Node<USI_Node_ListBox>(u"ListBox");
    // All ten thousand are enabled, yet the box makes no more item nodes than its own limit.
    EXPECT_LE(int32_t(box->visibleItems.size()), USI_Node_ListBox::kMaxVisibleItems);
    // The long text arrives uncut: 100 * 1024 = 102400 characters.
    EXPECT_EQ(Narrow(box->visibleItems[0]->Text).size(), longText.size());
}

TEST_F(UploadTest, AMissingDialogWindowStopsTheAttachment)
{
    LoadLayout("bare", LayoutFile(WindowNode("Root", true, {WindowNode("Other", true, {})})));
    AUI_UploadObserver observer;
    observer.AttachToUploadWindow(m_Handler.get());
    EXPECT_EQ(observer.GetUploadWindow(), nullptr);
    // Without the dialog window the list window is not taken either, so the observer holds no
    // nodes at all.
    EXPECT_EQ(observer.GetListWindow(), nullptr);
    USI_NotificationEvent n;
    n.name = u"ButtonReleased";
    n.source = Node(u"Other");
    // A detached observer passes the release on and touches nothing.
    EXPECT_EQ(observer.ProcessNotificationEvent(n), 1);
}

} // namespace

namespace
{
// Both observers are managed classes under the node class and count their instances.
TEST(ObserverClasses, RecordsUnderTheNodeClass)
{
    RTTI_Class* gallery = AUI_GalleryControlObserver::GetStaticClass();
    RTTI_Class* upload = AUI_UploadObserver::GetStaticClass();
    EXPECT_EQ(Narrow(gallery->Class_GetName()), "AUI_GalleryControlObserver");
    EXPECT_EQ(Narrow(upload->Class_GetName()), "AUI_UploadObserver");
    EXPECT_EQ(gallery->Class_GetParent(), RTTI_Node::GetStaticClass());
    EXPECT_EQ(upload->Class_GetParent(), RTTI_Node::GetStaticClass());
    // Taken first, so the test does not depend on other instances that may be alive.
    const int32_t before = upload->Class_GetInstanceCount(0);
    {
        AUI_UploadObserver observer;
        AUI_GalleryControlObserver other;
        // One more and not two: the gallery observer is counted in its own class record.
        EXPECT_EQ(upload->Class_GetInstanceCount(0), before + 1);
    }
    // The end of the block has destroyed both, and the count must be back where it was.
    EXPECT_EQ(upload->Class_GetInstanceCount(0), before);
}
} // namespace
