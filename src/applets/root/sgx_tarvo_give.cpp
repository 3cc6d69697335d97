// The root applet's gifts: the "itemgive" box that confirms giving an owned item or animation, or
// a new item, animation or room bought for somebody, and the give requests it sends.
#include "applets/root/sgx_tarvo.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_factory.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "windows/sgs_message_box.h"

namespace
{
// The two box types differ in their arguments: an owned gift passes two texts, a new one adds the
// price as a third.
constexpr int32_t kBoxOwnedGift = 21;
constexpr int32_t kBoxNewGift = 22;

void GiveLog(const char* method, const char16_t* text)
{
    SGX_Tarvo::GetStaticClass()->Class_Warn(method, MOS_StringTemp(SGX_Tarvo::Text(text)));
}

// The small thumbnail address of the asset kind for the picture name, else the asset name.
SGX_Tarvo::Text Thumbnail(int32_t kind, const SGX_Tarvo::Text& picture, const SGX_Tarvo::Text& asset)
{
    // Without an asset controller the address is empty, and the box is still opened with that
    // empty picture.
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    if (!assets) return SGX_Tarvo::Text();
    return assets->AssetController_MakeThumbURL(kind, picture.StringMemory_IsEmpty() ? asset : picture, false);
}
} // namespace

// Called before the gift references change hands or are released. A connection left on an earlier
// gift or recipient would let its deletion cancel a box that has nothing to do with it.
void SGX_Tarvo::Tarvo_DisconnectGive()
{
    Disconnect(TH_GIVE_OBJECT_DELETED);
    Disconnect(TH_GIVE_RECIPIENT_DELETED);
    Disconnect(TH_GIVE_RECIPIENT_PRESENCE_STATE);
    Disconnect(TH_SELECTED_ITEM_GIVE);
}

// Ends a pending gift without sending a request. The immediate flag goes unchanged to the factory
// that deletes the box.
void SGX_Tarvo::Tarvo_CancelGive(int32_t immediate)
{
    Tarvo_DisconnectGive();
    m_GiveObject.Reference_Assign(nullptr);
    m_GiveTemplate.Reference_Assign(nullptr);
    m_GiveRecipient.Reference_Assign(nullptr);
    // Kept in a local because the reference is cleared before the deletion. A box without a parent
    // or a list owner is not deleted here.
    DAB_Node* box = m_ItemGiveBox.Get();
    m_ItemGiveBox.Reference_Assign(nullptr);
    if (box && box->Node_GetParent())
        if (auto* factory = static_cast<DAB_Factory*>(box->Node_GetListOwner()))
            factory->Factory_DeleteNode(&box, 0, immediate);
}

// Expects the gift and recipient references to be set already; it only replaces the box and
// connects the answer. On return m_ItemGiveBox holds the new box, or null when none could be
// created.
void SGX_Tarvo::Tarvo_OpenGiveBox(int32_t type, const std::vector<Text>& texts, const Text& picture)
{
    PIG_Point position{0, 0};
    if (SGS_MessageBox* old = m_ItemGiveBox.Get())
    {
        // Read before the old box is released, so the new one opens where the user had moved the
        // old one. Without an old box the position stays (0, 0).
        old->Menu_GetScreenPosition(position, 1, 0);
        DAB_GarbageReferencedNode(m_ItemGiveBox);
    }
    SGS_Scene* scene = Applet_GetScene();
    SGS_MessageBox* box = SGS_MessageBox::MessageBox_Create(scene, MOS_StringTemp(u"itemgive"));
    m_ItemGiveBox.Reference_Assign(box);
    if (!box) return;
    const SGS_MessageBox::Arguments arguments(texts.begin(), texts.end());
    box->MessageBox_Start(position, 1, type, &arguments);
    box->MessageBox_SetPreviewImage(picture);
    box->Menu_BringToFront(1, type == kBoxNewGift ? 1 : 0);
    Connect(TH_SELECTED_ITEM_GIVE, box, box->Selected, &SGX_Tarvo::OnSelectedItemGiveImplementation);
}

