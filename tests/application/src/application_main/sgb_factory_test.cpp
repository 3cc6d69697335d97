// The application's class factory: the names it answers, the class records behind them, the
// construction and teardown of every registered class and the small fixed answers of each family.
#include "application/src/application_main/sgb_factory.h"
#include "applets/sgx_applet.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset.h"
#include "base/con_array.h"
#include "base/mos_terminate.h"
#include "data/dab_node.h"
#include "data/dab_value.h"
#include "runtime/rtti_class.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_item_embeds.h"
#include "scene/navigation/sgs_debug.h"
#include "scene/sgs_member.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "ui/observers/aui_upload_observer.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "ui/usi_device.h"
#include "windows/sgs_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

// Turns a narrow name into the string type that Factory_CreateNode and MOS_StringTemp take here.
// The result is returned by value, so it can be passed on as a temporary and outlives the argument
// it was made from.
Text FactoryText(const std::string& name)
{
    Text text;
    text.StringMemory_SetChars(name.c_str(), -1, 0);
    return text;
}

// Only the letters A to Z move, by the ASCII distance of 32, so digits and underscores stay:
// "SGX_Tarvo" becomes "sgx_tarvo". The argument is a copy, so the table's own spelling is never
// changed. The result doesn't depend on the locale, as std::tolower would.
std::string FactoryLower(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return name;
}

// The counterpart of FactoryLower: "DAB_F32" stays as it is apart from its letters, and
// "SGX_Tarvo" becomes "SGX_TARVO". Used only to show that a request ignores case.
std::string FactoryUpper(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return name;
}

// One row per creatable class. Several tests walk the whole table, and one skips a fixed number of
// leading rows, so a new class belongs after the value types and the expected totals of 190 must
// rise with it.
struct FactoryName
{
    // The registered spelling, in mixed case. The name test compares it with what the class record
    // answers, so its case matters here even though a plain request ignores case.
    const char* name;
    const char* parent; // the record's parent; null: not checked here
};

