// The applet placement: lays the applet that the main menu shows (own avatar or preview, private
// chat, room) beside the main menu, at the screen position last left in its mode. Rooms are linked
// but never moved. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene_pick.h"

#include <cstdint>

class SGS_CameraNavigation;
class SGS_Tarvo;
class SGX_Applet;
class SGX_AppletController;

class SGX_AppletPlacement : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGX_AppletPlacement)

public:
    enum MODE : int32_t
    {
        MODE_USER = 0,
        MODE_CHAT = 1,
        MODE_ROOM = 2,
        MODE_NONE = 3,
    };

    SGX_AppletPlacement();
    ~SGX_AppletPlacement() override;

    // The main menu (an SGS_Tarvo, else none) and the controller whose deletions release.
    void AppletPlacement_SetMainMenu(SGS_Tarvo* menu, SGX_AppletController* controller);
    // Places the applet; the previous one is released first.
    void AppletPlacement_SetApplet(SGX_Applet* applet);
    // Releases the placed applet when it is the given one; none releases whatever is placed.
    void AppletPlacement_Release(SGX_Applet* applet);
    int32_t AppletPlacement_IsPlaced(SGX_Applet* applet) const;
    // Moves the placed scene to its position.
    void AppletPlacement_Apply();

    int32_t AppletPlacement_GetMode() const { return m_Mode; }
    const MAT_Vector2& AppletPlacement_GetPosition(int32_t mode) const { return m_Positions[mode % 3]; }

    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusSetImplementation(const EVS_RecordT<>& record);
    // Four times a second: the focused channel goes back to the main menu when nobody holds it.
    void OnSceneCallsPerSecond4Implementation(const EVS_RecordT<>& record);
    // A visual clicked in the placed scene brings the main menu to the front.
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnAppletGetsDeletedImplementation(const EVS_RecordT<SGX_Applet*>& record);

private:
    enum
    {
        H_FOCUS_SET,
        H_SIMULATION,
        H_SECOND4,
        H_PICKED,
        H_DELETED,
        H_COUNT
    };
    static bool AppletPlacement_IsNone(const MAT_Vector2& position);

    EVS_HandlerTemplate<SGX_AppletPlacement> m_Handlers[H_COUNT];
    RTTI_Reference<SGX_Applet> m_Applet;
    int32_t m_Mode = MODE_NONE;
    RTTI_Reference<SGS_CameraNavigation> m_Navigation;
    MAT_Vector2 m_Positions[3];
    MAT_Vector2 m_SavedPosition{0.0f, 0.0f};
    int32_t m_SavedFlag = 0;
    RTTI_Reference<SGS_Tarvo> m_Menu;
};
