// A scene's members: creation from templates, lookup by class and name, the typed lists and the
// renderer's member filter.
#include "scene/sgs_scene.h"

#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "runtime/rtti_graph.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_services.h"

#include <string_view>

namespace
{
// The lower-cased class name without its four-character module prefix.
DAB_Text SgsMembersClassPart(const MOS_StringTemp& className)
{
    const std::u16string_view name(className.m_Text, size_t(className.m_Length));
    // SGS_Grid gives grid, while a name of fewer than four characters is kept whole.
    const std::u16string_view part = name.size() >= 4 ? name.substr(4) : name;
    std::u16string lower(part);
    // Only A to Z are lowered, so the key does not depend on the locale.
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return DAB_Text(lower.c_str());
}

// A node marked as garbage counts as absent, so lookups do not hand out a member that is on its
// way out.
bool SgsMembersIsLive(const DAB_Node* node)
{
    return RTTI_IsKindOf(node, SGS_Member::GetStaticClass()) && !(node->m_Flags & DAB_Node::FLAG_GARBAGE);
}

// A node that a factory lists is deleted through that factory; one without a list owner is deleted
// directly.
void SgsMembersDrop(DAB_Node* node)
{
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 1);
    else
        delete node;
}
} // namespace

// Builds the node name that creation and lookup share: class SGS_Grid with the name main gives
// grid-main. Changing the form in one place only would make Scene_CreateMember miss existing
// members.
DAB_Text SGS_Scene::Scene_GetMemberKey(const MOS_StringTemp& className, const MOS_StringTemp& name)
{
    DAB_Text key = SgsMembersClassPart(className);
    key += u"-";
    key += DAB_Text(name);
    return key;
}

SGS_Member* SGS_Scene::Scene_FindMember(const MOS_StringTemp& className, const MOS_StringTemp& name,
                                        DAB_Node* parent)
{
    // Without a parent the search starts at the scene's own member node; creation, in contrast,
    // insists on a parent.
    if (!parent) parent = Scene_GetMemberNode();
    if (!parent) return nullptr;
    const DAB_Text key = Scene_GetMemberKey(className, name);
    // A dot in the name makes the key a path: main.left becomes grid-main.left and is followed
    // through the children instead of being matched as one name.
    DAB_Node* node = key.StringMemory_ContainsChar(u'.', 0) ? parent->Node_GetChildByPath(key, 0)
                                                            : parent->Node_GetChild(key, 0);
    return SgsMembersIsLive(node) ? static_cast<SGS_Member*>(node) : nullptr;
}

// Returns the live member of that class and name under the parent, or makes one from its template
// or, failing that, from the factory. The new member is then put into the scene's lists, filtered
// and attached.
SGS_Member* SGS_Scene::Scene_CreateMember(const MOS_StringTemp& className, const MOS_StringTemp& name,
                                          DAB_Node* parent)
{
    if (!parent) return nullptr;
    // Asking twice for the same class, name and parent gives the same member, not a duplicate.
    if (SGS_Member* found = Scene_FindMember(className, name, parent)) return found;
    const DAB_Text key = Scene_GetMemberKey(className, name);
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    DAB_Node* node = nullptr;
    if (base)
    {
        // SGS_Grid reads its template from scene.template.grid.
        DAB_Text path(u"scene.template.");
        path += SgsMembersClassPart(className);
        int32_t code = 0;
        node = base->DataBase_ReadNodeFromString(path, key, &code);
        // A template that does not yield a scene member is dropped, and node is reset so that the
        // factory gets its turn.
        if (node && !RTTI_IsKindOf(node, SGS_Member::GetStaticClass()))
        {
            SgsMembersDrop(node);
            node = nullptr;
        }
        // Without a template the factory makes the class, named by the key so that lookup finds it.
        if (!node)
            if (DAB_Factory* factory = base->DataBase_GetFactory())
            {
                node = factory->Node_Create(className, key, 0);
                if (node && !RTTI_IsKindOf(node, SGS_Member::GetStaticClass()))
                {
                    SgsMembersDrop(node);
                    node = nullptr;
                }
            }
    }
    if (!node) return nullptr;
    auto* member = static_cast<SGS_Member*>(node);
    member->Member_SetScene(this);
    // The lists are cumulative: a user is a visual as well and lands in all three. Passing 1
    // creates a list that does not exist yet.
    Scene_GetGraphList(SCENE_LIST::SL_MEMBER, 1)->List_AddNode(member);
    if (RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()))
        Scene_GetGraphList(SCENE_LIST::SL_VISUAL, 1)->List_AddNode(member);
    if (RTTI_IsKindOf(member, SGS_User::GetStaticClass()))
        Scene_GetGraphList(SCENE_LIST::SL_USER, 1)->List_AddNode(member);
    // Filtering before the attach gives the member the renderer's present state at once; otherwise
    // it would wait for the next acceptance change.
    if (m_Renderer) Scene_FilterMember(member);
    parent->Node_ChildAttach(member);
    // Connects the member's deletion to the handler that takes it out of the scene's lists.
    // Members created here share the last handler slot.
    EVS_Connect(member->NodeGetsDeleted, member, this, m_Handlers[HANDLER_COUNT - 1],
                &SGS_Scene::OnMemberGetsDeletedImplementation);
    return member;
}

SGS_Grid* SGS_Scene::Scene_GetGrid()
{
    // The cached grid is checked on each call, so one marked as garbage is looked up anew. A
    // failed lookup stores null and is repeated on the next call.
    if (SGS_Grid* grid = m_Grid.Get(); SgsMembersIsLive(grid)) return grid;
    m_Grid = FindMember<SGS_Grid>(u"grid");
    return m_Grid.Get();
}

