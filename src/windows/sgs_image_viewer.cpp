/*
 * Shows one picture of a chat at a time by requesting the file of a chat message as an asset and
 * copying its scaled picture into the "Image" node. ImageViewer_Start binds the chat and opens the
 * window, ImageViewer_ShowMessage makes a message current and requests its file, and
 * ImageViewer_ShowAsset draws the result, at once or from the asset's event. "LoadingSwitch"
 * follows that path: 1 while waiting, 0 with a picture, 2 without one. Stepping, saving and the
 * button states all start from m_Message, so it has to be set before any of them.
 */
#include "windows/sgs_image_viewer.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"

#include <cmath>
#include <limits>

RTTI_DEFINE_CLASS(SGS_ImageViewer, "SGS_ImageViewer", SGS_Menu)

namespace
{
// A pointer coordinate truncated toward zero, kept inside the 32-bit range.
int32_t ImageViewerPixel(float value)
{
    // Only NaN differs from itself; converting it to an integer is undefined, so it becomes 0.
    if (!(value == value)) return 0;
    // 2147483520 is the largest float below 2^31. From there on the maximum is returned, so the
    // cast below never gets a value that an int32_t can't hold.
    if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(std::trunc(value));
}
// Exact comparison, case included.
bool ImageViewerIs(const MOS_StringT<24, 1>& text, const char16_t* literal)
{
    return MOS_StringTemp(text).StringTemp_IsEqual(MOS_StringTemp(literal));
}
} // namespace

