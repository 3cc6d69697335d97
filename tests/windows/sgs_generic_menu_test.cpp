// The generic menu on the buddy menu's layout: entries from a JSON description in order, the
// layout's own entries out of the way, closing and disabled flags, the action handed back as a JSON
// object, the title, descriptions that are no JSON or lack parts, and hostile descriptions.
#include "windows/context_menu_world.h"

#include "data/jsn_json.h"
#include "ui/usi_node_group.h"

#include <string>
#include <vector>

namespace
{
// Keeps what GenericEvent carried, written as compact JSON, and the documents alive meanwhile.
class GenRecorder : public RTTI_Node
{
public:
    // Each member is cloned into a document of its own, so a pair holds the name and that member
    // alone: a member id of 42 becomes {"id", "{\"id\":42}"}. A null object still adds an empty
    // list, so the size of seen counts events, not objects.
    void On(const EVS_RecordT<JSN_Section*>& r)
    {
        JSN_Section* object = r.Arg<0>();
        std::vector<std::pair<std::string, std::string>> members;
        for (JSN_Section::Connector* c = object ? object->Section_GetFirst() : nullptr; c;
             c = c->Connector_GetNext())
        {
            JSN_Json copy;
            copy.Section_SetMember(c->ConnectorBase_GetName(), c->Connector_GetChild()->Node_Clone());
            members.emplace_back(Narrow(c->ConnectorBase_GetName()), Narrow(copy.Json_WriteToString(1)));
        }
        seen.push_back(members);
        // Counted inside the handler, while the event's object exists. The loop's own copies have
        // gone out of scope by now and don't raise the number.
        documentsDuring = JSN_Json::GetStaticClass()->Class_GetInstanceCount(1);
    }
    // One outer element per event, in order of arrival; the inner list follows the order of the
    // object's members.
    std::vector<std::vector<std::pair<std::string, std::string>>> seen;
    int32_t documentsDuring = 0;
    EVS_HandlerTemplate<GenRecorder> h;
};

// A generic menu whose layout has no "MenuItems".
class GenBareMenu : public SGS_GenericMenu
{
    // The name registered here is the one later passed as a string to Scene_CreateMember, so the
    // two must stay equal.
    RTTI_DECLARE_CLASS_INLINE(GenBareMenu, "GenBareMenu", SGS_GenericMenu)

public:
    Text Menu_GetLayoutFile() override { return Text(u"gui/messagebox.usi"); }
};

// One recorder serves every menu a test starts, so tests that start menus in a loop empty seen
// before each choice.
class GenericMenuTest : public ContextMenuWorld
{
protected:
    // Null comes back only if the menu could not be created. A menu whose text was refused is
    // returned all the same, but without a window.
    SGS_GenericMenu* Start(const std::string& json)
    {
        auto* menu = Menu<SGS_GenericMenu>(5);
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        EVS_Connect(menu->GenericEvent, menu, &m_Recorder, m_Recorder.h, &GenRecorder::On);
        menu->GenericMenu_StartFromText(W(json));
        return menu;
    }
    // The entries that take room, in order.
    static std::vector<USI_Node_MenuItem*> Entries(SGS_ContextMenu* menu)
    {
        // Needs a started menu, because the window is used unchecked. If the window holds no such
        // group, the list is simply empty.
        std::vector<USI_Node_MenuItem*> out;
        auto* items = USI_Node_Group::DynamicCast(menu->Menu_GetWindow()->FindNodeByName(u"MenuItems"));
        for (int32_t i = 0; items && i < items->GetNumOfChildren(); ++i)
            if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(items->GetChild(i));
                item && !item->IsHidden())
                out.push_back(item);
        return out;
    }
    static std::vector<std::string> Texts(SGS_ContextMenu* menu)
    {
        std::vector<std::string> out;
        for (USI_Node_MenuItem* item : Entries(menu)) out.push_back(Narrow(item->Text));
        return out;
    }

    GenRecorder m_Recorder;
};
} // namespace

TEST_F(GenericMenuTest, ThreePointsGiveThreeEntriesInOrderAndTheLayoutsEntriesTakeNoRoom)
{
    // An action is JSON text inside a JSON string, hence the inner escapes; the entry holds it
    // unescaped, as the check of entries[1] shows. The extra keys Id and tag change nothing.
    SGS_GenericMenu* menu = Start(R"({"Title":"Lamp","Points":[{"Title":"On","Action":"{\"a\":1}","Id":0},)"
                                  R"({"Title":"Off","Action":"{\"a\":2}","tag":"x"},{"Title":"Dim"}]})");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{"On", "Off", "Dim"}));
    EXPECT_EQ(State(menu, u"SendFile"), "hidden"); // the template
    EXPECT_EQ(Title(menu), "Lamp");
    EXPECT_EQ(Fade(menu), (std::pair<int32_t, float>{0, 0.1f}));
    const std::vector<USI_Node_MenuItem*> entries = Entries(menu);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Narrow(entries[1]->Action), "{\"a\":2}");
    // A point without an action still becomes an entry, with empty action text.
    EXPECT_EQ(Narrow(entries[2]->Action), "");
}

