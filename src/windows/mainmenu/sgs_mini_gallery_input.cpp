// The strip's input: its window's notifications, the actions of each kind of entry, pin requests,
// the smiley-pack and type buttons, the drag support and rooms dropped on the scene.
#include "windows/mainmenu/sgs_mini_gallery.h"

#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_input.h"
#include "scene/sgs_scene_window.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <algorithm>
#include <cfloat>

namespace
{
using InputText = SGS_MiniGallery::Text;

// The pointer must rest on a pin node for longer than this before a left click counts as a pin
// request. The pointer shape uses the same limit, so the hint and the click change over together.
constexpr float kPinRestSeconds = 1.0f;
// MiniGallery_GetPinHintState returns this value or the next one, and no others.
constexpr int32_t kPointerPin = 2;
constexpr int32_t kPointerDefault = 11;
// Has to equal what MiniGallery_GetDragKind returns for ROOMS, because the drop handler recognises
// a dragged room by this number alone.
constexpr int32_t kDragKindRoom = 2;

void InputLog(int32_t level, const char* method, const MOS_StringTemp& text)
{
    SGS_MiniGallery::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

bool InputBeginsWith(const InputText& text, const char16_t* prefix)
{
    // The length is tested first, so the shortened view on the next line never reaches past the
    // end of the text.
    const MOS_StringTemp view(text), head(prefix);
    return view.m_Length >= head.m_Length &&
           MOS_StringTemp(view.m_Text, head.m_Length).StringTemp_IsEqual(head);
}

// True for either of the two pin pictures of a slot; a null node counts as no pin.
bool InputIsPinNode(const USI_Node* node)
{
    if (!node) return false;
    const MOS_StringTemp name(node->m_Name.Get());
    return name.StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryItemPin")) ||
           name.StringTemp_IsEqual(MOS_StringTemp(u"MiniGalleryItemUnpin"));
}

// Turns an action into its number: "outfit-17" with the prefix "outfit-" leaves "17" and gives 17.
// An action without leading digits after the strip gives 0, so callers see a failed lookup rather
// than an error.
int32_t InputId(const InputText& action, const char16_t* prefix)
{
    return SGS_MiniGallery::MiniGallery_ReadId(
        MOS_StringTemp(SGS_MiniGallery::MiniGallery_StripPrefix(action, prefix)));
}

SGP_PresenceController* InputPresence()
{
    return SGP_PresenceController::GetInstance();
}

SGP_Inventory* InputInventory()
{
    SGP_PresenceController* presence = InputPresence();
    return presence ? presence->Presence_GetInventory() : nullptr;
}

// A template id of 0 or less means the entry is not tied to an avatar, so the answer is false.
// With no presence controller it is false as well, and callers go on as if the entry fits.
bool InputForOtherAvatar(int32_t avatarTemplateId)
{
    SGP_PresenceController* presence = InputPresence();
    return avatarTemplateId > 0 && presence &&
           avatarTemplateId != presence->Presence_GetCurrentAvatarTemplateId();
}
} // namespace

// Entry point for the notifications of the strip's window. Activation and deactivation keep the
// hover time that the pin logic reads later, button releases go to MiniGallery_OnButtonReleased,
// and scrolling refills the slots. Names it does not know return 1; a strip already flagged as
// garbage returns 0 and touches nothing.
int32_t SGS_MiniGallery::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (m_Flags & DAB_Node::FLAG_GARBAGE) return 0;
    const MOS_StringTemp name(event.name);
    if (name.StringTemp_IsEqual(MOS_StringTemp(u"ControlActivated")))
    {
        // Each activation starts the rest period again, so moving from one control to another does
        // not add up hover time.
        m_HoverStartTime = MiniGallery_Now();
        if (m_GalleryType == ANIMS)
            if (USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source))
                MiniGallery_UpdateAnimState(-1, InputId(button->Action, u"anim-"));
        return 1;
    }
    if (name.StringTemp_IsEqual(MOS_StringTemp(u"ControlDeactivated")))
    {
        // The largest float stands for "nothing hovered"; both readers of the field test for it
        // before they compare times.
        m_HoverStartTime = FLT_MAX;
        return 1;
    }
    if (name.StringTemp_IsEqual(MOS_StringTemp(u"ButtonReleased")))
        return MiniGallery_OnButtonReleased(event, false);
    if (name.StringTemp_IsEqual(MOS_StringTemp(u"ButtonReleasedRight")))
        return MiniGallery_OnButtonReleased(event, true);
    if (name.StringTemp_IsEqual(MOS_StringTemp(u"ListBoxScrollUp")) ||
        name.StringTemp_IsEqual(MOS_StringTemp(u"ListBoxScrollDown")))
    {
        // The slots belong to visible positions, not to entries, so after a scroll they have to be
        // filled again.
        MiniGallery_Refresh();
        return 1;
    }
    return 1;
}

