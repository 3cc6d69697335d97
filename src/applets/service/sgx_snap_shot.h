// The snapshot applet: its scene holds the snapshot menu "0" laid over the applet to photograph,
// passes the wheel and touch gestures over the menu on to that applet's scene and turns its camera
// on right-button drags. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "scene/sgs_scene_input.h"

#include <cstdint>

class SGS_SnapShot;

class SGX_SnapShot : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_SnapShot)

public:
    using Text = MOS_StringT<24, 1>;

    // Passes the wheel and the gestures to the target scene's input.
    class InputRouter : public SGS_SceneInput::InputRouter
    {
    public:
        // The target is kept only when the node is a scene.
        InputRouter(MOS_StringTemp name, DAB_Node* target);
        int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t* header) override;
        SGS_Scene* InputRouter_GetTarget() const { return m_Target.Get(); }

    private:
        RTTI_Reference<SGS_Scene> m_Target;
    };

    SGX_SnapShot();
    ~SGX_SnapShot() override;

    // The applet's scene with a new snapshot menu "0", started.
    void SnapShot_Start();
    // The applet to photograph (null: none); nothing before the start or for the same applet.
    void SnapShot_SetApplet(SGX_Applet* applet);
    // 1 shows the menu with the upload target, 0 hides it over 0.2 s; nothing before the start.
    void SnapShot_ShowMenu(int32_t show, const Text& uploadTarget);
    void SnapShot_ShowMenuWithImage(const Text& fileName);

    SGS_SnapShot* SnapShot_GetMenu() const;
    SGX_Applet* SnapShot_GetApplet() const;

    void OnMouseDraggedSnapShot(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION,
                                                  MAT_Vector2, MAT_Vector2, MAT_Vector2>& record);

private:
    void SnapShot_RaiseMenu();

    EVS_HandlerTemplate<SGX_SnapShot> m_DragHandler;
    RTTI_Reference<SGS_SnapShot> m_Menu;
    RTTI_Reference<SGX_Applet> m_Target;
};