TEST_F(GenericMenuTest, CloseOnActionClosesOnlyWhenTrueOrANonZeroInteger)
{
    const struct
    {
        // Spliced into the description unquoted, so each row picks its own JSON type: "\"yes\""
        // arrives as a string and 1e300 as a number that fits no integer. Both count as false,
        // while -3 counts as true.
        const char* value; // null: missing
        bool closes;
    } rows[] = {{"1", true},          {"true", true},     {"-3", true},     {"0", false},
                {"false", false},     {"\"yes\"", false}, {nullptr, false}, {"1e300", false},
                {"{\"a\":1}", false}, {"null", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value ? row.value : "missing");
        std::string point = R"({"Title":"Go","Action":"{\"go\":true}")";
        if (row.value) point += std::string(R"(,"CloseOnAction":)") + row.value;
        SGS_GenericMenu* menu = Start("{\"Title\":\"T\",\"Points\":[" + point + "}]}");
        ASSERT_NE(menu, nullptr);
        const std::vector<USI_Node_MenuItem*> entries = Entries(menu);
        ASSERT_EQ(entries.size(), 1u);
        // Without this the second row would find two events, its own and the first row's.
        m_Recorder.seen.clear();
        EXPECT_EQ(Choose(menu, entries[0]), 0);
        // The event is raised whether or not the menu closes; the flag decides only the fade
        // checked next.
        EXPECT_EQ(m_Recorder.seen.size(), 1u);
        EXPECT_EQ(Fade(menu).first, row.closes ? 1 : 0);
    }
}

TEST_F(GenericMenuTest, ADisabledEntryIsShownButDoesNotReact)
{
    // The flag is tried as true, as 0 and as a string. Only true disables; the string "yes" leaves
    // its entry enabled, just as it fails to close a menu in the CloseOnAction rows.
    SGS_GenericMenu* menu =
        Start(R"({"Points":[{"Title":"A","Action":"{}","Disabled":true},)"
              R"({"Title":"B","Action":"{}","Disabled":0},{"Title":"C","Disabled":"yes"}]})");
    ASSERT_NE(menu, nullptr);
    const std::vector<USI_Node_MenuItem*> entries = Entries(menu);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->IsEnabled(), 0);
    EXPECT_EQ(entries[1]->IsEnabled(), 1);
    EXPECT_EQ(entries[2]->IsEnabled(), 1);
}

TEST_F(GenericMenuTest, TheActionGoesBackAsExactlyItsObjectWhichLivesOnlyWhileTheHandlersRun)
{
    SGS_GenericMenu* menu =
        Start(R"({"Points":[{"Title":"Use",)"
              R"("Action":"{\"cmd\":\"use\",\"id\":42,\"on\":true,\"at\":[1,2],\"x\":{\"y\":null}}"}]})");
    ASSERT_NE(menu, nullptr);
    // Taken after the start, so documents that the open menu may hold are already in the number
    // and only those made for the choice show up as a difference.
    const int32_t before = JSN_Json::GetStaticClass()->Class_GetInstanceCount(1);
    menu->ContextMenu_HandleMenuItem(Entries(menu).at(0)->Action);
    ASSERT_EQ(m_Recorder.seen.size(), 1u);
    // Covers string, number, boolean, array and nested object with a null. The comparison is
    // ordered, so members must also come back in the order in which they were written.
    const std::vector<std::pair<std::string, std::string>> expected{{"cmd", R"({"cmd":"use"})"},
                                                                    {"id", R"({"id":42})"},
                                                                    {"on", R"({"on":true})"},
                                                                    {"at", R"({"at":[1,2]})"},
                                                                    {"x", R"({"x":{"y":null}})"}};
    EXPECT_EQ(m_Recorder.seen[0], expected);
    EXPECT_GT(m_Recorder.documentsDuring, before);
    EXPECT_EQ(JSN_Json::GetStaticClass()->Class_GetInstanceCount(1), before);

    // Each choice while the menu stays open raises one event.
    menu->ContextMenu_HandleMenuItem(Entries(menu).at(0)->Action);
    EXPECT_EQ(m_Recorder.seen.size(), 2u);
}

