// An item's own popup menu made from its JSON description and the actions of its entries, links
// dropped on the own avatar, the chat balloons' menu and the picture viewer of the room chat.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_balloon_menu_links.h"
#include "applets/sgx_root_view.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/jsn_json.h"
#include "presence/sgd_object.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_image_viewer.h"

namespace
{
using PopupText = SGX_ChatScene::Text;

// Seconds between two accepted link drops.
constexpr float kLinkInterval = 3.0f;
// The longest api name a popup may call.
constexpr int32_t kApiNameLimit = 64;

// A member's string; empty for any other kind or when missing.
const JSN_String& PopupString(const JSN_Section* section, const char16_t* name)
{
    return section ? section->Section_GetStringOrDefault(name, JSN_GetEmptyString()) : JSN_GetEmptyString();
}

const JSN_Node* PopupMember(const JSN_Section* section, const char16_t* name);
const JSN_Value* PopupAsValue(const JSN_Node* node)
{
    return node ? JSN_Node::Node_AsValue(node) : nullptr;
}
const JSN_Array* PopupAsArray(const JSN_Node* node)
{
    return node ? JSN_Node::Node_AsArray(node) : nullptr;
}
const JSN_Section* PopupAsSection(const JSN_Node* node)
{
    return node ? JSN_Node::Node_AsSection(node) : nullptr;
}

// A member that is true or a non-zero integer; the fallback when missing or of another kind.
bool PopupFlag(const JSN_Section* section, const char16_t* name, bool fallback)
{
    const JSN_Value* value = PopupAsValue(PopupMember(section, name));
    if (!value) return fallback;
    if (value->Value_GetKind() == JSN_Value::KIND_INTEGER) return value->Value_GetInteger() != 0;
    if (value->Value_GetKind() == JSN_Value::KIND_BOOLEAN) return value->Value_GetFlag() != 0;
    return fallback;
}

const JSN_Node* PopupMember(const JSN_Section* section, const char16_t* name)
{
    const JSN_Section::Connector* member = section ? section->Section_FindMember(name) : nullptr;
    return member ? static_cast<const JSN_Node*>(member->Connector_GetChild()) : nullptr;
}

bool PopupIsApiName(const PopupText& name)
{
    const int32_t length = name.StringMemory_GetLength();
    if (length < 1 || length > kApiNameLimit) return false;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = name[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

void PopupWarn(const char* method, const PopupText& text)
{
    SGX_ChatScene::ChatScene_Log(RTTI_Class::LOG_WARN, method, text);
}
} // namespace

bool SGX_ChatScene_MakeItemPopupMenu(const MOS_StringT<24, 1>& popup, int32_t itemId, MOS_StringT<24, 1>& out)
{
    JSN_Json input;
    if (!input.Json_ReadFromString(JSN_ToView(popup), 0)) return false;
    JSN_Json output;
    output.Section_GetValue(u"Title", 1)->Value_SetString(JSN_ToView(PopupString(&input, u"title")));
    output.Section_GetValue(u"tag", 1)->Value_SetString(JSN_ToView(PopupString(&input, u"tag")));
    JSN_Array* points = output.Section_LookupArray(u"Points", 1);
    const JSN_Array* entries = PopupAsArray(PopupMember(&input, u"points"));
    const int32_t count = entries ? entries->Node_GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const JSN_Section* entry = PopupAsSection(entries->Array_GetNode(i));
        JSN_Section* point = points->Array_GetSection(i);
        point->Section_GetValue(u"Id", 1)->Value_SetString(JSN_ToView(PopupText(i)));
        point->Section_GetValue(u"Title", 1)->Value_SetString(JSN_ToView(PopupString(entry, u"title")));
        point->Section_GetValue(u"CloseOnAction", 1)->Value_SetBoolean(PopupFlag(entry, u"close", true));
        point->Section_GetValue(u"Disabled", 1)->Value_SetBoolean(PopupFlag(entry, u"disabled", false));
        JSN_Json action;
        action.Section_GetValue(u"type", 1)->Value_SetString(JSN_ToView(PopupString(entry, u"action")));
        action.Section_GetValue(u"command", 1)->Value_SetString(JSN_ToView(PopupString(entry, u"command")));
        JSN_Section* data = action.Section_GetSection(u"data", 1);
        // The popup's parameters first: the clicked item's id is written last and always holds.
        if (const JSN_Section* param = PopupAsSection(PopupMember(entry, u"param")))
            data->Node_Merge(param, 0);
        auto* id = new JSN_Value();
        id->Value_SetInteger(itemId);
        data->Section_SetMember(u"object_id", id);
        point->Section_GetValue(u"Action", 1)->Value_SetString(JSN_ToView(action.Json_WriteToString(1)));
    }
    out = output.Json_WriteToString(1);
    return true;
}

SGX_GenericAction SGX_ChatScene_ReadGenericAction(const JSN_Section* action)
{
    SGX_GenericAction out;
    if (!action) return out;
    const JSN_String& type = PopupString(action, u"type");
    out.data = PopupAsSection(PopupMember(action, u"data"));
    out.objectId = out.data ? out.data->Section_GetInt(u"object_id", 0, 1) : 0;
    if (type == u"send_api")
    {
        out.command = PopupString(action, u"command");
        if (!PopupIsApiName(out.command))
            out.refusal = "api call refused: no api name";
        else if (out.command == u"chat_scene_send" || out.command == u"chat_edit")
            out.refusal = "api call refused: it speaks for the user";
        else
            out.kind = SGX_GenericAction::GA_SEND_API;
    }
    else if (type == u"pick_object")
        out.kind = SGX_GenericAction::GA_PICK_OBJECT;
    else if (type == u"edit_pet_name")
        out.kind = SGX_GenericAction::GA_EDIT_PET_NAME;
    return out;
}

void SGX_ChatScene::ChatScene_ShowItemPopup(SGD_Object* item, const MAT_Vector2& point)
{
    if (!item) return;
    Text description;
    if (!SGX_ChatScene_MakeItemPopupMenu(item->m_MenuText, item->m_ObjectId, description))
    {
        Text text(u"popup text of item ");
        text += Text(item->m_ObjectId);
        text += u" is no JSON object";
        PopupWarn("SGX_ChatScene::ChatScene_ShowItemPopup", text);
        return;
    }
    ChatScene_ShowGenericMenu(description, point);
}

void SGX_ChatScene::OnGenericEventImplementation(const EVS_RecordT<JSN_Section*>& record)
{
    const SGX_GenericAction action = SGX_ChatScene_ReadGenericAction(record.Arg<0>());
    SGD_ChatSceneController* session = m_Session.Get();
    switch (action.kind)
    {
    case SGX_GenericAction::GA_SEND_API:
        if (session)
        {
            JSN_Section empty;
            session->ChatSceneController_SendApiJson(action.command, action.data ? action.data : &empty);
        }
        break;
    case SGX_GenericAction::GA_PICK_OBJECT:
        if (session && action.objectId > 0 && action.objectId <= INT32_MAX)
            session->ChatSceneController_PickItem(int32_t(action.objectId));
        break;
    case SGX_GenericAction::GA_EDIT_PET_NAME:
        if (action.objectId > 0)
            if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            {
                Text path(u"item/petfriend/edit/");
                path += Text(action.objectId);
                ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(path, 0);
            }
        break;
    default:
        if (*action.refusal) PopupWarn("SGX_ChatScene::OnGenericEventImplementation", Text(action.refusal));
        break;
    }
}

void SGX_ChatScene::OnLinkDroppedImplementation(const EVS_RecordT<SGS_Member::PULL_TYPE, Text>& record)
{
    static const char* const kMethod = "SGX_ChatScene::OnLinkDroppedImplementation";
    if (!Applet_TakeActionTime(m_LastLinkTime, kLinkInterval)) return;
    SGD_ChatSceneController* session = m_Session.Get();
    if (!session) return;
    std::vector<Text> targets;
    if (m_WhisperPartner > 0)
    {
        if (!session->ChatSceneController_GetUser(m_WhisperPartner))
        {
            PopupWarn(kMethod, Text(u"whispered user data not found"));
            return;
        }
        targets.push_back(Text(m_WhisperPartner));
    }
    const char16_t* key = nullptr;
    switch (int32_t(record.Arg<0>()))
    {
    case 1:
        key = u"linku";
        break;
    case 2:
        key = u"links";
        break;
    case 7:
    case 8:
        key = u"linka";
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
        key = u"linki";
        break;
    default:
        PopupWarn(kMethod, Text(u"unhandled case"));
        return;
    }
    session->ChatSceneController_SendChatMessageTo(targets,
                                                   SGC_ChatMessage_MakeData(Text(key), record.Arg<1>()));
}

void SGX_ChatScene::OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    ChatScene_CloseMenus();
    auto* menu = Applet_CreateRootMenuOf<SGS_BalloonMenu>(4);
    m_Menus[MENU_BALLOON].Reference_Assign(menu);
    if (!menu) return;
    menu->BalloonMenu_Start(record.Arg<0>());
    menu->Menu_BringToFront(0, 0);
    MAT_Vector2 mouse{0.0f, 0.0f};
    SGS_Scene* scene = Applet_GetScene();
    if (scene) scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
    menu->Menu_SetPosition(mouse, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    static_assert(MH_SAVE_FILE == MH_TRANSLATE_TEXT + 1 && MH_REPORT_TEXT == MH_TRANSLATE_TEXT + 2 &&
                  MH_REPORT_PICTURE == MH_TRANSLATE_TEXT + 3);
    SGX_ConnectBalloonMenu(menu, this, &m_MenuHandlers[MH_TRANSLATE_TEXT]);
    SGS_SetNavigationPickCount(scene, 1);
}

void SGX_ChatScene::OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    SGS_Member* held = m_ImageViewer.Get();
    if (RTTI_IsKindOf(held, SGS_ImageViewer::GetStaticClass()))
    {
        static_cast<SGS_ImageViewer*>(held)->ImageViewer_ShowMessage(record.Arg<0>());
        return;
    }
    SGS_Scene* scene = ChatScene_GetRootScene();
    auto* viewer = scene ? scene->CreateMember<SGS_ImageViewer>(MOS_StringTemp(u"0"), nullptr, 0) : nullptr;
    m_ImageViewer.Reference_Assign(viewer);
    if (!viewer) return;
    SGS_ChatScene* overlay = m_Overlay.Get();
    viewer->ImageViewer_Start(overlay ? overlay->ChatScene_GetChat() : nullptr, record.Arg<0>());
    EVS_Connect(viewer->SaveFile, viewer, this, m_MenuHandlers[MH_VIEWER_SAVE_FILE],
                &SGX_ChatScene::OnImageViewerSaveFileImplementation);
}