// Every name the factory answers: the node base, the ten value types, then the 179 classes in
// their order of registration.
const FactoryName kFactoryNames[] = {
    {"RTTI_Node", nullptr},
    {"DAB_Node", "RTTI_Node"},
    {"DAB_DateTime", nullptr},
    {"DAB_EMail", nullptr},
    {"DAB_F32", nullptr},
    {"DAB_S32", nullptr},
    {"DAB_String", "DAB_Node"},
    {"DAB_U64", nullptr},
    {"DAB_URL", nullptr},
    {"DAB_Ref", nullptr},
    {"DAB_Vector3", nullptr},
    {"SGA_AssetController", "DAB_Node"},
    {"SGA_AssetLoader", "DAB_Node"},
    {"SGA_FileUploader", "DAB_Node"},
    {"SGA_TextureManager", "DAB_Node"},
    {"SGA_MediaSelector", "DAB_Node"},
    {"SGA_Animation", "SGA_Asset"},
    {"SGA_Visual", "SGA_Asset"},
    {"SGA_Avatar", "SGA_Visual"},
    {"SGA_File", "SGA_Asset"},
    {"SGA_Face", "SGA_Asset"},
    {"SGA_Smiley", "SGA_Asset"},
    {"SGA_Poke", "SGA_Asset"},
    {"SGA_Sound", "SGA_Asset"},
    {"SGA_Texture", "SGA_Asset"},
    {"SGS_Scene", "DAB_Node"},
    {"SGS_SceneController", "DAB_Node"},
    {"SGS_Renderer", "DAB_Node"},
    {"SGS_Member", "DAB_Node"},
    {"SGS_Body", "SGS_Member"},
    {"SGS_Camera", "SGS_Body"},
    {"SGS_Logic", "SGS_Member"},
    {"SGS_Grid", "SGS_Logic"},
    {"SGS_Visual", "SGS_Body"},
    {"SGS_User", "SGS_Visual"},
    {"SGS_Menu", "SGS_Member"},
    {"SGS_MessageBox", "SGS_Menu"},
    {"SGS_AvatarMenu", "SGS_ContextMenu"},
    {"SGS_GenericMenu", "SGS_ContextMenu"},
    {"SGS_ChatSceneItemMenu", "SGS_ContextMenu"},
    {"SGS_BalloonMenu", "SGS_ContextMenu"},
    {"SGS_CutPasteMenu", "SGS_ContextMenu"},
    {"SGS_BuddyMenu", "SGS_BuddyMenu_Base"},
    {"SGS_ChatSceneBuddyMenu", "SGS_BuddyMenu_Base"},
    {"SGS_Label", "SGS_Menu"},
    {"SGS_ObjectInfoLabel", "SGS_Menu"},
    {"SGS_SystemEventBalloon", "SGS_Menu"},
    {"SGS_RoomLogin", "SGS_Menu"},
    {"SGS_ToolTip", "SGS_Menu"},
    {"SGS_ImageViewer", "SGS_Menu"},
    {"SGS_VideoControls", "SGS_Menu"},
    {"SGS_ChatScene", "SGS_Menu"},
    {"SGS_TrayIcon", "SGS_Logic"},
    {"SGS_DJBattle", "SGS_Logic"},
    {"SGS_QuizShow", "SGS_Logic"},
    {"SGS_NavigationEdit", "SGS_Logic"},
    {"SGS_NavigationUser", "SGS_Logic"},
    {"SGS_CameraNavigation", "SGS_Logic"},
    {"SGS_Debug", "SGS_Logic"},
    {"SGS_DebugPrimitive", "SGS_Debug"},
    {"SGS_DebugGrid", "SGS_Debug"},
    {"SGS_DebugSkeleton", "SGS_Debug"},
    {"SGS_DebugVoxel", "SGS_Debug"},
    {"SGS_DebugWireframe", "SGS_Debug"},
    {"SGS_DebugNormals", "SGS_Debug"},
    {"SGS_BackGround", "SGS_Menu"},
    {"SGS_Overlay", "SGS_Menu"},
    {"SGS_WebBrowserCef", "SGS_Menu"},
    {"SGS_DjBrowser", "SGS_WebBrowserCef"},
    {"SGS_QuizBrowser", "SGS_WebBrowserCef"},
    {"SGS_MaxiBrowser", "SGS_WebBrowserCef"},
    {"SGS_WebLogin", "SGS_Logic"},
    {"SGS_Tarvo", "SGS_Menu"},
    {"SGS_ItemInfo", "SGS_Menu"},
    {"SGS_UserGallery", "SGS_GalleryBase"},
    {"SGS_MiniGallery", "SGS_Logic"},
    {"SGS_SnapShot", "SGS_Menu"},
    {"SGS_ImageUpload", "SGS_Menu"},
    {"SGS_ImageEditor", "SGS_Menu"},
    {"SGS_AssetViewer", "SGS_Menu"},
    {"SGS_FaceEditor", "SGS_GalleryBase"},
    {"SGS_PopupEvents", "SGS_Logic"},
    {"SGS_RoomPopups", "SGS_Logic"},
    {"SGS_Update", "SGS_Logic"},
    {"SGS_DragLabel", "SGS_Menu"},
    {"SGS_Notification", "SGS_Menu"},
    {"SPA_WebInterface", "DAB_Node"},
    {"SPA_ArcInterface", "DAB_Node"},
    {"SGS_BehaviorManager", "DAB_Node"},
    {"SGS_UserWalk", "SGS_Behavior"},
    {"SGS_UserIdle", "SGS_Behavior"},
    {"SGS_UserSlot", "SGS_UserWalk"},
    {"SGS_UserLeave", "SGS_UserWalk"},
    {"SGS_UserFollow", "SGS_UserWalk"},
    {"SGS_UserPairAnim", "SGS_UserFollow"},
    {"SGS_UserDJ", "SGS_UserSlot"},
    {"SGS_UserQuiz", "SGS_UserSlot"},
    {"SGS_Finder", "SGS_Menu"},
    {"EMB_Embeds", "DAB_Node"},
    {"EMB_UserTextureSubmitter", "DAB_Node"},
    {"EMB_Animation", "EMB_Embed"},
    {"EMB_BackGround", "EMB_Embed"},
    {"EMB_Choreo", "EMB_Embed"},
    {"EMB_Color", "EMB_Embed"},
    {"EMB_DJScreen", "EMB_Embed"},
    {"EMB_Door", "EMB_Embed"},
    {"EMB_EditorVisual", "EMB_Embed"},
    {"EMB_Halo", "EMB_Embed"},
    {"EMB_Label", "EMB_Embed"},
    {"EMB_Light", "EMB_Embed"},
    {"EMB_Material", "EMB_Embed"},
    {"EMB_Music", "EMB_Embed"},
    {"EMB_NPC", "EMB_Embed"},
    {"EMB_Obstacle", "EMB_Embed"},
    {"EMB_Particles", "EMB_Embed"},
    {"EMB_PetKI", "EMB_Embed"},
    {"EMB_Pickup", "EMB_Embed"},
    {"EMB_Poke", "EMB_Embed"},
    {"EMB_SlotPet", "EMB_Embed"},
    {"EMB_UserFloor", "EMB_Embed"},
    {"EMB_UserTexture", "EMB_Embed"},
    {"EMB_Video", "EMB_Embed"},
    {"EMB_WebLink", "EMB_Embed"},
    {"SGS_TutorialMenu", "SGS_Menu"},
    {"SGS_TutorialAppState", "SGS_Member"},
    {"SGS_TutorialHandler", "SGS_Member"},
    {"SGS_TutorialStepList", "SGS_Member"},
    {"SGS_TutorialStep_Banner", "SGS_TutorialStep"},
    {"SGS_TutorialStep_BitmapShow", "SGS_TutorialStep"},
    {"SGS_TutorialStep_ButtonClick", "SGS_TutorialStep"},
    {"SGS_TutorialStep_CloseBrowser", "SGS_TutorialStep"},
    {"SGS_TutorialStep_MenuClosed", "SGS_TutorialStep"},
    {"SGS_TutorialStep_OpenBrowser", "SGS_TutorialStep"},
    {"SGS_TutorialStep_ScenePlusButton", "SGS_TutorialStep"},
    {"SGS_TutorialStep_UserContextMenu", "SGS_TutorialStep"},
    {"SGS_TutorialStep_UserDJStation", "SGS_TutorialStep"},
    {"SGS_TutorialStep_UserDrag", "SGS_TutorialStep"},
    {"SGS_TutorialStep_UserRotate", "SGS_TutorialStep"},
    {"SGS_TutorialStep_UserWalk", "SGS_TutorialStep"},
    {"SGS_TutorialStep_UserZoom", "SGS_TutorialStep"},
    {"SGS_TutorialStep_RoomChat", "SGS_TutorialStep_BitmapShow"},
    {"SGS_TutorialStep_MiniGalleryActivate", "SGS_TutorialStep_ButtonClick"},
    {"SGS_TutorialStep_MiniGalleryItemSelect", "SGS_TutorialStep_ButtonClick"},
    {"SGC_ChatMessage", "DAB_Node"},
    {"SGC_Chat", "DAB_Node"},
    {"SGC_ChatController", "DAB_Node"},
    {"SGD_Options", "DAB_Node"},
    {"SGD_Visual", "DAB_Node"},
    {"SGD_Object", "DAB_Node"},
    {"SGD_User", "DAB_Node"},
    {"SGD_Avatar", "DAB_Node"},
    {"SGD_UserInfo", "DAB_Node"},
    {"SGD_Shop", "DAB_Node"},
    {"SGD_ObjectTemplate", "DAB_Node"},
    {"SGD_Poke", "DAB_Node"},
    {"SGD_ChatSceneController", "ANW_Connection_Scene"},
    {"SGP_PresenceController", "ANW_Connection_Presence"},
    {"SGP_Animation", "DAB_Node"},
    {"SGP_AnimationList", "DAB_Node"},
    {"SGP_BuddyList", "DAB_Node"},
    {"SGP_Inventory", "DAB_Node"},
    {"SGP_Roster", "DAB_Node"},
    {"SGP_RoomList", "DAB_Node"},
    {"SGP_Room", "DAB_Node"},
    {"SGP_Notification", "DAB_Node"},
    {"SGP_Invitation", "DAB_Node"},
    {"SGP_RandomChat", "DAB_Node"},
    {"SGB_NamedPipe", "DAB_Node"},
    {"SGB_ApplicationController", "DAB_Node"},
    {"SGB_Sound", "DAB_Node"},
    {"SGB_Sample", "DAB_String"},
    {"SGB_WebRequester", "DAB_Node"},
    {"SGI_InterfaceController", "DAB_Node"},
    {"SGX_AppletController", "DAB_Node"},
    {"SGX_Applet", "DAB_Node"},
    {"SGX_Tarvo", "SGX_Applet"},
    {"SGX_User", "SGX_Applet"},
    {"SGX_ChatScene", "SGX_Applet"},
    {"SGX_Preview", "SGX_Applet"},
    {"SGX_SystemTray", "SGX_Applet"},
    {"SGX_Avatar", "SGX_Applet"},
    {"SGX_Model", "SGX_Applet"},
    {"SGX_ImageEditor", "SGX_Applet"},
    {"SGX_AutoScreenShot", "SGX_Applet"},
    {"SGX_AssetViewer", "SGX_Applet"},
    {"SGX_SnapShot", "SGX_Applet"},
    {"SGX_ToolTip", "SGX_Applet"},
    {"SGX_Tutorial", "SGX_Applet"},
    {"SGX_BackGround", "SGX_Applet"},
    {"SGX_PresenceChat", "SGX_Applet"},
};

// googletest builds a new fixture for each test, so each one starts with its own factory. The
// class records lie in a static table and outlive it, which is why the tests that need unbuilt
// records run in a child process instead.
class Factory : public ::testing::Test
{
protected:
    // A new instance of the named class, owned by the caller.
    RTTI_Node* Make(const std::string& name, int exact = 0)
    {
        // Null comes back for a name the factory can't build. With exact set to 1, null also comes
        // back for a known name that isn't written in lower case. Otherwise the caller must delete
        // the node or hand it to a unique_ptr.
        return m_Factory.Factory_CreateNode(FactoryText(name), exact);
    }
    // Creates by name and narrows to T. A node of some other type is deleted before null is
    // returned, so a failed cast leaks nothing. Null therefore means either an unknown name or a
    // wrong type, and the callers assert on it before they use the pointer.
    template <class T> std::unique_ptr<T> MakeAs(const std::string& name)
    {
        RTTI_Node* node = Make(name);
        // dynamic_cast on a null node gives null, and deleting null does nothing, so an unknown
        // name needs no branch of its own.
        T* typed = dynamic_cast<T*>(node);
        if (!typed) delete node;
        return std::unique_ptr<T>(typed);
    }

    // Built before the test body runs, so snapshots taken in a body already include the records
    // that this factory's construction made.
    SGB_Factory m_Factory;
};

