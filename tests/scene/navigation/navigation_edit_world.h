// The room edit tests' world: the behaviour world's chat room with its grid and the real room
// session (its queued lines are what reaches the server; rights come as "sjob" lines), items of the
// session's item list shown by visuals named by their ids, a camera looking down on the floor, the
// options node with the snap options, the interface controller for the editors' events, Control
// and Alt held through the desktop port's key state, and recording edit controls.
#pragma once

#include "port/desktop/desktop_messages.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "scene/ady_body.h"
#include "scene/behaviors/behavior_world.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_edit_controls.h"
#include "scene/sgs_camera.h"
#include "support/presence_view_stand_in.h"
#include "support/room_editing_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "ui/observers/sgi_interface_controller.h"
#include "window/aio_input.h"

#include <SDL.h>

#include <string>
#include <vector>

// Keeps what the edit logic tells the controls, as lines.
class TST_EditControls : public SGS_NavigationEditControlsBase
{
    RTTI_DECLARE_CLASS_INLINE(TST_EditControls, "TST_EditControls", SGS_NavigationEditControlsBase)

public:
    explicit TST_EditControls(SGS_NavigationEdit* logic, std::vector<std::string>* lines)
        : SGS_NavigationEditControlsBase(logic), m_Lines(lines)
    {
    }
    int32_t NavigationEditControls_SetButtonState(int32_t control, int32_t state) override
    {
        m_Lines->push_back("button " + std::to_string(control) + " " + std::to_string(state));
        return 1;
    }
    int32_t NavigationEditControls_SetItemActions(int32_t canPickUp, int32_t canRemove, int32_t canLink,
                                                  DAB_Node* item, JSN_Json*, const Text&,
                                                  const Text&) override
    {
        m_Lines->push_back("actions " + std::to_string(canPickUp) + "," + std::to_string(canRemove) + "," +
                           std::to_string(canLink) + (item ? " item" : ""));
        return 1;
    }
    int32_t NavigationEditControls_OnEditModeChanged(int32_t on) override
    {
        m_Lines->push_back("mode " + std::to_string(on));
        return 1;
    }
    int32_t NavigationEditControls_UpdateUndoRedoButtons() override
    {
        m_Lines->push_back("undo");
        return 1;
    }
    int32_t NavigationEditControls_UpdateSnapButtons() override
    {
        m_Lines->push_back("snap");
        return 1;
    }
    int32_t NavigationEditControls_UpdateGroupButton() override
    {
        m_Lines->push_back("group");
        return 1;
    }
    int32_t NavigationEditControls_ItemPicked(int32_t itemId) override
    {
        m_Lines->push_back("picked " + std::to_string(itemId));
        return 1;
    }

    std::vector<std::string>* m_Lines;
};

// Records the interface controller's link editor requests.
class TST_EditUiLog : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_EditUiLog, "TST_EditUiLog", RTTI_Node)

public:
    void Watch(SGI_InterfaceController* ui)
    {
        EVS_Connect(ui->ShowLinkEdit, ui, this, m_Handlers[0], &TST_EditUiLog::OnLink);
        EVS_Connect(ui->ShowImageEditor, ui, this, m_Handlers[1], &TST_EditUiLog::OnImage);
    }
    void OnLink(const EVS_RecordT<DAB_Node*>& r) { m_Events.push_back(r.Arg<0>() ? "link item" : "link"); }
    void OnImage(const EVS_RecordT<DAB_Node*>& r) { m_Events.push_back(r.Arg<0>() ? "image item" : "image"); }

    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<TST_EditUiLog> m_Handlers[2];
};