SGS_ImageViewer::SGS_ImageViewer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ImageViewer::~SGS_ImageViewer()
{
    // The handlers call into this object, so they are disconnected before its members go.
    m_AssetHandler.Handler_DisconnectAll();
    m_ChatHandler.Handler_DisconnectAll();
    m_SelectionHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGS_ImageViewer::ImageViewer_IsViewable(SGC_ChatMessage* message)
{
    if (!message || message->m_Type != SGC_ChatMessage::MT_FILE) return false;
    SGA_Asset* asset = message->m_Asset.Get();
    if (!asset) return false;
    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    // The format is judged by the requested file name alone, so a message is viewable before its
    // file is loaded. Without a chat controller nothing is.
    return chats && chats->ChatController_IsFileFormatAllowed(MOS_FileName(asset->m_RequestedName), 1) != 0;
}

SGC_ChatMessage* SGS_ImageViewer::ImageViewer_FindImage(int32_t direction, SGC_ChatMessage* from)
{
    if (!from) from = m_Message.Get();
    SGC_Chat* chat = m_Chat.Get();
    if (!from || !chat) return nullptr;
    // The walk runs over chat positions, not ids; a message that the chat doesn't hold has no
    // position to start from and gives null.
    int32_t index = chat->Chat_GetMessageIndex(from->m_MessageId);
    if (index < 0) return nullptr;
    if (direction == 0) return ImageViewer_IsViewable(from) ? from : nullptr;
    const int32_t step = direction < 0 ? -1 : 1;
    for (;;)
    {
        // Stops before the index leaves its range: below 0 going back, or past the largest int32_t
        // going forward, where the addition would overflow.
        if ((step < 0 && index == 0) || (step > 0 && index == std::numeric_limits<int32_t>::max()))
            return nullptr;
        index += step;
        SGC_ChatMessage* message = chat->Chat_GetMessage(index);
        // The first position without a message ends the search, so it doesn't wrap around. With
        // pictures at 2 and 5, a forward search from 2 passes 3 and 4 and returns 5; from 5 it
        // returns null.
        if (!message) return nullptr;
        if (ImageViewer_IsViewable(message)) return message;
    }
}

void SGS_ImageViewer::ImageViewer_Start(SGC_Chat* chat, SGC_ChatMessage* message)
{
    if (!chat) return;
    // A second start (the room and the private chat share the viewer) rebinds the open window to
    // a picture of the other chat; anything else leaves it as it is.
    if (m_WindowStarted && !ImageViewer_IsViewable(message)) return;
    // The former chat's connection goes first; otherwise its new files would still enable "Next"
    // after the viewer moved to another chat.
    m_ChatHandler.Handler_DisconnectAll();
    m_Chat.Reference_Assign(RTTI_IsKindOf(chat, SGC_Chat::GetStaticClass()) ? chat : nullptr);
    if (SGC_Chat* bound = m_Chat.Get())
        EVS_Connect(bound->FileAppended, bound, this, m_ChatHandler,
                    &SGS_ImageViewer::OnFileAppendedImplementation);
    // On a viewer not yet started, a message that is no picture still leaves the chat bound, but
    // opens no window.
    if (!ImageViewer_IsViewable(message)) return;
    if (m_WindowStarted)
    {
        ImageViewer_ShowMessage(message);
        return;
    }
    // Set directly, because ImageViewer_ShowMessage(nullptr) below loads whatever message is
    // current once the window exists.
    m_Message.Reference_Assign(message);
    PIG_Point at{0, 0};
    // The window opens at the pointer, or at 0, 0 without a scene.
    if (SGS_Scene* scene = Member_GetScene())
    {
        MAT_Vector2 mouse{0.0f, 0.0f};
        scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
        at = {ImageViewerPixel(mouse.x), ImageViewerPixel(mouse.y)};
    }
    m_WindowStarted = 1;
    Menu_Start(at, 0, 0, 0);
    ImageViewer_ShowMessage(nullptr);
    Menu_EnableControl(u"ChatButton", false);
    Menu_Show(1, 0, 0.2f);
    // Reached once per viewer, since a later start returns in the branch above; the selection
    // handler therefore needs no disconnect here.
    EVS_Connect(MemberSelected, this, this, m_SelectionHandler,
                &SGS_ImageViewer::OnMemberSelectedImplementation);
}

void SGS_ImageViewer::ImageViewer_ShowMessage(SGC_ChatMessage* message)
{
    SGC_Chat* chat = m_Chat.Get();
    if (!chat) return;
    if (message)
    {
        // A message hangs in a list that hangs in its chat, so the grandparent tells whether it
        // belongs to the bound chat.
        DAB_Node* list = message->Node_GetParent();
        if (!list || list->Node_GetParent() != chat) return;
        if (ImageViewer_IsViewable(message)) m_Message.Reference_Assign(message);
    }
    // With a null message, as when a step finds no further picture, the current one is requested
    // again.
    SGC_ChatMessage* current = m_Message.Get();
    if (!current) return;
    SGA_Asset* file = current->m_Asset.Get();
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = file && assets
                           ? assets->AssetController_RequestAssetByClassName(
                                 MOS_StringTemp(u"SGA_File"), MOS_StringTemp(file->m_RequestedName), 0, 1)
                           : nullptr;
    m_Asset.Reference_Assign(RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? asset : nullptr);
    Menu_SetSwitchIndex(MOS_StringTemp(u"LoadingSwitch"), 1);
    SGA_Asset* requested = m_Asset.Get();
    if (!requested) return;
    // An asset loaded before raises no event for this request: it shows at once.
    if (requested->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        // An earlier request may still be waiting; its event would otherwise run
        // ImageViewer_ShowAsset again after this picture is up.
        m_AssetHandler.Handler_DisconnectAll();
        ImageViewer_ShowAsset(requested);
        return;
    }
    // One request is awaited at a time: a stale asset's event must not show its picture.
    if (!requested->AssetEvent.Event_IsConnected(&m_AssetHandler))
    {
        // Reached only when the handler isn't on this asset yet: asking twice for a picture that
        // is still loading keeps the one connection.
        m_AssetHandler.Handler_DisconnectAll();
        EVS_Connect(requested->AssetEvent, requested, this, m_AssetHandler,
                    &SGS_ImageViewer::OnAssetEventImplementation);
    }
}

void SGS_ImageViewer::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // One event settles a request, so the connection ends before the result is looked at.
    m_AssetHandler.Handler_DisconnectAll();
    const int32_t value = record.Arg<0>();
    if (value == SGA_Asset::ASSET_CANCELED || value == SGA_Asset::ASSET_CORRUPTED)
    {
        Menu_SetSwitchIndex(MOS_StringTemp(u"LoadingSwitch"), 2);
        return;
    }
    // The handler follows the requested asset only.
    ImageViewer_ShowAsset(m_Asset.Get());
}

void SGS_ImageViewer::ImageViewer_ShowAsset(SGA_Asset* asset)
{
    const MOS_StringTemp loading(u"LoadingSwitch");
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    // A null asset, another class and a file that is not loaded all end in the same failed state,
    // so callers may pass m_Asset unchecked.
    if (!file || file->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded)
    {
        Menu_SetSwitchIndex(loading, 2);
        return;
    }
    USI_Node_Bitmap* image = Menu_FindBitmap(MOS_StringTemp(u"Image"));
    SGA_File::Data* data = file->File_GetData();
    SGA_File::PictureSet* set =
        data && data->Data_GetPictureSetCount() > 0 ? data->Data_GetPictureSet(0) : nullptr;
    // Scaling is skipped when the layout has no "Image" node or the file has no picture set; both
    // leave the pointer null.
    const PIG_Bitmap32* picture =
        image && set ? SGA_File::Data::Data_GetScaledPicture(*set, kPictureSize) : nullptr;
    if (!picture)
    {
        Menu_SetSwitchIndex(loading, 2);
        return;
    }
    // The asset's collection frees its pictures: the node draws the viewer's own copy.
    m_Picture = *picture;
    image->FileName = MOS_FileName();
    image->SourceBitmap = &m_Picture;
    image->SourceRegions = nullptr;
    image->SourceSize = m_Picture.Bitmap_GetSize();
    image->CreateResources(0);
    // Switched only after the node has its bitmap and resources, so the waiting mark stays until
    // the picture can be drawn.
    Menu_SetSwitchIndex(loading, 0);
    ImageViewer_UpdateButtons();
}