// The live count of every class record, by record.
std::map<const RTTI_Class*, int32_t> FactoryLiveCounts()
{
    // Keyed by the record's address and not by its name, so two records with the same name would
    // still be counted apart. Two snapshots compare equal only when they hold the same records
    // with the same counts.
    std::map<const RTTI_Class*, int32_t> counts;
    CON_Array1D<RTTI_Class*, 0>* table = RTTI_Class::GetStaticClassTable();
    // Empty slots in the table are passed over. The rest are read by index from a table that grows
    // as records are built, so a snapshot covers only the records that exist at this moment.
    for (int32_t i = 0; i < table->Array_GetCount(); ++i)
        if (RTTI_Class* record = (*table)[i]) counts[record] = record->Class_GetInstanceCount(0);
    return counts;
}
} // namespace

TEST_F(Factory, AnswersEachOfItsNamesInAnyCaseAndTheExactFlagOnlyInLowerCase)
{
    // The total is 1 node base + 10 value types + 179 registered classes = 190. It is checked
    // against the table and against the factory, so adding a class on one side alone fails here,
    // before the loop.
    ASSERT_EQ(std::size(kFactoryNames), 190u);
    EXPECT_EQ(m_Factory.Factory_GetCount(), 190);
    for (const FactoryName& row : kFactoryNames)
    {
        SCOPED_TRACE(row.name);
        // The registered, lower and upper spellings must all reach the same class. For "DAB_Ref"
        // these are "DAB_Ref", "dab_ref" and "DAB_REF".
        for (const std::string& spelling : {std::string(row.name), FactoryLower(row.name), FactoryUpper(row.name)})
        {
            std::unique_ptr<RTTI_Node> node(Make(spelling));
            ASSERT_NE(node, nullptr) << spelling;
            // The record answers its registered spelling whatever case was asked for, so the
            // expected value is row.name and not the spelling in hand.
            EXPECT_EQ(Narrow(node->GetClass()->Class_GetName()), row.name);
        }
        // With the exact flag the lower case spelling is the one that still matches. The node is
        // kept because its record also serves the parent check below.
        std::unique_ptr<RTTI_Node> exactLower(Make(FactoryLower(row.name), 1));
        ASSERT_NE(exactLower, nullptr);
        // Each name in the table holds capitals, so its registered spelling differs from the lower
        // case one and must be refused. The raw result needs no owner, as null is the expected
        // answer.
        EXPECT_EQ(Make(row.name, 1), nullptr);

        // Asks the live record for its parent, so the table's second column is tested against the
        // class tree and isn't merely documentation.
        const RTTI_Class* parent = exactLower->GetClass()->Class_GetParent();
        // A null in the table has two meanings. For RTTI_Node it is tested as "has no parent",
        // since that record is the root. For rows such as DAB_DateTime it only means that the
        // parent isn't compared.
        if (row.parent)
        {
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(Narrow(parent->Class_GetName()), row.parent);
        }
        else if (std::string(row.name) == "RTTI_Node")
        {
            EXPECT_EQ(parent, nullptr);
        }
    }
    // The root applet and the main menu window are two classes.
    std::unique_ptr<RTTI_Node> applet(Make("SGX_Tarvo"));
    std::unique_ptr<RTTI_Node> menu(Make("SGS_Tarvo"));
    ASSERT_NE(applet, nullptr);
    ASSERT_NE(menu, nullptr);
    // The two names differ only in their prefix, so this guards against one of them being answered
    // with the other's class.
    EXPECT_NE(applet->GetClass(), menu->GetClass());
}

// All nine names occur as parents in the table above but have no row of their own. Their records
// exist in the class tree, yet a request by name must give null and leave a log line that names
// the class.
TEST_F(Factory, UnregisteredBasesGiveNoNodeAndTheLogLine)
{
    // The capture and the switch values are set up before the first request and live until the end
    // of the test, so they cover every name in the loop.
    LogCapture log;
    SwitchTable switches;
    switches.m_Values = {{"-DAB_Factory", "d,w,e"}};
    for (const char* name : {"SGA_Asset", "EMB_Embed", "SGS_Behavior", "SGS_ContextMenu", "SGS_BuddyMenu_Base",
                             "SGS_GalleryBase", "SGS_TutorialStep", "ANW_Connection_Presence",
                             "ANW_Connection_Scene"})
    {
        SCOPED_TRACE(name);
        // Emptied for each name, so a line found below was logged during this round and can't be
        // left over from an earlier one.
        log.Clear();
        EXPECT_EQ(Make(name), nullptr);
        // The same request through Node_Create, the function that the log line names. Both calls
        // come before the log check, so that check covers the pair and doesn't tell which of the
        // two wrote the line.
        EXPECT_EQ(m_Factory.Node_Create(MOS_StringTemp(FactoryText(name)), MOS_StringTemp(u"row"), 0), nullptr);
        EXPECT_TRUE(log.Has(std::string("DAB_Factory::Node_Create() - node could not be created: ") + name));
    }
    // The room edit controls come through the scene services and the applet helpers from their
    // owners; neither by name.
    for (const char* name :
         {"SGS_NavigationEditControls", "SGS_NavigationEditControlsBase", "SGX_ActiveApplet", "SGX_AppletPlacement"})
        EXPECT_EQ(Make(name), nullptr) << name;
}