int32_t SGS_MiniGallery::MiniGallery_OnButtonReleased(USI_NotificationEvent& event, bool right)
{
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    if (!button) return 1;
    USI_Handler* handler = button->GetHandler();
    if (!handler) return 0;
    bool pin = false, unpin = false;
    // Decides whether the click is a pin request or plain use. It is a request for a right click
    // anywhere on the button, or a left click on a pin node after the rest period. Both need the
    // hint switch inside the button; without it, pin and unpin stay false and the click is handled
    // as plain use.
    if (InputIsPinNode(handler->pointerNode.Get()) || right)
        if (auto* hint = USI_Node_Switch::DynamicCast(
                button->FindNodeByName(MOS_StringTemp(u"MiniGalleryItemPinHintSwitch"))))
        {
            // An old hover time (the largest float) never counts as a rest.
            const float now = MiniGallery_Now();
            // With a hover start of 10.0, a left click on the pin at 10.8 is plain use and one at
            // 11.2 is a request. A right click skips the wait.
            if (right || (m_HoverStartTime != FLT_MAX && now > m_HoverStartTime + kPinRestSeconds))
            {
                const int32_t count = hint->GetNumOfChildren();
                const int32_t w =
                    hint->ActiveChild >= 0 && hint->ActiveChild < count ? hint->ActiveChild : -1;
                // Child 0 of the hint switch asks for a pin; every other state, including an
                // active child outside the range (read as -1), asks for an unpin.
                pin = w == 0;
                unpin = w != 0;
                // Restarts the rest period, so a quick second left click on the pin does not at
                // once reverse the request.
                m_HoverStartTime = now;
            }
        }
    const bool request = pin || unpin;
    const InputText action = button->Action;
    SGP_PresenceController* presence = InputPresence();
    SGI_InterfaceController* ui = SGI_GetInterfaceController();

    // The action's prefix, not the current gallery type, selects the branch. No prefix is the
    // beginning of another, so the order of these tests does not matter.
    if (InputBeginsWith(action, u"outfit-"))
    {
        const int32_t id = InputId(action, u"outfit-");
        SGP_Inventory* inventory = InputInventory();
        SGD_Object* object = inventory ? inventory->Inventory_FindItem(id) : nullptr;
        // Handled before the null check below, so a pin can still be removed when the object is no
        // longer in the inventory; the template id passed is then 0.
        if (request)
        {
            MiniGallery_SetSticky(pin, u"outfits", id, object ? object->m_TemplateId : 0, m_StickyOutfits);
            return 1;
        }
        if (!object) return 0;
        // An outfit made for another avatar is shown in the object info instead of being put on.
        // With current avatar template 5, an outfit for 3 opens the info, while one for 5 or 0 is
        // requested for equipping.
        if (InputForOtherAvatar(object->m_AvatarTemplateId))
        {
            if (ui) ui->ShowObjectInfo.Event_Fire(object, nullptr, nullptr);
        }
        else if (presence)
            presence->Presence_RequestEquip(id);
        MiniGallery_NotifyTutorial();
        return 1;
    }
    if (InputBeginsWith(action, u"anim-"))
    {
        const int32_t id = InputId(action, u"anim-");
        SGP_AnimationList* anims = presence ? presence->Presence_GetAnimationList() : nullptr;
        SGP_Animation* anim = anims ? anims->AnimationList_FindAnimation(id) : nullptr;
        // As with outfits, the request comes before the lookup result is checked, so a missing
        // animation can still be unpinned.
        if (request)
        {
            MiniGallery_SetSticky(pin, u"anims", id, anim ? anim->m_TemplateId : 0, m_StickyAnims);
            return 1;
        }
        const char* method = "SGS_MiniGallery::ProcessNotificationEvent";
        if (!anim)
        {
            Text text(u"no animdata existing for given anim id (1). (");
            text += Text(std::to_string(id).c_str());
            text += u")";
            InputLog(RTTI_Class::LOG_ERROR, method, MOS_StringTemp(text));
            return 0;
        }
        if (anim->m_AvatarTemplateId != 0 && InputForOtherAvatar(anim->m_AvatarTemplateId))
        {
            Text text(u"wrong avatar template of selected animation. (");
            text += anim->m_Name;
            text += u")";
            InputLog(RTTI_Class::LOG_ERROR, method, MOS_StringTemp(text));
            return 0;
        }
        const MOS_StringTemp asset(anim->m_AssetName);
        // Only the first five characters count, in any letter case, so "Pair-x" matches too. Such
        // an animation is announced through the event instead of being started here, and the
        // method returns before the tutorial is told.
        if (asset.m_Length >= 5 &&
            MOS_StringTemp(asset.m_Text, 5).StringTemp_CompareNoCase(MOS_StringTemp(u"pair-")) == 0)
        {
            PairAnimSelected.Event_Fire(id);
            return 1;
        }
        if (ui)
        {
            int32_t playing = 0;
            // A click toggles: an animation reported as playing is stopped, and in every other
            // case it is started.
            if (ui->InterfaceController_CheckAnimation(id, playing) == 1 && playing)
                ui->InterfaceController_StopAnimation(id);
            else
                ui->InterfaceController_StartAnimation(id, Text(), -1, 0, Text());
        }
        MiniGallery_NotifyTutorial();
        return 1;
    }
    if (InputBeginsWith(action, u"smiley-"))
    {
        // The rest of the action is passed on as text, not read as a number.
        SmileySelected.Event_Fire(MiniGallery_StripPrefix(action, u"smiley-"));
        MiniGallery_NotifyTutorial();
        return 1;
    }
    if (InputBeginsWith(action, u"item-"))
    {
        const int32_t id = InputId(action, u"item-");
        SGP_Inventory* inventory = InputInventory();
        SGD_Object* object = inventory ? inventory->Inventory_FindItem(id) : nullptr;
        if (request)
        {
            MiniGallery_SetSticky(pin, u"items", id, object ? object->m_TemplateId : 0, m_StickyItems);
            return 1;
        }
        if (!object) return 0;
        // A click on an item opens its info whatever avatar it belongs to; nothing is equipped
        // here.
        if (ui) ui->ShowObjectInfo.Event_Fire(object, nullptr, nullptr);
        MiniGallery_NotifyTutorial();
        return 1;
    }
    if (InputBeginsWith(action, u"room-"))
    {
        const int32_t id = InputId(action, u"room-");
        SGP_RoomList* rooms = presence ? presence->Presence_GetRoomList() : nullptr;
        SGP_Room* room = rooms ? rooms->RoomList_FindRoom(id) : nullptr;
        // Unlike the other kinds, a room must be in the room list even for a pin request, since
        // pinning and unpinning both work from the room object.
        if (!room) return 0;
        // The result of the pin call is passed on, so pinning a room that is pinned already
        // returns 0.
        if (pin) return MiniGallery_PinRoom(*room);
        if (unpin)
        {
            MiniGallery_Unpin(u"rooms", room->m_RoomId, m_StickyRooms);
            return 1;
        }
        // The presence pointer needs no test here, because the room could only be found through
        // it. Without a user, or with a presence state below 1, the click ends with 1 and no room
        // is requested.
        const SGD_User* own = presence->Presence_GetUser();
        if (!own || own->m_PresenceState < 1) return 1;
        if (ui)
        {
            // The request carries the name of the strip's scene, or an empty text when it has
            // none. A click has no drop position, so null is passed where a dropped room passes
            // one.
            SGS_Scene* scene = Member_GetScene();
            ui->SceneRequestReceived.Event_Fire(scene ? Text(scene->Node_GetName()) : Text(), room->m_RoomId,
                                                nullptr);
        }
        MiniGallery_NotifyTutorial();
        return 1;
    }
    if (InputBeginsWith(action, u"preview-"))
    {
        const int32_t id = InputId(action, u"preview-");
        SGD_ObjectTemplate* shown = nullptr;
        if (SGD_Shop* shop = presence ? presence->Presence_GetPreviewShop() : nullptr)
            shown = shop->Shop_FindObjectTemplate(id);
        if (!shown) return 1;
        // Goes out before the refresh, so whatever listeners change during the call is in place
        // when the slots are filled again.
        if (ui) ui->PreviewAvatarSetOutfit.Event_Fire(shown->m_TemplateId);
        MiniGallery_Refresh();
        return 1;
    }
    // The remaining actions belong to fixed buttons and are compared as a whole, since they carry
    // no id.
    const MOS_StringTemp whole(action);
    if (whole.StringTemp_IsEqual(MOS_StringTemp(u"SmileScrollUp")))
        return MiniGallery_ScrollSmileyPacks(true);
    if (whole.StringTemp_IsEqual(MOS_StringTemp(u"SmileScrollDown")))
        return MiniGallery_ScrollSmileyPacks(false);
    if (whole.StringTemp_IsEqual(MOS_StringTemp(u"GalleryTypePrev")))
    {
        MiniGallery_SetType(PREVIOUS);
        return 1;
    }
    if (whole.StringTemp_IsEqual(MOS_StringTemp(u"GalleryTypeNext")))
    {
        MiniGallery_SetType(NEXT);
        return 1;
    }
    return 1;
}

