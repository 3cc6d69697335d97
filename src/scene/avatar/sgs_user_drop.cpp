// The avatar as drop target: drag labels of items, animations, rooms and links over or dropped on
// any member of its visual graph, and the quick-pick strip's clicks. On the own avatar a drop
// becomes LinkDropped for the applet; on another user's avatar a gift or a room invitation.
#include "scene/avatar/sgs_user.h"

#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_scene_window.h"

#include <string>

namespace
{
using DropText = MOS_StringT<24, 1>;

// LinkDropped carries its data as text, so ids travel in decimal: 42 becomes "42".
DropText DropDecimal(int32_t value)
{
    return DropText(std::to_string(value).c_str());
}

// The own-avatar applet, the preview and the avatar viewer take no drops on the own avatar.
bool DropIsClosedApplet(const SGS_Scene* scene)
{
    // Without a scene the type falls back to 14, which is none of the closed ones, so drops are
    // not refused on that ground.
    const int32_t type = scene ? scene->Scene_GetAppletType() : 14;
    return type == 1 || type == 2 || type == 9;
}

// A null user counts as offline, as does any presence state below 1.
bool DropIsOnline(const SGS_UserData* user)
{
    return user && user->UserData_GetPresenceState() >= 1;
}

// A drop (not a touch) named something the user does not own: logged once per drop.
void DropLogNotOwned(SGS_User* avatar, const char16_t* what, int32_t id)
{
    SGS_User::GetStaticClass()->Class_Warn("SGS_User::User_HandleDragLabel",
                                           MOS_StringTemp(DropText(what) += DropDecimal(id)),
                                           avatar->GetClass());
}

// The shop template's checks for a bought gift: 1 accepted, 2 refused.
int32_t DropCheckPurchase(int32_t pull, SGS_ShopTemplate* shop, const SGS_UserData* own,
                          const SGS_UserData* receiver)
{
    // A template without a positive price cannot be given, so a price of 0 is refused just like a
    // missing template.
    if (!shop || shop->ShopTemplate_GetPrice() < 1) return 2;
    const int32_t model = shop->ShopTemplate_GetModelNumber();
    // For a receiver of model 2, a template of model 0 is refused under pull type 8 but passes
    // under 4, and a template of model 3 passes under 11 alone.
    const int32_t receiverModel = receiver->UserData_GetModelNumber();
    // Pull type 8 needs the receiver's model even for a template made for any; 11 fits every model.
    if (pull == 8 ? model != receiverModel : (pull != 11 && model > 0 && model != receiverModel)) return 2;
    // Giver and receiver must both reach the level: with a minimum of 3, a giver at 5 and a
    // receiver at 2 are refused.
    const int32_t minimum = shop->ShopTemplate_GetMinimumLevel();
    if (own->UserData_GetAccessLevel() < minimum || receiver->UserData_GetAccessLevel() < minimum) return 2;
    return 1;
}
} // namespace

// Disconnecting first keeps a repeated call from leaving two connections, which would handle one
// drop twice. Without a scene the handler stays disconnected.
void SGS_User::User_ConnectDrops()
{
    m_DropHandler.Handler_DisconnectAll();
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->MemberTouchedOrDropped, scene, this, m_DropHandler,
                    &SGS_User::OnMemberTouchedOrDroppedImplementation);
}

// The scene's event is not addressed to one avatar, so this one answers only if it owns the root
// of the touched visual's graph; a worn item thus leads to its wearer. Returning before the label
// is used leaves its icon to the avatar concerned.
void SGS_User::OnMemberTouchedOrDroppedImplementation(
    const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record)
{
    SGS_Member* member = record.Arg<1>();
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    SGS_VisualGraph* root = static_cast<SGS_Visual*>(member)->Visual_GetGraph()->VisualGraph_GetRoot(0);
    if (!root || root->VisualGraph_GetOwner() != this) return;
    SGS_SceneDragLabel* label = record.Arg<0>();
    const int32_t answer = User_HandleDragLabel(label, member, record.Arg<2>());
    // Answers 0 and 2 look the same to the user: both set icon 0.
    if (label) label->DragLabel_SetDropIcon(answer == 1 ? 1 : 0);
}