// Finds the gift by its id in the user's own animations or inventory, then stores gift and
// recipient, watches both and opens the box. Every failed check returns before
// Tarvo_DisconnectGive, so a box that is already open keeps working after a bad request.
void SGX_Tarvo::OnGiveExistingImplementation(const EVS_RecordT<int32_t, int32_t, SGD_User*>& record)
{
    static const char* const kMethod = "SGX_Tarvo::OnGiveExistingImplementation";
    const int32_t kind = record.Arg<0>();
    const int32_t id = record.Arg<1>();
    SGD_User* recipient = record.Arg<2>();
    if (!RTTI_IsKindOf(recipient, SGD_User::GetStaticClass()))
    {
        GiveLog(kMethod, u"illegal reference configuration");
        return;
    }
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    DAB_Node* gift = nullptr;
    Text name;
    Text picture;
    if (kind == 0)
    {
        SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
        SGP_Animation* animation = list ? list->AnimationList_FindAnimation(id) : nullptr;
        if (!animation)
        {
            GiveLog(kMethod, u"animation data not found");
            return;
        }
        // The empty picture name makes Thumbnail fall back to the asset name; the item branch
        // below does so only when the item has no image of its own.
        picture = Thumbnail(0, Text(), animation->m_AssetName);
        name = animation->m_Name;
        gift = animation;
    }
    else if (kind == 1)
    {
        SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
        SGD_Object* item = inventory ? inventory->Inventory_FindItem(id) : nullptr;
        if (!item)
        {
            GiveLog(kMethod, u"item data not found");
            return;
        }
        picture = Thumbnail(1, item->m_Image, item->m_AssetName);
        name = item->m_Name;
        gift = item;
    }
    else
    {
        GiveLog(kMethod, u"unhandled type");
        return;
    }
    // The replaced box's gift and recipient no longer close the new box.
    Tarvo_DisconnectGive();
    // Exactly one of m_GiveObject and m_GiveTemplate may be set while a box is open. The answer
    // handler tells an owned gift from a new one by this, and sends nothing when both or neither
    // are set.
    m_GiveObject.Reference_Assign(gift);
    m_GiveTemplate.Reference_Assign(nullptr);
    // Gift and recipient share the deletion handler, since the loss of either ends the offer. Each
    // has its own row, so both connections can exist at once.
    Connect(TH_GIVE_OBJECT_DELETED, gift, gift->NodeGetsDeleted, &SGX_Tarvo::OnGiveObjectGetsDeletedImplementation);
    m_GiveRecipient.Reference_Assign(recipient);
    Connect(TH_GIVE_RECIPIENT_DELETED, recipient, recipient->NodeGetsDeleted,
            &SGX_Tarvo::OnGiveObjectGetsDeletedImplementation);
    Connect(TH_GIVE_RECIPIENT_PRESENCE_STATE, recipient, recipient->PresenceStateChanged,
            &SGX_Tarvo::OnGiveRecipientPresenceStateChangedImplementation);
    Tarvo_OpenGiveBox(kBoxOwnedGift, {name, recipient->m_Name}, picture);
}

// The counterpart for a template that is yet to be bought. Both arguments are checked by class
// before anything changes, so a bad request leaves an open box alone.
void SGX_Tarvo::OnGiveNewImplementation(const EVS_RecordT<SGD_ObjectTemplate*, SGD_User*>& record)
{
    static const char* const kMethod = "SGX_Tarvo::OnGiveNewImplementation";
    SGD_ObjectTemplate* gift = record.Arg<0>();
    SGD_User* recipient = record.Arg<1>();
    if (!RTTI_IsKindOf(gift, SGD_ObjectTemplate::GetStaticClass()) ||
        !RTTI_IsKindOf(recipient, SGD_User::GetStaticClass()))
    {
        GiveLog(kMethod, u"illegal reference configuration");
        return;
    }
    Tarvo_DisconnectGive();
    Connect(TH_GIVE_OBJECT_DELETED, gift, gift->NodeGetsDeleted, &SGX_Tarvo::OnGiveObjectGetsDeletedImplementation);
    Connect(TH_GIVE_RECIPIENT_DELETED, recipient, recipient->NodeGetsDeleted,
            &SGX_Tarvo::OnGiveObjectGetsDeletedImplementation);
    Connect(TH_GIVE_RECIPIENT_PRESENCE_STATE, recipient, recipient->PresenceStateChanged,
            &SGX_Tarvo::OnGiveRecipientPresenceStateChangedImplementation);
    // Indexed by template type: 0 gives asset kind 0, 1 gives 1, and 2, the room, gives 9. The
    // range check below keeps other types out of the table; for those the box opens without a
    // picture and a warning is logged.
    static const int32_t kAssetKinds[] = {0, 1, 9};
    Text picture;
    if (gift->m_TemplateType >= 0 && gift->m_TemplateType <= 2)
        picture = Thumbnail(kAssetKinds[gift->m_TemplateType], gift->m_Image, gift->m_AssetName);
    else
        GiveLog(kMethod, u"unhandled template type");
    m_GiveTemplate.Reference_Assign(gift);
    m_GiveObject.Reference_Assign(nullptr);
    m_GiveRecipient.Reference_Assign(recipient);
    // The order of the texts matters to the box: gift name, recipient name, price.
    Tarvo_OpenGiveBox(kBoxNewGift, {gift->m_Name, recipient->m_Name, Text(gift->m_PriceQX)}, picture);
}