// Picks the neighbour of the selected pack and wraps at both ends: with three packs and the first
// selected, up gives index 2 and down gives index 1. The strip itself is not changed here; the
// choice only goes out as the SelectSmileyPack event. The result is 0 in every case.
int32_t SGS_MiniGallery::MiniGallery_ScrollSmileyPacks(bool up)
{
    std::vector<SGD_Object*> packs;
    MiniGallery_ListSmileyPacks(packs);
    if (packs.empty()) return 0;
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const int32_t selected = options ? options->Options_GetSmileyPackId() : 0;
    const int32_t count = int32_t(packs.size());
    // Stays 0 when the selected id is not in the list, so scrolling then starts at the first pack.
    int32_t index = 0;
    for (int32_t i = 0; i < count; ++i)
        if (packs[size_t(i)]->m_TemplateId == selected)
        {
            index = up ? (i == 0 ? count - 1 : i - 1) : (i == count - 1 ? 0 : i + 1);
            break;
        }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireIntegerEvent(MOS_StringTemp(u"SelectSmileyPack"), packs[size_t(index)]->m_TemplateId);
    return 0;
}

void SGS_MiniGallery::MiniGallery_NotifyTutorial()
{
    if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
        tutorial->TutorialAppState_MiniGalleryItemSelected(m_GalleryType);
}

