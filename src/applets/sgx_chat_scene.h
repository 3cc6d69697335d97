// The chat-room applet (type 4): the applet of a room's scene. Only the room editor's navigation
// lives here until the room applet comes whole. Main thread only.
#pragma once

#include "applets/sgx_applet.h"

class SGS_NavigationEdit;

class SGX_ChatScene : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_ChatScene)

public:
    static constexpr int32_t kTypeChatRoom = 4;

    SGX_ChatScene();
    ~SGX_ChatScene() override;

    int32_t Applet_GetType() const override { return kTypeChatRoom; }
    // The room editor's navigation; null while the room is not edited.
    SGS_NavigationEdit* ChatScene_GetNavigationEdit() const;
    void ChatScene_SetNavigationEdit(SGS_NavigationEdit* navigation);
    // The editor of the node when it is a chat-room applet; null otherwise.
    static SGS_NavigationEdit* ChatScene_GetNavigationEditOf(DAB_Node* applet);

private:
    RTTI_Reference<SGS_NavigationEdit> m_NavigationEdit;
};