// Runs for every answer. The box goes first, then an answer of 0 sends the request that fits the
// gift, and any other answer sends nothing.
void SGX_Tarvo::OnSelectedItemGiveImplementation(const EVS_RecordT<int32_t>& record)
{
    static const char* const kMethod = "SGX_Tarvo::OnSelectedItemGiveImplementation";
    // Disconnected before the box is deleted, so nothing that happens to the gift or recipient
    // from here on can start Tarvo_CancelGive and clear the references still needed below.
    Tarvo_DisconnectGive();
    Tarvo_DeleteNode(m_ItemGiveBox.Get());
    m_ItemGiveBox.Reference_Assign(nullptr);
    SGD_User* recipient = m_GiveRecipient.Get();
    if (!recipient) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    DAB_Node* gift = m_GiveObject.Get();
    SGD_ObjectTemplate* newGift = m_GiveTemplate.Get();
    if (record.Arg<0>() == 0 && presence)
    {
        if (gift && !newGift)
        {
            // The exact class name selects the cast, because the id sits in a different field of
            // each class: m_ObjectId for an item, m_AnimationId for an animation. Both go out
            // through the same request. A gift of another class sends nothing.
            const Text className(gift->GetClass()->Class_GetName());
            if (className == Text(u"SGD_Object"))
                presence->Presence_RequestItemGive(static_cast<SGD_Object*>(gift)->m_ObjectId, recipient->m_UserId);
            else if (className == Text(u"SGP_Animation"))
                presence->Presence_RequestItemGive(static_cast<SGP_Animation*>(gift)->m_AnimationId,
                                                   recipient->m_UserId);
        }
        else if (newGift && !gift)
        {
            // Types 0 and 1 share one request, while type 2, a room, has its own. Another type
            // could open the box, but is only logged here.
            if (newGift->m_TemplateType == 0 || newGift->m_TemplateType == 1)
                presence->Presence_RequestTemplateGift(newGift->m_TemplateId, recipient->m_UserId);
            else if (newGift->m_TemplateType == 2)
                presence->Presence_RequestRoomGift(newGift->m_TemplateId, recipient->m_UserId);
            else
                GiveLog(kMethod, u"unhandled case");
        }
        else
            GiveLog(kMethod, u"illegal reference configuration");
    }
    // Released only after the request, which reads its ids from these objects.
    m_GiveObject.Reference_Assign(nullptr);
    m_GiveTemplate.Reference_Assign(nullptr);
    m_GiveRecipient.Reference_Assign(nullptr);
}

// Serves the deletion of the gift as well as of the recipient. The cancel disconnects both rows,
// so a later deletion of the other one does not come here again.
void SGX_Tarvo::OnGiveObjectGetsDeletedImplementation(const EVS_RecordT<>&)
{
    Tarvo_CancelGive(1);
}

// A state above 0 keeps the box open: a change from 1 to 2 does nothing, a change to 0 cancels the
// gift. A recipient that is already gone cancels it too.
void SGX_Tarvo::OnGiveRecipientPresenceStateChangedImplementation(const EVS_RecordT<>&)
{
    SGD_User* recipient = m_GiveRecipient.Get();
    if (recipient && recipient->m_PresenceState > 0) return;
    Tarvo_CancelGive(1);
}