int32_t SGS_User::User_HandleDragLabel(SGS_SceneDragLabel* label, SGS_Member*, int32_t touchOnly)
{
    SGS_UserData* receiver = User_GetUserData();
    if (!receiver || !label) return 0;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    SGS_SceneEvents* events = SGS_SceneEvents::Role_Get();
    const int32_t pull = label->DragLabel_GetKind();
    const int32_t id = label->DragLabel_GetId();
    int32_t ownId = -1;
    // Without a presence view this is false, and the call then ends in a refusal because no own
    // user can be found either.
    const bool own = view && view->PresenceView_GetOwnUserId(ownId) && ownId == receiver->UserData_GetId();

    if (own)
    {
        // Refused before the kind is looked at, so a closed applet does not log items that are not
        // owned.
        if (DropIsClosedApplet(Member_GetScene()) || Visual_GetDropKinds(MAT_Vector2{0.0f, 0.0f}) == 0)
            return 2;
        DropText text;
        switch (pull)
        {
        case 1:
            text = label->DragLabel_GetText();
            break;
        case 2:
        case 4:
        case 6:
        case 8:
        case 10:
            text = DropDecimal(id);
            break;
        // The label holds the id of an owned item, but the event carries its template's id: owned
        // item 501 with template 77 fires text "77".
        case 3:
        case 5:
        case 9:
        {
            SGS_VisualItem* item = view ? view->PresenceView_FindOwnedItem(id) : nullptr;
            if (!item)
            {
                if (!touchOnly) DropLogNotOwned(this, u"dropped item not owned: ", id);
                return 0;
            }
            text = DropDecimal(item->VisualItem_GetTemplateId());
            break;
        }
        case 7:
        {
            int32_t templateId = -1, model = 0;
            if (!view || !view->PresenceView_FindOwnedAnimation(id, templateId, model))
            {
                if (!touchOnly) DropLogNotOwned(this, u"dropped animation not owned: ", id);
                return 0;
            }
            text = DropDecimal(templateId);
            break;
        }
        default:
            return 2;
        }
        // A touch runs through the same checks as a drop and differs only here, so the icon shown
        // while dragging matches the answer on release.
        if (!touchOnly) LinkDropped.Event_Fire(SGS_Member::PULL_TYPE(pull), text);
        return 1;
    }

    // Another user's avatar: the own user gives or invites.
    SGS_UserData* ownUser = view ? view->PresenceView_GetOwnUser() : nullptr;
    // Past this point view is not null, since ownUser came from it.
    if (!ownUser) return 2;
    const int32_t receiverId = receiver->UserData_GetId();
    switch (pull)
    {
    // A room invitation needs the own user online and the receiver as a buddy with status 1. Buddy
    // states 1 and 2 are accepted, 0 and 3 refused.
    case 2:
    {
        int32_t state = -1;
        if (!DropIsOnline(ownUser) || !view->PresenceView_FindBuddy(receiverId, state)) return 2;
        if (view->PresenceView_GetBuddyStatus(receiverId) != 1 || state < 1 || state == 3) return 2;
        if (!touchOnly) view->PresenceView_SendRoomInvitation(receiverId, id);
        return 1;
    }
    case 3:
    case 5:
    case 9:
    {
        if (ownUser->UserData_GetGivePermission() != 1 || !DropIsOnline(receiver)) return 2;
        SGS_VisualItem* item = view ? view->PresenceView_FindOwnedItem(id) : nullptr;
        if (!item) return 2;
        const int32_t model = item->VisualItem_GetModelNumber();
        // A model of 0 or less fits any receiver; model 2 fits only a receiver of model 2.
        if (model > 0 && model != receiver->UserData_GetModelNumber()) return 2;
        if (!touchOnly && events) events->SceneEvents_GiveExisting(1, id, receiver);
        return 1;
    }
    case 7:
    {
        if (ownUser->UserData_GetGivePermission() != 1 || !DropIsOnline(receiver)) return 2;
        int32_t templateId = -1, model = 0;
        if (!view || !view->PresenceView_FindOwnedAnimation(id, templateId, model)) return 2;
        // Stricter than for items: the models must be equal, and 0 is no exception here.
        if (model != receiver->UserData_GetModelNumber()) return 2;
        if (!touchOnly && events) events->SceneEvents_GiveExisting(0, id, receiver);
        return 1;
    }
    case 4:
    case 6:
    case 8:
    case 10:
    case 11:
    {
        if (!DropIsOnline(receiver)) return 2;
        SGS_ShopTemplate* shop = label->DragLabel_GetTemplate();
        // An answer of 1 also guarantees that shop is not null, which the price lookups below rely
        // on.
        if (DropCheckPurchase(pull, shop, ownUser, receiver) != 1) return 2;
        // A touch is answered before the credits are compared, so dragging does not reveal that
        // they are too few.
        if (touchOnly) return 1;
        // Too few credits still count as accepted: the shop tells the user instead of giving.
        if (!events) return 1;
        // Exactly enough is enough: at a price of 50, 50 credits give the item and 49 fire the
        // event.
        if (ownUser->UserData_GetCredits() >= shop->ShopTemplate_GetPrice())
            events->SceneEvents_GiveNew(shop, receiver);
        else
            events->SceneEvents_FireEvent(MOS_StringTemp(u"NotEnoughTarvoCash"));
        return 1;
    }
    default:
        return 2;
    }
}

// The strip's kinds are numbered differently from the pull types: kind 8 becomes pull type 6 and
// kind 9 becomes 8. Other kinds do nothing, and the closed applets are shut out as they are for
// drops.
void SGS_User::User_PickQuickItem(int32_t kind, int32_t id)
{
    if (DropIsClosedApplet(Member_GetScene()) || Visual_GetDropKinds(MAT_Vector2{0.0f, 0.0f}) == 0) return;
    if (kind == 8)
        LinkDropped.Event_Fire(SGS_Member::PULL_TYPE(6), DropDecimal(id));
    else if (kind == 9)
        LinkDropped.Event_Fire(SGS_Member::PULL_TYPE(8), DropDecimal(id));
}