// ---- drags ----

int32_t SGS_MiniGallery::MiniGallery_GetDragKind() const
{
    switch (m_GalleryType)
    {
    case OUTFITS:
        return 5;
    case ANIMS:
        return 7;
    case ITEMS:
        return 3;
    case ROOMS:
        return 2;
    // Smileys, previews and an unset type have no drag kind; MiniGallery_FillDragData refuses the
    // same types.
    default:
        return 0;
    }
}

// Fills the record for the entry under a list item: the item's name gives the slot, its action
// gives the id, and the current type decides where that id is looked up. Every false return comes
// before the first write, so a refused drag leaves the record unchanged.
bool SGS_MiniGallery::MiniGallery_FillDragData(SGS_PullRecord& record, USI_Node* listItem)
{
    auto* item = USI_Node_ListBoxItem::DynamicCast(listItem);
    if (!item) return false;
    const InputText name(item->m_Name.Get());
    const char16_t* prefix = u"MiniGalleryListItem";
    if (!InputBeginsWith(name, prefix)) return false;
    const MOS_StringTemp view(name);
    const int32_t length = MOS_StringTemp(prefix).m_Length;
    const MOS_StringTemp number(view.m_Text + length, view.m_Length - length);
    // "MiniGalleryListItem3" leaves "3", which is slot 3. The first character must be a digit
    // because MiniGallery_ReadId returns 0 for text without digits, and a bare
    // "MiniGalleryListItem" would then pass for slot 0.
    if (number.m_Length == 0 || number.m_Text[0] < u'0' || number.m_Text[0] > u'9') return false;
    Item* slot = MiniGallery_GetSlot(MiniGallery_ReadId(number));
    if (!slot) return false;
    const InputText action = item->Action;
    SGP_PresenceController* presence = InputPresence();
    switch (m_GalleryType)
    {
    case OUTFITS:
    case ITEMS:
    {
        // Outfits and items share this branch because both are inventory objects; only the prefix
        // to remove differs.
        const InputText key = InputBeginsWith(action, u"item-") ? MiniGallery_StripPrefix(action, u"item-")
                                                                : MiniGallery_StripPrefix(action, u"outfit-");
        SGP_Inventory* inventory = InputInventory();
        SGD_Object* object =
            inventory ? inventory->Inventory_FindItem(MiniGallery_ReadId(MOS_StringTemp(key))) : nullptr;
        if (!object) return false;
        record.m_Id = object->m_ObjectId;
        record.m_Name = object->m_Name;
        record.m_Asset.Reference_Assign(slot->Item_GetThumbnail());
        record.m_IconIndex = 6;
        return true;
    }
    case ANIMS:
    {
        SGP_AnimationList* anims = presence ? presence->Presence_GetAnimationList() : nullptr;
        SGP_Animation* anim = anims ? anims->AnimationList_FindAnimation(InputId(action, u"anim-")) : nullptr;
        if (!anim) return false;
        record.m_Id = anim->m_AnimationId;
        record.m_Name = anim->m_Name;
        record.m_Asset.Reference_Assign(slot->Item_GetThumbnail());
        record.m_IconIndex = 0;
        return true;
    }
    case ROOMS:
    {
        SGP_RoomList* rooms = presence ? presence->Presence_GetRoomList() : nullptr;
        SGP_Room* room = rooms ? rooms->RoomList_FindRoom(InputId(action, u"room-")) : nullptr;
        if (!room) return false;
        record.m_Id = room->m_RoomId;
        record.m_Name = room->m_RoomName;
        record.m_Asset.Reference_Assign(slot->Item_GetThumbnail());
        record.m_IconIndex = 5;
        return true;
    }
    default:
        return false;
    }
}

