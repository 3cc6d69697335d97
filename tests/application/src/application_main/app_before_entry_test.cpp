// The process-wide objects that exist before the program's entry, read by the first test of the
// program (its file sorts first), before any test has run the entry.
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "base/mos_terminate.h"
#include "files/mos_file_crypt.h"
#include "picture/font/pig_text_output.h"
#include "platform/dnd_data_object.h"
#include "platform/tht_thread.h"
#include "protocol/anw_coded_payload.h"
#include "runtime/rti_class.h"
#include "support/narrow.h"
#include "windows/sgs_generic_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Walks the linked list of registered definitions and returns the first whose narrowed name
// matches exactly, case included. Gives null for a name that was not registered, so callers assert
// on the result before they use it.
const RTI_ClassDefinition* BeforeEntryDefinition(const std::string& name)
{
    for (const RTI_ClassDefinition* d = RTI_ClassDefinition::ClassDefinition_GetFirst(); d;
         d = d->ClassDefinition_GetNext())
        if (Narrow(d->ClassDefinition_GetName()) == name) return d;
    return nullptr;
}

// One expected row: a class and its direct parent, both as plain names. Keeping names instead of
// types means a row is only found if the class registered itself in the definition list.
struct BeforeEntryUiClass
{
    const char* name;
    const char* parent;
};
// The UI toolkit's classes in their order of definition; the abstract ones are last.
const BeforeEntryUiClass kBeforeEntryUiClasses[] = {
    {"USI_Node_Group", "USI_Node"},
    {"USI_Node_Window", "USI_Node_Group"},
    {"USI_Node_Control", "USI_Node_Group"},
    {"USI_Node_Bitmap", "USI_Node_Primitive"},
    {"USI_Node_Button", "USI_Node_Control"},
    {"USI_Node_ToolTip", "USI_Node_Group"},
    {"USI_Node_Edit", "USI_Node_Control"},
    {"USI_Node_Switch", "USI_Node_Group"},
    {"USI_Node_Menu", "USI_Node_Group"},
    {"USI_Node_MenuItem", "USI_Node_Button"},
    {"USI_Node_Text", "USI_Node_Primitive"},
    {"USI_Node_ScalableBitmap", "USI_Node_Group"},
    {"USI_Node_ListBox", "USI_Node_Group"},
    {"USI_Node_Choice", "USI_Node_Button"},
    {"USI_Node_ComplexText", "USI_Node_Reference"},
    {"USI_Node_Slider", "USI_Node_Button"},
    {"USI_Node_StateAnimator", "USI_Node_Group"},
    {"USI_Node_ListBoxItem", "USI_Node_Button"},
    {"USI_Property::PropertyBool", "USI_Property::PropertyEnum"},
    {"USI_Property::PropertyColor", "USI_Property"},
    {"USI_Property::PropertyDirectory", "USI_Property"},
    {"USI_Property::PropertyEnum", "USI_Property"},
    {"USI_Property::PropertyF32", "USI_Property"},
    {"USI_Property::PropertyFile", "USI_Property::PropertyDirectory"},
    {"USI_Property::PropertyPosition", "USI_Property::PropertyVector3"},
    {"USI_Property::PropertyRotation", "USI_Property"},
    {"USI_Property::PropertyS32", "USI_Property"},
    {"USI_Property::PropertyString", "USI_Property"},
    {"USI_Property::PropertySublist", "USI_Property"},
    {"USI_Property::PropertyText", "USI_Property::PropertyString"},
    {"USI_Property::PropertyTime", "USI_Property::PropertyF32"},
    {"USI_Property::PropertyVector2", "USI_Property"},
    {"USI_Property::PropertyVector3", "USI_Property"},
    {"USI_Property::PropertyVector4", "USI_Property"},
    {"USI_Node_Animation", "USI_Node_Group"},
    {"USI_Node_Reference", "USI_Node_Group"},
    {"USI_Node_RichText", "USI_Node_Primitive"},
    {"USI_Node_Anchor3D", "USI_Node_Primitive"},
    {"USI_Node_ShowHideButton", "USI_Node_Button"},
    {"USI_Node_Video", "USI_Node_Primitive"},
    {"USI_Node_ListRing", "USI_Node_ListBox"},
    {"USI_Node_Action", "USI_Node_Group"},
    {"USI_Node_BoundedGroup", "USI_Node_Group"},
    {"USI_Node_Replicator", "USI_Node_Group"},
    {"USI_Node_Stopper", "USI_Node_Group"},
    {"USI_Node_ScrollBoxItem", "USI_Node_Group"},
    {"USI_Node_ScrollBox", "USI_Node_Group"},
    {"USI_Node", "RTI_Class"},
    {"USI_Property", "RTI_Class"},
    {"USI_Node_Primitive", "USI_Node"},
};
// The count of rows at the end of the table whose classes cannot be created. With 50 rows the
// abstract ones are at indexes 47, 48 and 49, so a new concrete class must go in above them.
constexpr size_t kBeforeEntryAbstract = 3;
} // namespace