// The other side of the previous test: being a base doesn't by itself keep a class from being
// created. Each of these is the parent of at least one row in the table and can still be built by
// name.
TEST_F(Factory, RegisteredBasesGivePlainInstances)
{
    for (const char* name : {"SGS_Member", "SGS_Body", "SGS_Logic", "SGS_Menu", "SGS_Debug", "SGS_WebBrowserCef",
                             "SGS_UserWalk", "SGS_UserSlot", "SGS_UserFollow", "SGS_TutorialStep_BitmapShow",
                             "SGS_TutorialStep_ButtonClick", "SGA_Visual", "SGX_Applet"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<RTTI_Node> node(Make(name));
        ASSERT_NE(node, nullptr);
        // The record must be the base's own. A request for "SGS_Menu" that gave a derived window
        // would pass the null check but fail here.
        EXPECT_EQ(Narrow(node->GetClass()->Class_GetName()), name);
    }
}

// A plain TEST without the fixture, so the only factory this test makes is the one in the inner
// block.
TEST(FactoryLife, DestroyingTheFactoryLeavesNoInstanceOfItsOwn)
{
    // Compared with a starting count and not with zero, so the test doesn't depend on what else is
    // alive in the process.
    const int32_t before = SGB_Factory::GetStaticClass()->Class_GetInstanceCount(0);
    {
        SGB_Factory factory;
        EXPECT_EQ(SGB_Factory::GetStaticClass()->Class_GetInstanceCount(0), before + 1);
        EXPECT_EQ(factory.Factory_GetCount(), 190);
        // The factory is itself a class with a record, and that record hangs under the general
        // DAB_Factory.
        EXPECT_EQ(Narrow(factory.GetClass()->Class_GetParent()->Class_GetName()), "DAB_Factory");
    }
    // Read after the block has closed, when the destructor has run. The count must be back at its
    // starting value, not merely lower.
    EXPECT_EQ(SGB_Factory::GetStaticClass()->Class_GetInstanceCount(0), before);
}

TEST_F(Factory, EveryRegisteredClassConstructsAndTearsDownToItsFormerLiveCounts)
{
    // Records are built by the factory already; counting them first keeps new ones out.
    const std::map<const RTTI_Class*, int32_t> before = FactoryLiveCounts();
    // The 179 registered classes, after the node base and the ten value types.
    for (size_t i = 11; i < std::size(kFactoryNames); ++i)
    {
        // The loop starts at 11 because rows 0 to 10 are the node base and the ten value types.
        // Row 11 is SGA_AssetController, and 190 - 11 leaves the 179 registered classes. Moving
        // rows across that border changes what is tested.
        const FactoryName& row = kFactoryNames[i];
        SCOPED_TRACE(row.name);
        RTTI_Node* node = Make(row.name);
        ASSERT_NE(node, nullptr);
        // Exactly one more instance of the class itself may be alive, so a constructor that made a
        // second object of its own class would fail. at() throws for a record missing from the
        // snapshot, so a class whose record is first built by this request fails as well.
        EXPECT_EQ(node->GetClass()->Class_GetInstanceCount(0), before.at(node->GetClass()) + 1);
        // Deleted through the RTTI_Node base pointer, so the whole chain of destructors has to run
        // from there. The comparison after the loop depends on it.
        delete node;
    }
    // Compares the whole map and not just the classes created by name. A helper object left behind
    // by some constructor shows up under its own record, and so does a record that was added
    // during the loop.
    EXPECT_EQ(FactoryLiveCounts(), before);
}

// ---- class records ----

namespace
{
// In a fresh process: 0 when the first request for the pair animation built the behaviour base,
// the walk, the follow and the pair animation in this order, each below its parent's index.
int FactoryFirstRequestChild()
{
    // Returns a different number for each failed step, 1 to 4. The death test accepts only 0, so
    // the number tells which step failed. The process must not have asked for any behaviour class
    // before this call.
    CON_Array1D<RTTI_Class*, 0>* table = RTTI_Class::GetStaticClassTable();
    // Taken before the first request, so everything from this index on was added by that request.
    const int32_t first = table->Array_GetCount();
    RTTI_Class* pair = SGS_UserPairAnim::GetStaticClass();
    // Oldest first; those built before are skipped, the behaviours never are.
    const char* const chain[] = {"RTTI_Node",    "DAB_Node",       "SGS_Behavior",
                                 "SGS_UserWalk", "SGS_UserFollow", "SGS_UserPairAnim"};
    // Four records are certain to be new: the behaviour base, the walk, the follow and the pair
    // animation. RTTI_Node and DAB_Node may exist already, which gives a range of 4 to 6.
    const int32_t built = table->Array_GetCount() - first;
    if (built < 4 || built > 6) return 1;
    // The new entries are matched against the tail of the chain. With 4 built the offset is 6 - 4
    // = 2, so the first new entry must be SGS_Behavior. With 6 built the offset is 0 and it must
    // be RTTI_Node.
    for (int32_t i = 0; i < built; ++i)
        if (Narrow((*table)[first + i]->Class_GetName()) != chain[6 - built + i]) return 2;
    // Now the same chain is climbed from the youngest record by its parent links, with i running
    // from 5 down to 0. This tests the links themselves, where the loop above tested only the
    // order in the table.
    const RTTI_Class* record = pair;
    for (int i = 5; i >= 0; --i, record = record->Class_GetParent())
    {
        if (!record || Narrow(record->Class_GetName()) != chain[i]) return 3;
        const RTTI_Class* parent = record->Class_GetParent();
        // A parent must have a strictly lower index than its child. RTTI_Node at i = 0 has no
        // parent, so the test is skipped there.
        if (parent && parent->Class_GetIndex() >= record->Class_GetIndex()) return 4;
    }
    return 0;
}

// In a fresh process: 0 when two threads asking at once for one record got one pointer and the
// table holds one entry for it.
int FactoryTwoThreadsChild()
{
    // A start gate. Each thread adds one and then spins until it reads 2, so neither asks for the
    // record before the other is running. Without it the first thread could finish before the
    // second had started, and nothing would overlap.
    std::atomic<int> ready{0};
    RTTI_Class* seen[2] = {nullptr, nullptr};
    // Captures by reference, which holds because both threads are joined before the locals go.
    // Each thread writes only its own element of seen, so the two writes don't collide.
    auto ask = [&](int i)
    {
        ++ready;
        while (ready.load() < 2)
        {
        }
        seen[i] = SGS_UserQuiz::GetStaticClass();
    };
    std::thread a(ask, 0);
    std::thread b(ask, 1);
    // Both joins must come before seen is read. They make the threads' writes visible here and end
    // all use of the locals.
    a.join();
    b.join();
    CON_Array1D<RTTI_Class*, 0>* table = RTTI_Class::GetStaticClassTable();
    // Counts the table entries with this name; each comparison adds 0 or 1. Equal pointers alone
    // wouldn't reveal a second record that was entered in the table and then dropped, so the count
    // is needed too.
    int entries = 0;
    for (int32_t i = 0; i < table->Array_GetCount(); ++i)
        entries += Narrow((*table)[i]->Class_GetName()) == "SGS_UserQuiz";
    return seen[0] && seen[0] == seen[1] && entries == 1 ? 0 : 1;
}

// In a fresh process: 0 when a new factory gave the groups' first classes rising indices, in the
// order of the groups: assets, scene, web bridge, behaviours, finder, embeds, tutorial, chat, data
// objects, presence, shell, interface controller, applets.
int FactoryGroupOrderChild()
{
    // One class stands for each group, in the order in which the groups are expected to register.
    // A new group needs its first class inserted at the matching place.
    const char* const firsts[] = {"SGA_AssetController", "SGS_Scene",          "SPA_WebInterface",
                                  "SGS_BehaviorManager", "SGS_Finder",         "EMB_Embeds",
                                  "SGS_TutorialMenu",    "SGC_ChatMessage",    "SGD_Options",
                                  "SGP_PresenceController", "SGB_NamedPipe",   "SGI_InterfaceController",
                                  "SGX_AppletController"};
    CON_Array1D<RTTI_Class*, 0>* table = RTTI_Class::GetStaticClassTable();
    // Must be read before the factory is constructed, since it separates the records that existed
    // earlier from those the factory adds.
    const int32_t before = table->Array_GetCount();
    SGB_Factory factory;
    int32_t last = -1;
    for (const char* name : firsts)
    {
        // Stays at -1 when the name isn't found. As before is never negative, the test below
        // catches a missing record and one built too early with a single comparison.
        int32_t index = -1;
        for (int32_t i = 0; i < table->Array_GetCount(); ++i)
            if (Narrow((*table)[i]->Class_GetName()) == name) index = i;
        if (index < before) return 1; // missing, or built before the factory
        // The indices must rise strictly but needn't be neighbours, because the other classes of a
        // group lie between two firsts. Indices 20, 31, 40 would pass, and 20, 40, 31 would return
        // 2.
        if (index <= last) return 2;
        last = index;
    }
    return 0;
}
} // namespace

// Records are built once per process and stay, and other tests in this binary have a factory that
// builds them. The child function therefore needs a process in which none of that has happened.
TEST(FactoryRecordsDeathTest, TheFirstRequestBuildsTheAncestorsFirstWithRisingIndices)
{
    // In the "threadsafe" style googletest starts the test binary anew and runs only this death
    // test in it, which gives untouched static state. The "fast" style merely forks and would
    // inherit every record the parent had built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FactoryFirstRequestChild()), ::testing::ExitedWithCode(0), "");
}

TEST(FactoryRecordsDeathTest, TheGroupsOrderDecidesTheIndicesOfRecordsNotBuiltYet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's result becomes the exit code, so any nonzero answer fails the test. The empty
    // pattern leaves the child's error output unchecked.
    EXPECT_EXIT(std::exit(FactoryGroupOrderChild()), ::testing::ExitedWithCode(0), "");
}

TEST(FactoryRecordsDeathTest, TwoThreadsAskingForOneRecordGetOnePointerAndOneEntry)
{
    // A fresh process matters doubly here: the record must not exist yet, or both threads would
    // simply find it, and the child starts threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FactoryTwoThreadsChild()), ::testing::ExitedWithCode(0), "");
}

// Covers records of classes that aren't created by name: the load data is made by an asset and the
// observer is built directly. Both hang straight under RTTI_Node, without DAB_Node in between.
TEST_F(Factory, DataRecordsAnswerLoadDataAndObserversHangUnderTheNodeBase)
{
    std::unique_ptr<SGA_Asset> texture = MakeAs<SGA_Asset>("SGA_Texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Narrow(texture->GetClass()->Class_GetName()), "SGA_Texture");
    // The caller owns the load data, hence the unique_ptr. Being declared after the asset, it is
    // destroyed before the asset that made it.
    std::unique_ptr<SGA_Asset::LoadData> data(texture->Asset_CreateLoadData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Narrow(data->GetClass()->Class_GetName()), "LoadData");
    // Compares record pointers and not names, which works because GetStaticClass gives one record
    // per class.
    EXPECT_EQ(data->GetClass()->Class_GetParent(), RTTI_Node::GetStaticClass());

    AUI_UploadObserver observer;
    EXPECT_EQ(observer.GetClass()->Class_GetParent(), RTTI_Node::GetStaticClass());
    // The main menu's record and the key its allocator is found under.
    EXPECT_EQ(Narrow(SGS_Tarvo::GetStaticClass()->Class_GetName()), "SGS_Tarvo");
    EXPECT_EQ(Narrow(SGS_Tarvo::GetStaticClass()->Class_GetLowerName()), "sgs_tarvo");
}

// Checks starting values that plain zeroed memory wouldn't give, next to some that must be zero.
// Dropping an initialiser would show up here.
TEST_F(Factory, FreshObjectsHoldTheirNonZeroInitialValues)
{
    std::unique_ptr<SGS_DebugGrid> grid = MakeAs<SGS_DebugGrid>("SGS_DebugGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->DebugGrid_GetValue(), 2.0f);

    std::unique_ptr<EMB_SlotPet> pet = MakeAs<EMB_SlotPet>("EMB_SlotPet");
    ASSERT_NE(pet, nullptr);
    const EMB_SlotPetMeta& meta = pet->SlotPet_GetMeta();
    EXPECT_EQ(meta.m_LookType, 2);
    EXPECT_EQ(meta.m_Velocity, 1.0f);
    EXPECT_EQ(meta.m_Gamma, 0.0f);
    // The meta data isn't valid when fresh, although its look type and velocity are already set.
    // Nonzero defaults must not be taken as a sign of content.
    EXPECT_EQ(meta.Meta_IsValid(), 0);
    EXPECT_EQ(pet->SlotPet_GetFlags(), 0u);

    // The finder is handled through the SGS_Menu base, as the cursor query is all that is needed.
    // The 2 is the same answer that a plain SGS_Menu gives in the cursor table further down.
    std::unique_ptr<SGS_Menu> window = MakeAs<SGS_Menu>("SGS_Finder");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Member_GetCursor(MAT_Vector2{0.0f, 0.0f}), 2);
}

// ---- the owned-pointer array ----

namespace
{
// Raises a counter when built and lowers it when destroyed, so the counter shows how many
// instances the array still holds. The counter must outlive every instance. Instances are only
// handled by pointer: a copy would lower the counter without having raised it.
struct FactoryCounted
{
    explicit FactoryCounted(int& live) : m_Live(live) { ++m_Live; }
    ~FactoryCounted() { --m_Live; }
    int& m_Live;
};
} // namespace

TEST(OwnedPointerArray, ResizeDeletesEveryElementAndLeavesEmptySlots)
{
    // Each row starts from an array of three elements. In all cases the elements are deleted,
    // including when the size stays at 3 or grows to 5. The count -1 is accepted and keeps the
    // size, so it also ends with three empty slots.
    struct Row
    {
        int32_t count;
        int32_t expected;
    };
    for (const Row& row : {Row{5, 5}, Row{3, 3}, Row{1, 1}, Row{0, 0}, Row{-1, 3}})
    {
        SCOPED_TRACE(row.count);
        // Declared before the array, so it is destroyed after it. The array's destructor still
        // deletes the last stored element and lowers this counter.
        int live = 0;
        CON_Array1DpD<FactoryCounted> array;
        for (int i = 0; i < 3; ++i) array.Array_Append(new FactoryCounted(live));
        ASSERT_EQ(live, 3);
        // Resize returns the array itself, so calls can be chained; the addresses are compared to
        // rule out a copy.
        EXPECT_EQ(&array.Resize(row.count), &array);
        // All three old elements must be gone straight after the call. A resize that carried
        // elements over, as std::vector does, would leave a count above 0.
        EXPECT_EQ(live, 0);
        ASSERT_EQ(array.Array_GetCount(), row.expected);
        for (int32_t i = 0; i < array.Array_GetCount(); ++i) EXPECT_EQ(array[i], nullptr);
        // A stored pointer belongs to the array from then on.
        if (row.expected) array[0] = new FactoryCounted(live);
    }
    // The array deletes what it holds when it goes.
    int live = 0;
    {
        // Ends with three slots: slot 0 empty, slot 1 assigned by index and slot 2 appended. Only
        // two objects exist, and the destructor has to cope with the empty slot as well as delete
        // both of them.
        CON_Array1DpD<FactoryCounted> array;
        array.Resize(2);
        array[1] = new FactoryCounted(live);
        array.Array_Append(new FactoryCounted(live));
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

// Only -1 is accepted as a negative count; -2 must end the process. The child sets the check flag
// itself before the call and is expected to exit with code 4 and the given message on its error
// output. The parentheses are escaped because the message is a regular expression.
TEST(OwnedPointerArrayDeathTest, ANegativeCountStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MOS_RecoveryPoint_Clear();
            MOS_CheckFlag = 1;
            CON_Array1DpD<FactoryCounted> array;
            array.Resize(-2);
        },
        ::testing::ExitedWithCode(4), "CON_Array1::Resize\\(\\) - Negative size not allowed");
}

// ---- small answers, one table per family ----

TEST_F(Factory, AppletsAnswerTheirTypeNumberBoxAndPrincipalVisual)
{
    struct Row
    {
        const char* name;
        // The number doesn't identify a class. SGX_User and SGX_AssetViewer both answer 1,
        // SGX_Avatar and SGX_Model both answer 9, and the plain SGX_Applet shares 14 with the
        // system tray and the snapshot.
        int32_t type;
        // True where the shadow box is a constant that can be tested on a fresh applet. False
        // means that the box isn't looked at here, not that the applet has none.
        bool fixedBox;
    };
    const Row rows[] = {{"SGX_Tarvo", 0, false},       {"SGX_User", 1, true},         {"SGX_AssetViewer", 1, false},
                        {"SGX_Preview", 2, true},      {"SGX_PresenceChat", 3, false}, {"SGX_ChatScene", 4, false},
                        {"SGX_ToolTip", 5, false},     {"SGX_Tutorial", 6, false},    {"SGX_BackGround", 7, false},
                        {"SGX_AutoScreenShot", 8, false}, {"SGX_Avatar", 9, true},    {"SGX_Model", 9, true},
                        {"SGX_ImageEditor", 11, false}, {"SGX_Applet", 14, false},    {"SGX_SystemTray", 14, false},
                        {"SGX_SnapShot", 14, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SGX_Applet> applet = MakeAs<SGX_Applet>(row.name);
        ASSERT_NE(applet, nullptr);
        EXPECT_EQ(applet->Applet_GetType(), row.type);
        if (row.fixedBox)
        {
            // The fixed box is a flat square of 4 by 4 around the origin, from -2 to 2 in x and y
            // with no extent in z.
            const GEO_Box box = applet->Applet_GetShadowBox();
            EXPECT_EQ(box.minimum.x, -2.0f);
            EXPECT_EQ(box.minimum.y, -2.0f);
            EXPECT_EQ(box.minimum.z, 0.0f);
            EXPECT_EQ(box.maximum.x, 2.0f);
            EXPECT_EQ(box.maximum.y, 2.0f);
            EXPECT_EQ(box.maximum.z, 0.0f);
        }
        // No applet holds a visual before it starts.
        EXPECT_EQ(applet->Applet_GetMainVisual(), nullptr);
    }
}

TEST_F(Factory, AssetsAnswerTheirKindSuffixesAndDataSteps)
{
    struct Row
    {
        const char* name;
        int32_t kind;
        // The expected answer for argument 1. For argument 0 the answer is true for every asset
        // class, so it has no column.
        bool small;
        int32_t steps;
        int threaded[3]; // the per-step test for steps 0 to 2
    };
    const Row rows[] = {
        {"SGA_Animation", 0, false, 1, {1, 1, 1}}, {"SGA_Visual", 1, true, 2, {1, 0, 0}},
        {"SGA_Avatar", 2, true, 3, {1, 0, 0}},     {"SGA_File", 3, false, 1, {1, 1, 1}},
        {"SGA_Face", 4, false, 1, {1, 1, 1}},      {"SGA_Smiley", 5, false, 1, {1, 1, 1}},
        {"SGA_Poke", 6, false, 2, {1, 0, 0}},      {"SGA_Texture", 7, false, 2, {1, 0, 0}},
        {"SGA_Sound", 8, false, 2, {1, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SGA_Asset> asset = MakeAs<SGA_Asset>(row.name);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Asset_GetKind(), row.kind);
        EXPECT_TRUE(asset->Asset_UsesQualitySuffix(0));
        EXPECT_EQ(asset->Asset_UsesQualitySuffix(1), row.small);
        std::unique_ptr<SGA_Asset::LoadData> data(asset->Asset_CreateLoadData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->LoadData_GetStepCount(), row.steps);
        // Steps 0 to 2 are asked for even where the class has fewer. SGA_File has one step and
        // still answers true for 1 and 2, while SGA_Texture has two and answers false for 2, so
        // the query must accept a step past the end.
        for (int step = 0; step < 3; ++step) EXPECT_EQ(data->LoadData_IsStepThreaded(step), row.threaded[step] != 0);
        // Kind 4, the face, is left out of the name check. The avatar, kind 2, must give load data
        // that derives from the visual's data class, since dynamic_cast accepts that class or one
        // derived from it.
        if (row.kind != 4) { EXPECT_EQ(Narrow(data->GetClass()->Class_GetName()), "LoadData"); }
        if (row.kind == 2) { EXPECT_NE(dynamic_cast<SGA_Visual::Data*>(data.get()), nullptr); }
    }
}

namespace
{
// The thirteen flag queries in their order; the bit each reads.
int32_t FactoryMemberQuery(const SGS_Member& member, int32_t bit)
{
    // Maps a bit number to its query so that the tests can loop over bits. Bit 10 has no case, and
    // 12 stands before 11 to keep the order of the queries.
    switch (bit)
    {
    case 0: return member.Member_IsHittable();
    case 1: return member.Member_IsTouchable();
    case 2: return member.Member_IsHoverable();
    case 3: return member.Member_IsPickable();
    case 4: return member.Member_IsSelectable();
    case 5: return member.Member_IsDraggable();
    case 6: return member.Member_IsFocusable();
    case 7: return member.Member_IsDrawn();
    case 8: return member.Member_IsMarked();
    case 9: return member.Member_IsAlwaysShownWindow();
    case 12: return member.Member_IsEditable();
    case 11: return member.Member_IsBackground();
    case 13: return member.Member_IsNavigationMember();
    }
    // Reached for a bit without a query. The value can't be mistaken for the expected 0 or 1, so a
    // wrong bit number in a table makes its test fail.
    return -99;
}
} // namespace

TEST_F(Factory, MembersReadTheirFlagsWordBitByBit)
{
    // A plain member answers each query from its own bit and from no other.
    std::unique_ptr<SGS_Member> member = MakeAs<SGS_Member>("SGS_Logic");
    ASSERT_NE(member, nullptr);
    for (int32_t bit : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 13})
    {
        SCOPED_TRACE(bit);
        // Two opposite words per bit. For bit 3 the first is 8, with only that bit set, and the
        // query must give 1. The second has every bit but that one and must give 0. A query that
        // read a neighbouring bit would fail both.
        member->Member_SetFlags(1u << bit);
        EXPECT_EQ(FactoryMemberQuery(*member, bit), 1);
        member->Member_SetFlags(~(1u << bit));
        EXPECT_EQ(FactoryMemberQuery(*member, bit), 0);
    }
    // The last word left nearly every bit set, so it is cleared before the member is destroyed.
    member->Member_SetFlags(0);
}

TEST_F(Factory, MembersWithFixedFlagAnswersIgnoreTheirFlagsWord)
{
    struct Row
    {
        const char* name;
        // The bit whose query is asked, numbered as in FactoryMemberQuery. A class appears once
        // for each query it answers with a constant, so SGS_ToolTip has several rows.
        int32_t bit;
        int32_t answer;
    };
    const Row rows[] = {
        {"SGS_DragLabel", 1, 0}, {"SGS_ToolTip", 1, 0}, {"SGS_TutorialMenu", 1, 1},
        {"SGS_ToolTip", 2, 0}, {"SGS_TutorialMenu", 2, 0}, {"SGS_ToolTip", 3, 0}, {"SGS_TutorialMenu", 3, 0},
        {"SGS_ToolTip", 4, 0}, {"SGS_TutorialMenu", 4, 1},
        {"SGS_AvatarMenu", 5, 0}, {"SGS_BalloonMenu", 5, 0}, {"SGS_BuddyMenu", 5, 0},
        {"SGS_ChatSceneBuddyMenu", 5, 0}, {"SGS_ChatSceneItemMenu", 5, 0}, {"SGS_CutPasteMenu", 5, 0},
        {"SGS_DjBrowser", 5, 0}, {"SGS_GenericMenu", 5, 0}, {"SGS_MaxiBrowser", 5, 0}, {"SGS_Notification", 5, 0},
        {"SGS_ObjectInfoLabel", 5, 0}, {"SGS_Overlay", 5, 0}, {"SGS_QuizBrowser", 5, 0},
        {"SGS_SystemEventBalloon", 5, 0}, {"SGS_ToolTip", 5, 0}, {"SGS_VideoControls", 5, 0},
        {"SGS_BackGround", 5, 1},
        {"SGS_QuizBrowser", 6, 0}, {"SGS_Visual", 6, 0}, {"SGS_User", 6, 0},
        {"SGS_AssetViewer", 6, 1}, {"SGS_ChatScene", 6, 1}, {"SGS_Tarvo", 6, 1}, {"SGS_DjBrowser", 6, 1},
        {"SGS_FaceEditor", 6, 1}, {"SGS_ImageEditor", 6, 1}, {"SGS_ImageUpload", 6, 1}, {"SGS_ItemInfo", 6, 1},
        {"SGS_MaxiBrowser", 6, 1}, {"SGS_MessageBox", 6, 1}, {"SGS_RoomLogin", 6, 1}, {"SGS_UserGallery", 6, 1},
        {"SGS_WebBrowserCef", 6, 1},
        {"SGS_AssetViewer", 8, 0}, {"SGS_ImageEditor", 8, 0}, {"SGS_ImageViewer", 8, 0}, {"SGS_SnapShot", 8, 0},
        {"SGS_TutorialMenu", 8, 0},
        {"SGS_Overlay", 9, 1},
        {"SGS_Menu", 12, 0}, {"SGS_Finder", 12, 0}, {"SGS_MessageBox", 12, 0}, {"SGS_Notification", 12, 0},
        {"SGS_GenericMenu", 12, 0}, {"SGS_Tarvo", 12, 1}, {"SGS_Label", 12, 1},
        {"SGS_BackGround", 11, 1}, {"SGS_MaxiBrowser", 11, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " bit " + std::to_string(row.bit));
        std::unique_ptr<SGS_Member> member = MakeAs<SGS_Member>(row.name);
        ASSERT_NE(member, nullptr);
        // The original word is kept and put back at the end of the round, so the member is
        // destroyed with the flags it was built with and not with the test's pattern.
        const uint32_t flags = member->Member_GetFlags();
        // The word set against the fixed answer.
        member->Member_SetFlags(row.answer ? 0u : ~0u);
        // The word was set to say the opposite: all ones where 0 is expected, all zeros where 1
        // is. A query that still read its bit would therefore give the wrong answer.
        EXPECT_EQ(FactoryMemberQuery(*member, row.bit), row.answer);
        member->Member_SetFlags(flags);
    }

    // Over every member class: bits 0 and 13 always from the word; bit 12 fixed at 0 for every
    // window but the main menu and the label (1) and those with a test of their own.
    for (const FactoryName& name : kFactoryNames)
    {
        // Runs over all 190 names and not just the members. Classes that aren't members fail the
        // cast and are skipped, so a newly listed member class is covered without any change here.
        std::unique_ptr<RTTI_Node> node(Make(name.name));
        // Only a view of the object; node keeps the ownership and deletes it at the end of the
        // round.
        auto* member = dynamic_cast<SGS_Member*>(node.get());
        if (!member) continue;
        SCOPED_TRACE(name.name);
        const uint32_t flags = member->Member_GetFlags();
        for (int32_t bit : {0, 13})
        {
            member->Member_SetFlags(1u << bit);
            EXPECT_EQ(FactoryMemberQuery(*member, bit), 1) << bit;
            member->Member_SetFlags(~(1u << bit));
            EXPECT_EQ(FactoryMemberQuery(*member, bit), 0) << bit;
        }
        const std::string window = name.name;
        // The four names are the exceptions. SGS_Tarvo and SGS_Label answer 1, as the rows above
        // show, while SGS_ChatScene and SGS_TutorialMenu decide by a test of their own. Any other
        // window must answer 0 even with every bit set.
        if (dynamic_cast<SGS_Menu*>(member) && window != "SGS_Tarvo" && window != "SGS_Label" &&
            window != "SGS_ChatScene" && window != "SGS_TutorialMenu")
        {
            member->Member_SetFlags(~0u);
            EXPECT_EQ(member->Member_IsEditable(), 0);
        }
        member->Member_SetFlags(flags);
    }
}

TEST_F(Factory, MembersAnswerTheirCursorDropKindsAndReservedQuery)
{
    struct Row
    {
        const char* name;
        // Real answers are never negative in this table, so -1 can mark a cell that isn't
        // compared. The object is still created and cast for such a row.
        int32_t cursor; // -1: the class gives its own
        int32_t drops;  // -1: the class gives its own
    };
    const Row rows[] = {
        {"SGS_Member", 1, 0},      {"SGS_Logic", 1, 0},        {"SGS_Camera", 1, 0},     {"SGS_Grid", 1, 0},
        {"SGS_TrayIcon", 1, 0},    {"SGS_TutorialStepList", 1, 0}, {"SGS_DebugGrid", 1, 0},
        {"SGS_Menu", 2, 0},        {"SGS_Finder", 2, 0},       {"SGS_MessageBox", 2, 0}, {"SGS_RoomLogin", 2, 0},
        {"SGS_AvatarMenu", 2, 0},  {"SGS_Notification", 2, 0}, {"SGS_Overlay", 2, 0},
        {"SGS_AssetViewer", 2, 4}, {"SGS_ImageEditor", -1, 4}, {"SGS_User", -1, -1},      {"SGS_Visual", -1, -1},
    };
    const MAT_Vector2 point{10.0f, 10.0f};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SGS_Member> member = MakeAs<SGS_Member>(row.name);
        ASSERT_NE(member, nullptr);
        if (row.cursor >= 0) { EXPECT_EQ(member->Member_GetCursor(point), row.cursor); }
        if (row.drops >= 0) { EXPECT_EQ(member->Member_GetDropKinds(point), row.drops); }
    }
    // Asked through the SGS_Visual base, so the 2 has to come from the user class by way of a
    // virtual call or a stored value.
    std::unique_ptr<SGS_Visual> user = MakeAs<SGS_Visual>("SGS_User");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->Visual_GetVisualType(), 2);

    // The reserved query answers -1 for every member class.
    for (const FactoryName& name : kFactoryNames)
    {
        std::unique_ptr<RTTI_Node> node(Make(name.name));
        if (auto* member = dynamic_cast<SGS_Member*>(node.get()))
        {
            EXPECT_EQ(member->Member_Reserved1(), -1) << name.name;
        }
    }
}

TEST_F(Factory, WindowsAnswerTheirOnScreenShareDrawOrderFadeAndUnitSize)
{
    struct Row
    {
        const char* name;
        // The two shares are separate because some windows differ in them: the buddy menus and the
        // generic menu answer 100 for the width but 80 for the height.
        int32_t keepWidth, keepHeight; // -1: not checked
        int32_t layer;                 // -1: the class gives its own
        // The expected result of Menu_GetHiddenScale, compared exactly. That works because both
        // sides are the same float constant, 0.8f or 1.0f, with no arithmetic in between.
        float fade;
        // Whether Menu_GetDensityScale answers 1 and fills its argument. It isn't tied to the
        // other columns: SGS_SnapShot and SGS_ImageUpload share every other value and differ here.
        bool unit;
    };
    const Row rows[] = {
        {"SGS_Menu", 20, 20, 50, 0.8f, false},
        {"SGS_AvatarMenu", 100, 100, 17, 0.8f, true},
        {"SGS_BalloonMenu", 100, 100, 17, 0.8f, true},
        {"SGS_ChatSceneItemMenu", 100, 100, 17, 0.8f, true},
        {"SGS_CutPasteMenu", 100, 100, 17, 0.8f, true},
        {"SGS_BuddyMenu", 100, 80, 17, 0.8f, true},
        {"SGS_ChatSceneBuddyMenu", 100, 80, 17, 0.8f, true},
        {"SGS_GenericMenu", 100, 80, 17, 0.8f, true},
        {"SGS_DragLabel", 20, 20, 17, 0.8f, false},
        {"SGS_ImageUpload", 20, 20, 27, 0.8f, false},
        {"SGS_SnapShot", 20, 20, 27, 0.8f, true},
        {"SGS_Notification", 0, 0, 30, 0.8f, true},
        {"SGS_SystemEventBalloon", 0, 0, 30, 0.8f, false},
        // Placed by its geometry on every show: the keeper leaves it alone, as the DJ and quiz panels.
        {"SGS_MaxiBrowser", 0, 0, 20, 1.0f, false},
        {"SGS_BackGround", 0, 0, 100, 1.0f, false},
        {"SGS_Overlay", 0, 0, 50, 1.0f, false},
        {"SGS_Tarvo", 0, 0, -1, 1.0f, false},
        {"SGS_MessageBox", 20, 20, 18, 0.8f, false},
        {"SGS_TutorialMenu", 20, 20, -1, 0.8f, true},
        {"SGS_UserGallery", 50, 50, 50, 0.8f, true},
        {"SGS_FaceEditor", 50, 50, 50, 0.8f, true},
        // The image editor keeps the base's share for now: pushed wholly onto a small screen its
        // window leaves the crop view's left edge off the screen.
        {"SGS_ImageEditor", -1, -1, 50, 0.8f, false},
        {"SGS_ImageViewer", 100, 100, 50, 0.8f, false},
        {"SGS_ItemInfo", 100, 100, 50, 0.8f, false},
        {"SGS_VideoControls", 100, 100, 50, 0.8f, false},
        {"SGS_ToolTip", 100, 100, 50, 0.8f, true},
        {"SGS_ObjectInfoLabel", 0, 0, 50, 0.8f, true},
        {"SGS_AssetViewer", 20, 20, 50, 0.8f, false},
        {"SGS_ChatScene", 20, 20, 50, 0.8f, false},
        {"SGS_Finder", 20, 20, 50, 0.8f, false},
        {"SGS_RoomLogin", 20, 20, 50, 0.8f, false},
        {"SGS_WebBrowserCef", 20, 20, 50, 0.8f, false},
        {"SGS_DjBrowser", 0, 0, 50, 0.8f, false},
        {"SGS_QuizBrowser", 0, 0, 50, 0.8f, false},
        {"SGS_Label", 0, 0, 50, 0.8f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SGS_Menu> window = MakeAs<SGS_Menu>(row.name);
        ASSERT_NE(window, nullptr);
        if (row.keepWidth >= 0) { EXPECT_EQ(window->Menu_GetKeepVisibleWidth(), row.keepWidth); }
        if (row.keepHeight >= 0) { EXPECT_EQ(window->Menu_GetKeepVisibleHeight(), row.keepHeight); }
        if (row.layer >= 0) { EXPECT_EQ(window->Menu_GetLayer(), row.layer); }
        EXPECT_EQ(window->Menu_GetHiddenScale(), row.fade);
        // A starting value that no real scale would have. Where the window answers 0 it must still
        // be there afterwards, which shows that the argument was left untouched.
        float unit = -7.0f;
        EXPECT_EQ(window->Menu_GetDensityScale(unit), row.unit ? 1 : 0);
        // The expected scale is computed from the current screen and not written as a number, so
        // the test holds at any screen resolution setting.
        if (row.unit)
            EXPECT_EQ(unit, USI_Device::ScaleByScreenDpi(1.0f));
        else
            EXPECT_EQ(unit, -7.0f);
    }
}

TEST_F(Factory, FreshEmbedsAnswerTheirInUseTest)
{
    struct Row
    {
        const char* name;
        // The expected result of Embed_IsValid on a fresh object. The poke, the animation and the
        // colour answer 1 with no content at all; the others listed answer 0 until they have some.
        int32_t inUse;
    };
    // Fresh: bit 0 of the own flags clear, every list and array empty, no meta content.
    const Row rows[] = {{"EMB_Poke", 1},     {"EMB_Animation", 1}, {"EMB_Color", 1},       {"EMB_EditorVisual", 0},
                        {"EMB_Obstacle", 0}, {"EMB_SlotPet", 0},   {"EMB_Halo", 0},        {"EMB_Material", 0},
                        {"EMB_Light", 0},    {"EMB_UserTexture", 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<EMB_Embed> embed = MakeAs<EMB_Embed>(row.name);
        ASSERT_NE(embed, nullptr);
        EXPECT_EQ(embed->Embed_IsValid(), row.inUse);
    }
}

// Nothing is compared after the calls. The test passes when every operation returns normally on an
// object that has no drawing behind it, so a missing null check in any of them would bring the run
// down here.
TEST_F(Factory, DebugMembersWithoutADrawingIgnoreEveryOperation)
{
    for (const char* name : {"SGS_Debug", "SGS_DebugGrid", "SGS_DebugNormals", "SGS_DebugPrimitive",
                             "SGS_DebugSkeleton", "SGS_DebugVoxel", "SGS_DebugWireframe"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<SGS_Debug> debug = MakeAs<SGS_Debug>(name);
        ASSERT_NE(debug, nullptr);
        // Nine floats forming three unit axes, so the values themselves are ordinary and only the
        // missing drawing is under test.
        const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        debug->Debug_SetVertexPosition(0, MAT_Vector3{1.0f, 2.0f, 3.0f});
        debug->Debug_SetVertexColour(0, MAT_Vector4{1.0f, 1.0f, 1.0f, 1.0f});
        // The triangle names vertices 0, 1 and 2, none of which exist. The indices must not be
        // used to reach into vertex data.
        debug->Debug_SetTriangle(0, 0, 1, 2);
        debug->Debug_ResetPlacement();
        debug->Debug_SetOrigin(MAT_Vector3{1.0f, 2.0f, 3.0f});
        debug->Debug_ScaleAxes(MAT_Vector3::GetOne());
        debug->Debug_SetAxes(axes);
        debug->Debug_SetPlacement(MAT_CoordinateSystem::GetStaticIdentity());
        debug->Debug_SetMode1(0);
        debug->Debug_SetMode2(1);
        debug->Debug_SetMode3(2);
    }
}

TEST_F(Factory, StringValuesCountTheirRowsAndKeepEachRowsState)
{
    // SGB_Sample derives from DAB_String and must keep its row handling unchanged, so both run
    // through the same steps.
    for (const char* name : {"DAB_String", "SGB_Sample"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<DAB_String> text = MakeAs<DAB_String>(name);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Value_GetCount(), 0);
        text->Value_SetCount(3);
        EXPECT_EQ(text->Value_GetCount(), 3);
        // Writes the last of three rows first. Only row 2 may change its state to 1, and rows 0
        // and 1 must still answer 0, which shows that the state is kept per row and not for the
        // whole value.
        text->String_SetValue(MOS_StringTemp(u"two"), 2);
        EXPECT_EQ(text->Value_GetState(0), 0);
        EXPECT_EQ(text->Value_GetState(1), 0);
        EXPECT_EQ(text->Value_GetState(2), 1);
        text->String_SetValue(MOS_StringTemp(u"zero"), 0);
        EXPECT_EQ(text->Value_GetState(0), 1);
        // Shrinking to nothing must work while rows 0 and 2 hold text, and the count has to
        // follow.
        text->Value_SetCount(0);
        EXPECT_EQ(text->Value_GetCount(), 0);
    }
}

TEST(SharedVectors, TheOneVectorIsBuiltOnceAndScalesNothing)
{
    const MAT_Vector3& one = MAT_Vector3::GetOne();
    // The addresses are compared, so two calls must give the same object and not merely equal
    // values. A reference kept by a caller then refers to the shared vector.
    EXPECT_EQ(&one, &MAT_Vector3::GetOne());
    EXPECT_EQ(one.x, 1.0f);
    EXPECT_EQ(one.y, 1.0f);
    EXPECT_EQ(one.z, 1.0f);
}