TEST_F(GenericMenuTest, AnActionThatIsNoJsonRaisesNothingButStillCloses)
{
    // The description itself stays valid in each case. "[1,2]" is proper JSON but no object, and
    // the last one reaches the entry as {"a": and breaks off there.
    for (const char* action : {"not json", "", "[1,2]", "{\\\"a\\\":"})
    {
        SCOPED_TRACE(action);
        SGS_GenericMenu* menu = Start(
            std::string(R"({"Points":[{"Title":"X","CloseOnAction":true,"Action":")") + action + "\"}]}");
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(Entries(menu).size(), 1u);
        m_Recorder.seen.clear();
        Choose(menu, Entries(menu)[0]);
        EXPECT_TRUE(m_Recorder.seen.empty());
        // An empty action is no action: the entry answers nothing and the menu stays.
        EXPECT_EQ(Fade(menu).first, *action ? 1 : 0);
    }
}

TEST_F(GenericMenuTest, TitlesMissingPartsAndTextsThatAreNoDescription)
{
    // An empty title leaves the title empty.
    SGS_GenericMenu* menu = Start(R"({"Title":"","Points":[]})");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Title(menu), "");
    EXPECT_TRUE(Entries(menu).empty());

    // No "Points": the title alone, shown.
    menu = Start(R"({"Title":"Only"})");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Title(menu), "Only");
    EXPECT_TRUE(Entries(menu).empty());
    EXPECT_EQ(Fade(menu).first, 0);

    // A number among the points is skipped with a warning.
    m_Lines->m_Lines.clear();
    // The number, the string and the array are dropped one by one, and the objects around them
    // keep their order.
    menu = Start(R"({"Points":[{"Title":"a"},7,"s",[1],{"Title":"b"}]})");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(m_Lines->Has("an element of Points is no object"));

    // Text that is no description: never started, never shown.
    for (const char* text : {"", "nonsense", "[{\"Title\":\"a\"}]", "{\"Title\":"})
    {
        SCOPED_TRACE(text);
        menu = Start(text);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->Menu_GetWindow(), nullptr);
        EXPECT_EQ(menu->Menu_IsShown(), 0);
    }
}

TEST_F(GenericMenuTest, ALayoutWithoutMenuItemsGivesTheTitleAloneWithAWarning)
{
    // Registration has to come first, since the scene creates the member by its class name.
    Factory()->Factory_RegisterClass<GenBareMenu>();
    auto* menu = static_cast<GenBareMenu*>(
        m_Scene->Scene_CreateMember(u"GenBareMenu", u"bare", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(menu, nullptr);
    m_Lines->m_Lines.clear();
    // Start() is not used because it creates a plain SGS_GenericMenu with the normal layout. The
    // point finds no group to go into, yet the menu is shown.
    menu->GenericMenu_StartFromText(W(R"({"Title":"T","Points":[{"Title":"a"}]})"));
    EXPECT_TRUE(m_Lines->Has("layout without MenuItems or SendFile"));
    EXPECT_EQ(Fade(menu).first, 0);
}

TEST_F(GenericMenuTest, HostileDescriptions)
{
    // A thousand points.
    std::string points;
    for (int i = 0; i < 1000; ++i)
        points += (i ? "," : "") + std::string(R"({"Title":"e)") + std::to_string(i) + R"(","Action":"{}"})";
    SGS_GenericMenu* menu = Start("{\"Points\":[" + points + "]}");
    ASSERT_NE(menu, nullptr);
    // The hidden template is not counted, so the number matches the points exactly.
    EXPECT_EQ(Entries(menu).size(), 1000u);

    // An action nested 10,000 deep: refused by the reader, nothing raised.
    std::string deep;
    // The quotes are escaped, so the description's reader sees one long flat string and the entry
    // is made as usual. The depth matters only once the entry is chosen and its action is read as
    // JSON.
    for (int i = 0; i < 10000; ++i) deep += "{\\\"a\\\":";
    deep += "1";
    for (int i = 0; i < 10000; ++i) deep += "}";
    menu = Start(R"({"Points":[{"Title":"deep","Action":")" + deep + "\"}]}");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(Entries(menu).size(), 1u);
    m_Recorder.seen.clear();
    Choose(menu, Entries(menu)[0]);
    EXPECT_TRUE(m_Recorder.seen.empty());

    // A title of 100 KB with a wildcard and control characters.
    std::string title;
    while (title.size() < 100 * 1024) title += "%1 \\u0001\\t\\r\\n%0 ";
    // The text is built from whole pieces of 18 characters, so no escape is cut in half: 5,689
    // pieces give 102,402 characters, just over the limit of 102,400. The same text serves as the
    // menu's title and as the entry's.
    menu = Start(R"({"Title":")" + title + R"(","Points":[{"Title":")" + title + "\"}]})");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(menu).size(), 1u);
    EXPECT_EQ(Fade(menu).first, 0);
}