// The lists are not touched here; that is left to the handler of the member's NodeGetsDeleted
// event.
void SGS_Scene::Scene_DeleteMember(SGS_Member* member)
{
    if (!member) return;
    DAB_Node* node = member;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

// Indices outside SL_SIMULATE to SL_TIMER give null. With create 0 the list may be missing too,
// which is why callers that only read or remove test the result.
RTTI_List* SGS_Scene::Scene_GetGraphList(int32_t list, int create)
{
    if (list < SCENE_LIST::SL_SIMULATE || list > SCENE_LIST::SL_TIMER) return nullptr;
    return Node_GetGraphList(SCENE_LIST::ITEM(list), create);
}

const MOS_StringT<24, 1>& SGS_Scene::Scene_GetListName(int32_t list)
{
    return SCENE_LIST::GetStaticEnumByString()->EnumByString_GetString(uint32_t(list));
}

void SGS_Scene::Scene_SetSimulated(SGS_Member* member, int32_t on)
{
    Scene_SetListed(SCENE_LIST::SL_SIMULATE, member, on);
}

void SGS_Scene::Scene_SetRendered(SGS_Member* member, int32_t on)
{
    Scene_SetListed(SCENE_LIST::SL_RENDER, member, on);
}

// Switching on creates the list when needed; switching off does not, since a member cannot be in a
// list that does not exist.
void SGS_Scene::Scene_SetListed(int32_t list, SGS_Member* member, int32_t on)
{
    if (!member) return;
    if (on)
    {
        RTTI_List* nodes = Scene_GetGraphList(list, 1);
        // Walked once per frame or tick and seldom changed: the walk reads a dense copy of it.
        if (list == SCENE_LIST::SL_RENDER || list == SCENE_LIST::SL_SIMULATE) nodes->ListDLL_KeepMirror();
        nodes->List_AddNode(member);
    }
    else if (RTTI_List* nodes = Scene_GetGraphList(list, 0))
        nodes->List_RemoveNode(member);
}

// Sets or clears MF_FILTERED from the renderer's state. The screenshot rule comes first and hides
// unmarked members of any class; marked ones still face the rule of their class, so a marked
// visual stays hidden while visuals are off. Members that are neither visuals nor windows are
// otherwise admitted.
void SGS_Scene::Scene_FilterMember(SGS_Member* member)
{
    SGS_Renderer* renderer = m_Renderer.Get();
    if (!renderer || !member) return;
    const uint32_t state = renderer->Renderer_GetState();
    // While no window class is registered the menu rule is skipped, and windows are treated like
    // other members.
    RTTI_Class* windows = SGS_GetSceneServices().sceneWindowClass;
    bool admitted = true;
    if ((state & SGS_Renderer::STATE_SCREENSHOT) && !member->Member_IsMarked())
        admitted = false;
    else if (RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()))
        admitted = (state & SGS_Renderer::STATE_VISUALS) != 0;
    else if (windows && RTTI_IsKindOf(member, windows))
        admitted = (state & SGS_Renderer::STATE_MENUS) != 0 || member->Member_IsAlwaysShownWindow();
    const uint32_t flags = member->Member_GetFlags();
    const uint32_t filtered =
        admitted ? (flags & ~uint32_t(SGS_Member::MF_FILTERED)) : (flags | SGS_Member::MF_FILTERED);
    member->Member_SetFlags(filtered);
    // A visual evaluates its visibility once per step: a filter changed after that evaluation (the
    // screenshot mode is set after the scenes' step) counts in this beat's render too.
    if (filtered != flags && RTTI_IsKindOf(member, SGS_Visual::GetStaticClass()))
        static_cast<SGS_Visual*>(member)->Visual_InvalidateVisibility();
}

// Goes over the whole member list again, because one change of the renderer's state can alter the
// answer for members of different classes.
void SGS_Scene::Scene_ApplyMemberFilter()
{
    RTTI_List* members = Scene_GetGraphList(SCENE_LIST::SL_MEMBER, 0);
    if (!members) return;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*members); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, SGS_Member::GetStaticClass()))
            Scene_FilterMember(static_cast<SGS_Member*>(node));
}

void SGS_Scene::OnRenderAcceptanceChangedImplementation(const EVS_RecordT<>&)
{
    Scene_ApplyMemberFilter();
}

void SGS_Scene::OnMemberGetsDeletedImplementation(const EVS_RecordT<>& record)
{
    // The event's sender is the member being deleted; a record without an event gives null.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (RTTI_IsKindOf(sender, SGS_Member::GetStaticClass()))
        Scene_OnMemberGetsDeleted(static_cast<SGS_Member*>(sender));
}

// Lists are fetched without creating them, and the member is removed whether or not it was
// switched on there. A further list that holds members needs an entry in this table, as only those
// named here are visited.
void SGS_Scene::Scene_OnMemberGetsDeleted(SGS_Member* member)
{
    static const SCENE_LIST::ITEM kLists[] = {SCENE_LIST::SL_SIMULATE, SCENE_LIST::SL_RENDER,
                                              SCENE_LIST::SL_MEMBER,   SCENE_LIST::SL_VISUAL,
                                              SCENE_LIST::SL_USER,     SCENE_LIST::SL_MENU_ORDERED};
    for (SCENE_LIST::ITEM list : kLists)
        if (RTTI_List* nodes = Scene_GetGraphList(list, 0)) nodes->List_RemoveNode(member);
}