void SGS_ImageViewer::ImageViewer_UpdateButtons()
{
    SGC_ChatMessage* current = m_Message.Get();
    SGC_Chat* chat = m_Chat.Get();
    const bool indexed = current && chat && chat->Chat_GetMessageIndex(current->m_MessageId) >= 0;
    // Each button is enabled by running the very search that a click would run, so an enabled
    // button has a picture to go to.
    Menu_EnableControl(u"PrevButton", indexed && ImageViewer_FindImage(-1, current));
    Menu_EnableControl(u"NextButton", indexed && ImageViewer_FindImage(1, current));
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // The user id is signed and the sender id unsigned: a negative id is ruled out first, as -1
    // would turn into 2^64 - 1 in the cast.
    const bool ownPicture =
        current && own && own->m_UserId >= 0 && uint64_t(own->m_UserId) == current->m_SenderId;
    Menu_EnableControl(u"SaveButton", current && !ownPicture);
    Menu_BringToFront(0, 0);
}

void SGS_ImageViewer::ImageViewer_Save()
{
    SGC_ChatMessage* current = m_Message.Get();
    SGA_Asset* asset = current ? current->m_Asset.Get() : nullptr;
    if (!asset) return;
    // A file asset knows its own local name; for another class the name comes from the asset's
    // remote file record.
    const Text local = RTTI_IsKindOf(asset, SGA_File::GetStaticClass())
                           ? static_cast<SGA_File*>(asset)->File_GetLocalFileName().FileName_GetFullName()
                           : asset->m_RemoteFile.localFile.FileName_GetFullName();
    if (SaveFile.Event_IsFireable())
        SaveFile.Event_Fire(local, current->m_SecondaryText, current->m_SenderName);
}

// Needs no search: a viewable message with a higher id than the current one is enough for "Next"
// to have a target.
void SGS_ImageViewer::OnFileAppendedImplementation(const EVS_RecordT<uint64_t>& record)
{
    SGC_Chat* chat = m_Chat.Get();
    SGC_ChatMessage* current = m_Message.Get();
    if (!chat || !current) return;
    const uint64_t id = record.Arg<0>();
    SGC_ChatMessage* message = chat->Chat_FindMessage(id);
    // Ids are unsigned: an id above 2^63 - 1 is newer, not older.
    if (message && ImageViewer_IsViewable(message) && id > current->m_MessageId)
        Menu_EnableControl(u"NextButton", true);
}

int32_t SGS_ImageViewer::Member_GetCursor(const MAT_Vector2&)
{
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node_Control* button =
        window ? USI_Node_Control::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"ImageButton")))
               : nullptr;
    return button && button->IsActive() ? 13 : 2;
}

// Returns 0 for the button actions handled here and 1 for every other notification.
int32_t SGS_ImageViewer::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (!ImageViewerIs(event.name, u"ButtonReleased")) return 1;
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    if (!button) return 1;
    const Text& action = button->Action;
    const bool prev = ImageViewerIs(action, u"Prev");
    if (prev || ImageViewerIs(action, u"Next"))
    {
        ImageViewer_ShowMessage(ImageViewer_FindImage(prev ? -1 : 1, nullptr));
        // Updated at once as well, because the new picture may still be loading and
        // ImageViewer_ShowAsset would do it only later.
        ImageViewer_UpdateButtons();
        return 0;
    }
    if (ImageViewerIs(action, u"Save"))
    {
        ImageViewer_Save();
        return 0;
    }
    if (ImageViewerIs(action, u"Chat")) return 0;
    if (ImageViewerIs(action, u"Close"))
    {
        Menu_Hide(0.2f, 0.0f);
        return 0;
    }
    return 1;
}

void SGS_ImageViewer::OnMemberSelectedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (int32_t(record.Arg<1>()) == 2) Menu_Hide(0.2f, 0.0f);
}
