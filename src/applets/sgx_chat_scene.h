// The chat-room applet (type 4): the applet of a room's scene. It owns the room session client
// (the child "controller", made from "data.template.chatscenecontroller") and the room login job,
// keeps the room's id, name, server address and entry token with its first-connection flag, and
// answers the login job's needs: the connection, the logged-in step, the door placement, the
// room-login window and the access warning in the root applet's scene, and its own deletion. The
// room editor's navigation lives here too. Main thread only; the login job calls in while it holds
// the application lock.
#pragma once

#include "applets/sgx_applet.h"
#include "chat/sgc_chat_services.h"
#include "chat/tht_chat_scene_login.h"

#include <cstdint>
#include <vector>

class SGD_ChatSceneController;
class SGS_MessageBox;
class SGS_NavigationEdit;
class SGS_RoomLogin;

class SGX_ChatScene : public SGX_Applet, public SGC_RoomApplet
{
    RTTI_DECLARE_CLASS(SGX_ChatScene)

public:
    using Text = MOS_StringT<24, 1>;

    static constexpr int32_t kTypeChatRoom = 4;

    SGX_ChatScene();
    ~SGX_ChatScene() override;

    int32_t Applet_GetType() const override { return kTypeChatRoom; }
    // Stops the room session.
    void Applet_Stop() override;
    // The room editor's navigation; null while the room is not edited.
    SGS_NavigationEdit* ChatScene_GetNavigationEdit() const;
    void ChatScene_SetNavigationEdit(SGS_NavigationEdit* navigation);
    // The editor of the node when it is a chat-room applet; null otherwise.
    static SGS_NavigationEdit* ChatScene_GetNavigationEditOf(DAB_Node* applet);

    // ---- the room session and its login ----
    // Makes the room session from its template as the child "controller" (once) and starts it.
    SGD_ChatSceneController* ChatScene_CreateSession();
    // The "chatsceneconnecting" box came up: it is kept and the room login job starts for the room.
    void ChatScene_OnConnectingBoxShown(DAB_Node* box, int32_t roomId);
    // The session must log in anew; 1 when the job started.
    int32_t ChatScene_Reconnect() { return m_LoginThread.ChatSceneLogin_Reconnect(); }
    THT_ChatSceneLogin& ChatScene_GetLoginThread() { return m_LoginThread; }

    // ---- what the login job asks of its applet ----
    RTTI_Node* RoomApplet_GetNode() override { return this; }
    Entry& RoomApplet_GetEntry() override { return m_Entry; }
    SGD_ChatSceneController* RoomApplet_GetSession() override;
    void RoomApplet_Connect() override;
    void RoomApplet_LoggedIn(int32_t reconnect) override;
    int32_t RoomApplet_PlaceAtDoor(const Text& door, float number) override;
    void RoomApplet_PlaceAvatar(const Text& door) override;
    void RoomApplet_RemoveConnectingBox() override;
    void RoomApplet_Delete() override;
    bool RoomApplet_OpenRoomLogin(int32_t mode, int32_t priceFirst, int32_t priceSecond,
                                  THC_LoginAccess::Sources& sources) override;
    bool RoomApplet_OpenAccessWarning(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender) override;

    Entry m_Entry;
    // The number of the next cache request.
    int32_t m_CacheNumber = 0;
    // The door used when the applet chooses one itself.
    Text m_LastDoor;
    // The door placements asked for (door, number) and the answer they get until the room's doors
    // come with the room's scene; the avatar placements that followed.
    struct DoorPlacement
    {
        Text door;
        float number = 0.0f;
    };
    std::vector<DoorPlacement> m_DoorPlacements;
    int32_t m_DoorPlacementAnswer = 0;
    std::vector<Text> m_AvatarPlacements;
    RTTI_Reference<SGS_RoomLogin> m_RoomLogin;
    RTTI_Reference<SGS_MessageBox> m_AccessWarning;
    RTTI_Reference<DAB_Node> m_ConnectingBox;

protected:
    // The scene that the access warning opens in: the root applet's.
    virtual SGS_Scene* ChatScene_GetWindowScene() const { return ChatScene_GetRootScene(); }
    // The scene that the room login window opens in: the room's own; the root applet's while the
    // room has none yet (a login started from the connecting box).
    virtual SGS_Scene* ChatScene_GetLoginScene() const
    {
        SGS_Scene* room = Applet_GetScene();
        return room ? room : ChatScene_GetRootScene();
    }

private:
    // The root applet's scene; null without one.
    SGS_Scene* ChatScene_GetRootScene() const;
    class SGX_AppletController* ChatScene_GetController() const;

    RTTI_Reference<SGS_NavigationEdit> m_NavigationEdit;
    RTTI_Reference<SGD_ChatSceneController> m_Session;
    // Last, so that it ends before the members its job uses.
    THT_ChatSceneLogin m_LoginThread;
};