TEST(BeforeEntry, ProcessWideObjectsHoldTheirFirstValues)
{
    // The folder name is parsed: no directory, no extension.
    const MOS_FileName& folder = MOS_GetApplicationFolderName();
    EXPECT_EQ(Narrow(folder.FileName_GetFullName()), "Tarvoland");
    EXPECT_EQ(Narrow(folder.FileName_GetName()), "Tarvoland");
    EXPECT_TRUE(folder.FileName_GetDirectory().StringMemory_IsEmpty());
    EXPECT_TRUE(folder.FileName_GetExtension().StringMemory_IsEmpty());
    EXPECT_EQ(Narrow(MOS_GetApplicationTitle()), "Tarvo Land");

    // The two locks are built and distinct; the application lock's entry goes through them.
    EXPECT_NE(&OS_ApplicationLock, &OS_ApplicationTurnstile);
    // Entering the lock directly, without contention, must leave the count of waiters at 0.
    OS_ApplicationLock.CriticalSection_Enter();
    EXPECT_EQ(OS_GetApplicationLockWaiters(), 0);
    OS_ApplicationLock.CriticalSection_Leave();
    // There is no expectation on this pair: that both calls return is the check.
    OS_AcquireApplicationLock();
    OS_LeaveApplicationLock();

    EXPECT_EQ(std::string(ANW_CodedPayload_GetModelName()), "prod2");

    // The envelope tags: none for type 0, then the two tags.
    const struct
    {
        int type;
        std::string tag;
    } envelopes[] = {{1, "qx-64738"}, {2, "qx-49152"}};
    for (const auto& envelope : envelopes)
    {
        SCOPED_TRACE(envelope.type);
        // Encryption changes the vector in place, so each type starts from fresh bytes.
        std::vector<uint8_t> bytes{'a', 'b'};
        ASSERT_EQ(MOS_FileCrypt::FileCrypt_Encrypt(bytes, envelope.type), 1);
        // Guards the next line, which would otherwise form an iterator past the end of a result
        // shorter than the tag.
        ASSERT_GE(bytes.size(), MOS_FileCrypt::kTagLength);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + MOS_FileCrypt::kTagLength), envelope.tag);
    }
    // Type 0 also reports success, but must leave the two bytes exactly as they were, with no tag
    // in front.
    std::vector<uint8_t> plain{'a', 'b'};
    ASSERT_EQ(MOS_FileCrypt::FileCrypt_Encrypt(plain, 0), 1);
    EXPECT_EQ(plain, (std::vector<uint8_t>{'a', 'b'}));

    // The clipboard names at the system's numbers of the formats.
    EXPECT_EQ(Narrow(DND_ClipboardFormatNames[0]), "");
    // The index into the table is the format number itself, so an entry added or dropped in the
    // middle would shift the names after it. The lookups by name below check the opposite
    // direction for 15 and 17.
    EXPECT_EQ(Narrow(DND_ClipboardFormatNames[1]), "CF_TEXT");
    EXPECT_EQ(Narrow(DND_ClipboardFormatNames[15]), "CF_HDROP");
    EXPECT_EQ(Narrow(DND_ClipboardFormatNames[17]), "CF_DIBV5");
    EXPECT_EQ(DND_FormatFromName(u"CF_HDROP").format, 15u);
    EXPECT_EQ(DND_FormatFromName(u"CF_DIBV5").format, 17u);

    // The text layout breaks lines after a space or a tab.
    EXPECT_EQ(std::u16string(PIG_TextOutput::kWordBreaks), u" \t");

    {
        // The block destroys the menu before the class checks begin.
        SGS_GenericMenu menu;
        EXPECT_EQ(Narrow(MOS_StringTemp(menu.Menu_GetLayoutFile())), "gui/buddymenu.usi");
    }

    // Every UI class by name, its parent as defined and its chain of parents ending at "RTI_Class";
    // the abstract ones give nothing while the checks are off.
    const RTI_ClassDefinition* root = BeforeEntryDefinition("RTI_Class");
    // Must stop the test here: the root is the end mark of the parent walk below, and with a null
    // root a chain that runs out at null would compare equal and pass.
    ASSERT_NE(root, nullptr);
    // With the flag at 0, creating an abstract class returns null. With it at 1 the same call ends
    // the process, as the death test below shows.
    MOS_CheckFlag = 0;
    for (size_t i = 0; i < std::size(kBeforeEntryUiClasses); ++i)
    {
        const BeforeEntryUiClass& row = kBeforeEntryUiClasses[i];
        SCOPED_TRACE(row.name);
        const RTI_ClassDefinition* definition = BeforeEntryDefinition(row.name);
        ASSERT_NE(definition, nullptr);
        ASSERT_NE(definition->ClassDefinition_GetParent(), nullptr);
        EXPECT_EQ(Narrow(definition->ClassDefinition_GetParent()->ClassDefinition_GetName()), row.parent);
        const RTI_ClassDefinition* top = definition;
        // Climbs until the root is reached. The longest chain in the table takes five steps:
        // USI_Node_MenuItem, USI_Node_Button, USI_Node_Control, USI_Node_Group, USI_Node,
        // RTI_Class. The limit of 10 leaves room for deeper classes and still ends the walk if
        // parents form a circle.
        for (int depth = 0; top != root && depth < 10; ++depth) top = top->ClassDefinition_GetParent();
        EXPECT_EQ(top, root);
        // Takes ownership of the new object, so each instance is destroyed before the next row is
        // tried.
        std::unique_ptr<RTI_Class> made(definition->ClassDefinition_Create());
        // 50 rows less 3 gives 47, the first index for which a null result is expected.
        if (i >= std::size(kBeforeEntryUiClasses) - kBeforeEntryAbstract)
        {
            EXPECT_EQ(made, nullptr);
        }
        else
        {
            ASSERT_NE(made, nullptr);
            // Compared by address, not by name: an object that reported its parent's definition
            // would fail here.
            EXPECT_EQ(made->GetClassDefinition(), definition);
        }
    }
    // Turns the checks on again for the tests that run after this one in the same process.
    MOS_CheckFlag = 1;
}

TEST(BeforeEntryDeathTest, AbstractUiClassesStopWithTheChecksOn)
{
    // This style starts the test program afresh for each death test instead of only forking, so
    // the child does not depend on threads or locks of the running parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"USI_Node", "USI_Property", "USI_Node_Primitive"})
    {
        SCOPED_TRACE(name);
        const RTI_ClassDefinition* definition = BeforeEntryDefinition(name);
        ASSERT_NE(definition, nullptr);
        // The text is used as a regular expression on the child's standard error, hence the
        // escaped parentheses. For the first name it matches "USI_Node::BaseNewInstance() -
        // Abstract class instantiation".
        const std::string stop = std::string(name) + "::BaseNewInstance\\(\\) - Abstract class instantiation";
        // The statement runs in the child, so the flag it sets does not reach this process. If the
        // creation returned instead of stopping, the child would not end with code 4 and the test
        // would fail.
        EXPECT_EXIT(
            {
                MOS_RecoveryPoint_Clear();
                MOS_CheckFlag = 1;
                delete definition->ClassDefinition_Create();
            },
            ::testing::ExitedWithCode(4), stop);
    }
}