class NavigationEditWorld : public BehaviorWorld
{
protected:
    static constexpr int32_t kRoomOwnerId = 8;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BehaviorWorld::SetUp());
        port::desktop::DiscardMessages();
        m_Assets->Switches().m_Values["-SGS_NavigationEdit"] = "w,e";
        SGS_NavigationEdit::GetStaticClass()->Class_ReadLogSwitch();
        AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT);
        // The session's values and user list, the room and its owner, the own user in it (role 3
        // unless told) and no rights yet.
        for (const char16_t* value :
             {u"userid", u"sceneid", u"ownerid", u"permissions", u"putmax", u"decoitemcount"})
        {
            auto* node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", value, 0));
            node->S32_SetValue(-1, 0);
            m_Room->Node_ChildAttach(node);
        }
        m_Room->Node_ChildAttach(m_Factory.Node_Create(u"dab_node", u"users", 0));
        m_Room->ProcessMessage(
            W("sceu id=31 name=Lounge oid=" + std::to_string(kRoomOwnerId) + " dx=8 dy=8 pu=0"));
        m_Room->ChatSceneController_SetUserId(kOwnId);
        auto* inRoom = static_cast<SGD_User*>(
            m_Factory.Node_Create(u"SGD_User", MOS_StringTemp(W(std::to_string(kOwnId))), 0));
        inRoom->m_UserId = kOwnId;
        inRoom->m_Acg = 3;
        m_Room->Node_GetChild(u"users", 0)->Node_ChildAttach(inRoom);
        m_Own = MakeUserData(kOwnId);
        m_Own->m_Acg = 3;
        // The options node with the snap options.
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 0);
        m_DataNodes.push_back(m_Options);
        for (const char16_t* name : {u"snaptogrid", u"snaptoitem"})
        {
            auto* option = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 0));
            option->Value_SetCount(1);
            option->S32_SetValue(0, 0);
            m_Options->Node_ChildAttach(option);
        }
        m_Editing.hasEditPermission = &SGD_ChatSceneController::ChatSceneController_HasEditPermissionOf;
        TST_GetPresenceView().ownUser = [this]() -> SGS_UserData* { return m_Own; };
        TST_GetSceneHost().options = [this] { return m_Options; };
        m_Editing.navigationEdit = [this](DAB_Node*) { return m_Edit; };
        m_Editing.makeEditControls = [this](SGS_NavigationEdit* logic) -> SGS_NavigationEditControlsBase*
        { return m_RecordControls ? new TST_EditControls(logic, &m_ControlLines) : nullptr; };
        // The interface controller publishes its events to the scene layer.
        m_Ui = new SGI_InterfaceController();
        m_Ui->Node_SetName(u"interfacecontroller");
        m_DataNodes.push_back(m_Ui);
        m_Ui->InterfaceController_PublishToSceneLayer(1);
        m_UiLog.Watch(m_Ui);
        LookDown();
        ASSERT_NO_FATAL_FAILURE(StartEdit());
    }
    void TearDown() override
    {
        for (auto& handler : m_UiLog.m_Handlers) handler.Handler_DisconnectAll();
        if (m_Ui) m_Ui->InterfaceController_PublishToSceneLayer(0);
        HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, false);
        HoldKey(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, false);
        if (m_Edit) DeleteNode(m_Edit);
        m_Edit = nullptr;
        BehaviorWorld::TearDown();
    }

    // The edit logic of the scene, made from its class and started without a main menu.
    void StartEdit()
    {
        m_Edit = m_Scene->CreateMember<SGS_NavigationEdit>(u"navigationedit", nullptr, 0);
        ASSERT_NE(m_Edit, nullptr);
        m_Edit->NavigationEdit_Start(nullptr);
        m_ControlLines.clear();
    }
    // The camera above the room's middle, looking straight down.
    void LookDown()
    {
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        ASSERT_NE(camera, nullptr);
        camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MAT_CoordinateSystem view = MAT_CoordinateSystem::GetStaticIdentity();
        view.origin = {4.0f, 4.0f, 12.0f};
        view.axes.row[0] = {1.0f, 0.0f, 0.0f};
        view.axes.row[1] = {0.0f, 0.0f, -1.0f};
        view.axes.row[2] = {0.0f, 1.0f, 0.0f};
        camera->Body_SetCoordinateSystem(view, 0);
        m_Scene->Scene_UpdateCamera();
    }

    // The room's rights for the own user ("put,pick,mod" and the like).
    void Rights(const std::string& rights)
    {
        m_Room->ProcessMessage(W("sjob id=" + std::to_string(kOwnId) + " r=" + rights + " c=1 t=\"\" pm=5"));
    }
    // An item of the room's list (owner, decoration flag, type word) and its visual named by its id,
    // bound to the item's data, placed at the point through the edit logic and loaded.
    SGS_Visual* Item(int32_t id, int32_t owner, const MAT_Vector3& at, int32_t de = 0,
                     const char16_t* type = u"deco", bool place = true)
    {
        const std::string key = std::to_string(id);
        auto* object =
            static_cast<SGD_Object*>(m_Factory.Node_Create(u"SGD_Object", MOS_StringTemp(W(key)), 0));
        object->m_Type = MOS_StringTemp(type);
        object->m_ObjectId = id;
        object->m_OwnerId = owner;
        object->m_De = de;
        auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"visual", 0));
        data->m_AssetName = MOS_StringTemp(u"block");
        data->m_OwnerId = id;
        object->Node_ChildAttach(data);
        m_Room->Node_GetChild(u"items", 0)->Node_ChildAttach(object);
        const std::u16string name(key.begin(), key.end());
        SGS_Visual* v = MakeVisual(name.c_str());
        if (!v) return nullptr;
        v->Visual_SetData(data, 1, 0);
        MAT_CoordinateSystem placement = MAT_CoordinateSystem::GetStaticIdentity();
        placement.origin = at;
        if (place)
            m_Edit->NavigationEdit_PlaceItemVisual(v, placement);
        else
            v->Body_SetPosition(at, 0);
        EXPECT_TRUE(LoadFor(v));
        // Shown and grown to its full size (a floor the grid takes stays hidden).
        const auto grown = [&]
        {
            const GEO_Box box = v->Visual_GetBoundingBox(0);
            return box.maximum.x - box.minimum.x > 0.99f;
        };
        if (v->Visual_GetKind() != SGS_Visual::VK_FLOOR || !place) { EXPECT_TRUE(FrameUntil(grown, 60)); }
        return v;
    }
    // The pointer over the point of the floor plane (z of the point), in canvas pixels.
    void PointAt(const MAT_Vector3& world)
    {
        m_Scene->Scene_UpdateCamera();
        const MAT_Vector3 local = m_Scene->Scene_WorldToScreen(world);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        m_Scene->Scene_GetPick().m_Position = {local.x + origin.x, local.y + origin.y};
    }
    // The pointer over the middle of the item's square.
    void PointAt(SGS_Visual* v) { PointAt(Where(v) + MAT_Vector3{0.5f, 0.5f, 0.0f}); }
    // A press (MemberPicked) or release (MemberSelected) of the button on the member, the pointer over it.
    void Click(SGS_Member* member, bool press, SGS_ScenePick::BUTTON_TYPE button = SGS_ScenePick::BT_LEFT)
    {
        if (RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) PointAt(static_cast<SGS_Visual*>(member));
        if (press)
            m_Scene->MemberPicked.Event_Fire(member, SGS_Member::ST_ENTERED, button);
        else
            m_Scene->MemberSelected.Event_Fire(member, SGS_Member::ST_ENTERED, button);
    }
    void EditModeOn()
    {
        m_Edit->NavigationEdit_SwitchEditMode();
        ASSERT_TRUE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    }
    // A key held or let go as its message leaves the port's key state; a tick lets the edit logic
    // poll it.
    void HoldKey(SDL_Keycode key, SDL_Scancode code, uint16_t mod, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = down ? mod : uint16_t(KMOD_NONE);
        if (SDL_PushEvent(&e) != 1) return;
        port::desktop::Message message;
        while (port::desktop::PeekMessage(message))
        {
        }
    }
    void HoldControl(bool down)
    {
        HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, down);
        Frame(false);
    }
    void HoldAlt(bool down)
    {
        HoldKey(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, down);
        Frame(false);
    }
    // A key-down message of the virtual key to the scene's keyboard event.
    void Key(int32_t key)
    {
        OS_InputMessage message;
        message.m_Type = OS_InputMessage::MT_KEYDOWN;
        message.m_Character = static_cast<uint8_t>(key);
        m_Scene->UserInputKeyboard.Event_Fire(&message);
    }
    std::vector<std::string> TakeControls() { return std::exchange(m_ControlLines, {}); }
    static bool HasLine(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> Lines() { return m_Room->Queue_Take(); }
    std::vector<std::string> LinesOf(const std::string& command)
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.rfind(command + " ", 0) == 0) out.push_back(line);
        return out;
    }
    // Whether a logged line holds the text; with clear the log is emptied first.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_Assets->Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void ClearLog() { m_Assets->Lines().clear(); }
    SGS_NavigationEdit::VisualSet& Set() { return m_Edit->NavigationEdit_GetVisualSet(); }
    int32_t Option(const char16_t* name)
    {
        auto* option = static_cast<DAB_S32*>(m_Options->Node_GetChild(MOS_StringTemp(name), 0));
        return option->S32_GetValue(0);
    }

    SGS_NavigationEdit* m_Edit = nullptr;
    SGD_User* m_Own = nullptr;
    DAB_Node* m_Options = nullptr;
    SGI_InterfaceController* m_Ui = nullptr;
    TST_EditUiLog m_UiLog;
    bool m_RecordControls = true;
    std::vector<std::string> m_ControlLines;
    TST_RoomEditing m_Editing;
};
