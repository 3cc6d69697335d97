// The grid's voxel view switch: Control+Shift+F6 released, with the developer switch, makes or
// deletes the grid's voxel view member.
#include "scene/sgs_grid.h"

#include "data/dab_factory.h"
#include "platform/os_input_message.h"
#include "platform/os_windows.h"
#include "scene/sgs_debug_voxel.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"

#include <string>

namespace
{
constexpr int32_t kGridVoxelsKey = 0x75; // F6
constexpr const char* kGridVoxelsMethod = "SGS_Grid::OnUserInputKeyboardImplementation";

// The line goes to the class log and the note to the user; without a presence view only the log is
// written.
void GridVoxelsAnnounce(const char16_t* line, const char16_t* note)
{
    RTTI_Class* cls = SGS_Grid::GetStaticClass();
    cls->Class_LogIfEnabled(RTTI_Class::LOG_INFO, kGridVoxelsMethod, MOS_StringTemp(line));
    if (SGS_PresenceView* view = SGS_PresenceView::Role_Get())
        view->PresenceView_AddLocalNotification(MOS_StringT<24, 1>(u"generic-info"), MOS_StringT<24, 1>(note),
                                                MOS_StringT<24, 1>(), 3, 1);
}
} // namespace

void SGS_Grid::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    if (!SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_DO_NOT_TELL)) return;
    const OS_InputMessage* message = record.Arg<0>();
    // Acting on the release gives one switch per press, since a held key repeats its key-down
    // message.
    if (!message || message->m_Type != OS_InputMessage::MT_KEYUP || message->m_Character != kGridVoxelsKey) return;
    OS_Windows* os = OS_GetInstance();
    if (!os || !os->OS_IsControlDown(1, 1) || !os->OS_IsShiftDown(1, 1)) return;
    // Flips one bit and keeps the rest: 0x7 becomes 0xF, and the next release gives 0x7 again. The
    // flag turns even when there is no scene.
    m_State ^= GS_VOXEL_VIEW;
    SGS_Scene* scene = Member_GetScene();
    // The member's own name: its node name without the class part of the member key.
    const DAB_Text& key = Node_GetName();
    const DAB_Text prefix = SGS_Scene::Scene_GetMemberKey(GetClass()->Class_GetName(), MOS_StringTemp(u""));
    // The length is tested first so that the compare stays inside the key. A key without the
    // prefix is used whole; a 20 character key with a 9 character prefix leaves 11.
    const int32_t skip = key.StringMemory_GetLength() >= prefix.StringMemory_GetLength() &&
                                 std::char_traits<char16_t>::compare(key.StringMemory_GetText(), prefix.StringMemory_GetText(),
                                                                     size_t(prefix.StringMemory_GetLength())) == 0
                             ? prefix.StringMemory_GetLength()
                             : 0;
    DAB_Text name(MOS_StringTemp(key.StringMemory_GetText() + skip, key.StringMemory_GetLength() - skip));
    // Both directions build the same name, which is how switching off finds the member that
    // switching on made.
    name += u"-gridvoxel";
    if (m_State & GS_VOXEL_VIEW)
    {
        GridVoxelsAnnounce(u"grid voxel renderer ON", u"Grid Voxels ON");
        // A view already present under this name is kept, so no second one is made.
        if (scene && !scene->Scene_FindDebugVoxel(MOS_StringTemp(name), nullptr))
            if (SGS_DebugVoxel* voxels = scene->CreateMember<SGS_DebugVoxel>(MOS_StringTemp(name), nullptr, 0))
                voxels->DebugVoxel_Create(this);
        return;
    }
    GridVoxelsAnnounce(u"grid voxel renderer OFF", u"Grid Voxels OFF");
    if (SGS_DebugVoxel* voxels = scene ? scene->Scene_FindDebugVoxel(MOS_StringTemp(name), nullptr) : nullptr)
    {
        // The factory that owns the node's list deletes it and takes the address of a DAB_Node
        // pointer, hence the local of the base type.
        DAB_Node* node = voxels;
        if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
    }
}