// Applies the same pin nodes and the same rest period as a left click. After a request the hover
// time starts again, so the default value comes back until the pointer has rested once more.
int32_t SGS_MiniGallery::MiniGallery_GetPinHintState()
{
    USI_Node_Window* window = m_Window.Get();
    USI_Handler* handler = window ? window->GetHandler() : nullptr;
    if (handler && InputIsPinNode(handler->pointerNode.Get()) && m_HoverStartTime != FLT_MAX &&
        MiniGallery_Now() > m_HoverStartTime + kPinRestSeconds)
        return kPointerPin;
    return kPointerDefault;
}

void SGS_MiniGallery::OnMemberTouchedOrDroppedImplementation(
    const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record)
{
    SGS_SceneDragLabel* label = record.Arg<0>();
    if (!label) return;
    SGS_Member* member = record.Arg<1>();
    // A non-zero third value means the label is still being dragged, so only its icon is updated.
    // Over a member it gets icon 0, a room over no member gets icon 1, and other kinds over no
    // member keep the icon they have.
    if (record.Arg<2>() != 0)
    {
        if (member)
            label->DragLabel_SetDropIcon(0);
        else if (label->DragLabel_GetKind() == kDragKindRoom)
            label->DragLabel_SetDropIcon(1);
        return;
    }
    // From here on the label was dropped. Only a room dropped where there is no member is handled;
    // other drops are left alone.
    if (member || label->DragLabel_GetKind() != kDragKindRoom) return;
    MAT_Vector2 position = SGS_SceneInput::GetStaticLastPointerPosition();
    SGS_Scene* scene = Member_GetScene();
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->SceneRequestReceived.Event_Fire(scene ? Text(scene->Node_GetName()) : Text(),
                                            label->DragLabel_GetId(), &position);
}
