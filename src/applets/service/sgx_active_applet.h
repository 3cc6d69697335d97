// The active applet: which applet is the client's main view. It hides the other main-view applets,
// sets the active one's camera navigations, shadow and own-avatar visibility from a table of
// settings per applet type and announces the change with AppletChanged. The root applet embeds it.
// Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class JSN_Section;

namespace EVS_Tag
{
struct AppletChanged;
} // namespace EVS_Tag

class SGX_ActiveApplet : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGX_ActiveApplet)

public:
    // Main-view kinds, by class; not the applet base's type numbers.
    enum APPLET_TYPE : int32_t
    {
        AT_NONE = 0,
        AT_USER = 1,
        AT_USER_2 = 2,
        AT_USER_3 = 3,
        AT_PRESENCE_CHAT = 4,
        AT_CHAT_SCENE = 5,
        AT_AVATAR = 6,
        AT_MODEL = 7,
        AT_IMAGE_EDITOR = 8,
        AT_PICTURE_EDITOR = 9,
        AT_PREVIEW = 10,
        AT_ITEM = 11,
        AT_12 = 12,
        AT_NO_APPLET = 13,
    };
    static constexpr int32_t kTypeCount = 13;

    enum : uint32_t
    {
        FLAG_USER_REQUESTED = 0x1,
        FLAG_REDRAW_ON_LOAD = 0x2,
    };

    struct Settings
    {
        MAT_Vector2 m_SceneOffset{0.0f, 0.0f};
        float m_SceneOffsetZ = 0.0f;
        float m_SceneScale = 1.0f;
        int32_t m_SniperLevels = 0;
        float m_SniperFactor = 2.0f;
        float m_SniperDuration = 0.25f;
        MAT_Vector2 m_RotationScale{0.0f, 0.0f};
        MAT_Vector2 m_RotationDamping{0.0f, 0.0f};
        MAT_Vector2 m_RotationFollow{0.0f, 0.0f};
        float m_DragHoldTime = 0.75f;
        int32_t m_HorizontalOn = 1;
        float m_HorizontalMinimum;
        float m_HorizontalMaximum;
        int32_t m_VerticalOn = 1;
        float m_VerticalMinimum;
        float m_VerticalMaximum;
        int32_t m_InputOn = 1;
        int32_t m_PanOn = 1;
        float m_ArcStartZoom = 0.2f;
        float m_ArcZoomStep = 1.125f;
        float m_ArcMinimumZoom = 0.05f;
        float m_ArcMaximumZoom = 0.5f;
        int32_t m_ArcZoomOn = 1;
        int32_t m_UserVisible = -1; // -1: not given
        MOS_StringT<24, 1> m_UserAsset;
        int32_t m_AutoResetZoom = 0;
        int32_t m_AutoResetPosition = 0;
        float m_AutoResetDelay = 0.5f;
        float m_AutoResetDuration = 0.5f;
        float m_ShadowIntensity = 1.0f;
        int32_t m_ShadowQuality = 2;
        int32_t m_ApplyCount = 0;
        Settings();
    };
    struct SettingsRecord
    {
        int32_t m_Count = kTypeCount;
        Settings m_Entries[kTypeCount];
    };

    SGX_ActiveApplet();
    ~SGX_ActiveApplet() override;

    // The applet whose controller holds the main-view applets (the root applet).
    void ActiveApplet_SetOwner(SGX_Applet* owner) { m_Owner.Reference_Assign(owner); }

    // The requests; settings may be null. A user id of -1 means the own user.
    void ActiveApplet_ShowUser(int32_t unused, int32_t userId, int32_t layoutMode, int32_t loadingUsage,
                               const JSN_Section* settings);
    void ActiveApplet_ShowPresenceChat(int32_t buddyId, int32_t layoutMode, int32_t loadingUsage,
                                       const JSN_Section* settings);
    void ActiveApplet_ShowChatScene(int32_t roomId, int32_t layoutMode, int32_t loadingUsage,
                                    const JSN_Section* settings);
    void ActiveApplet_ShowNamedApplet(const MOS_StringT<24, 1>& name, int32_t layoutMode,
                                      int32_t loadingUsage, const JSN_Section* settings);
    // Looks the requested applet up again and makes it active.
    void ActiveApplet_Update();
    // At every login start.
    void ActiveApplet_Reset();
    int32_t ActiveApplet_IsPresenceChatActive(int32_t userId) const;

    // The current main-view applet; null while there is none.
    SGX_Applet* ActiveApplet_GetActiveApplet() const;
    // The kind of the applet by class test (13 for none and every other class).
    int32_t ActiveApplet_GetType(const SGX_Applet* applet) const;
    // Reads an "ar" and "shadow" settings section into the entry.
    static void ActiveApplet_ReadSettings(Settings& entry, const JSN_Section& settings);

    const SettingsRecord& ActiveApplet_GetRecord(int32_t landscape) const
    {
        return m_Records[landscape ? 1 : 0];
    }
    uint32_t ActiveApplet_GetFlags() const { return m_Flags; }
    int32_t ActiveApplet_GetRequestedType() const { return m_RequestedType; }
    int32_t ActiveApplet_GetRequestedId() const { return m_RequestedId; }
    const MOS_StringT<24, 1>& ActiveApplet_GetRequestedName() const { return m_RequestedName; }
    int32_t ActiveApplet_GetLastCameraType() const { return m_LastCameraType; }

    // After the main view changed, with the new applet.
    EVS_Event1<SGX_Applet*, SGX_ActiveApplet, EVS_Tag::AppletChanged> AppletChanged;

private:
    enum
    {
        H_ORIENTATION,
        H_LOADING,
        H_DELETED,
        H_SHADOW_QUALITY,
        H_COUNT
    };
    void ActiveApplet_Request(int32_t type, int32_t id, int32_t layoutMode, int32_t loadingUsage);
    void ActiveApplet_StoreActivation(int32_t type, int32_t layoutMode, int32_t loadingUsage);
    void ActiveApplet_MarkRedraw();
    void ActiveApplet_ReadSettingsBoth(int32_t type, const JSN_Section* settings);
    // The controller is the owner's, looked up by the caller.
    void ActiveApplet_SetActive(SGX_Applet* applet, SGX_AppletController* controller);
    void ActiveApplet_SetCurrent(SGX_Applet* applet);
    void ActiveApplet_Apply(SGX_Applet* applet);
    void ActiveApplet_ApplyEntry(Settings& entry, SGX_Applet* applet, int32_t resetRotation,
                                 int32_t resetZoom);
    SGX_AppletController* ActiveApplet_GetController() const;
    static int32_t ActiveApplet_IsLandscape();

    void OnScreenOrientationChangedImplementation(
        const EVS_RecordT<DOB_Screen::SCREEN_ORIENTATION, DOB_Screen::SCREEN_ORIENTATION>& record);
    void
    OnAppletLoadingImplementation(const EVS_RecordT<float, float, SGX_Applet::APPLET_LOADING_USAGE>& record);
    void OnShadowQualityChangedImplementation(const EVS_RecordT<REN_Renderer::RENDER_QUALITY>& record);

    EVS_HandlerTemplate<SGX_ActiveApplet> m_Handlers[H_COUNT];
    uint32_t m_Flags = 0;
    int32_t m_Landscape = 0;
    int32_t m_RequestedId = -1;
    int32_t m_RequestedType = AT_NO_APPLET;
    MOS_StringT<24, 1> m_RequestedName;
    RTTI_Reference<SGX_Applet> m_ActiveApplet;
    int32_t m_LastCameraType = AT_NO_APPLET;
    SettingsRecord m_Records[2]; // portrait, landscape
    int32_t m_LayoutModes[kTypeCount];
    int32_t m_LoadingUsages[kTypeCount];
    RTTI_Reference<SGX_Applet> m_Owner;
    // The controller's applets of a switch, kept for the next one; a switch started from within a
    // deactivation takes its own list.
    CON_Array1D<SGX_Applet*> m_Applets;
    bool m_AppletsInUse = false;
};

// Main-view applet classes that the active applet knows by class test; their records only.
class SGX_PictureEditor : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_PictureEditor)
};

class SGX_Item : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Item)
};
