/*
 * Decides which applet is the main view and gives it its camera, shadow and drawing state. A Show
 * method records the wanted type with an id or name, stores the activation values, reads the
 * settings and calls ActiveApplet_Update, which looks the applet up in the controller.
 * ActiveApplet_SetActive then deactivates the other main views, and ActiveApplet_SetCurrent
 * switches drawing, applies the settings and activates the applet. The request is kept apart from
 * the active applet, so it survives a lookup that finds nothing. Settings exist per orientation
 * and type, and events for orientation and shadow quality apply them again once ActiveApplet_Reset
 * has connected them.
 */
#include "applets/service/sgx_active_applet.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_avatar.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "applets/tools/sgx_image_editor.h"
#include "base/con_array.h"
#include "data/jsn_json.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "render/scene/ren_scene.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"

#include <cfloat>

RTTI_DEFINE_CLASS(SGX_ActiveApplet, "SGX_ActiveApplet", RTTI_Node)
RTTI_DEFINE_CLASS(SGX_PictureEditor, "SGX_PictureEditor", SGX_Applet)
RTTI_DEFINE_CLASS(SGX_Item, "SGX_Item", SGX_Applet)

namespace
{
// The constructor's values for every type, then the exceptions by type.
void ActiveAppletInitEntry(SGX_ActiveApplet::Settings& entry, int32_t type)
{
    entry.m_SniperLevels = 1;
    entry.m_SniperFactor = 2.0f;
    entry.m_SniperDuration = 0.2f;
    entry.m_RotationScale = MAT_Vector2{2.0f, 0.0f};
    entry.m_RotationDamping = MAT_Vector2{0.08f, 0.08f};
    entry.m_RotationFollow = MAT_Vector2{0.85f, 0.85f};
    entry.m_DragHoldTime = 0.75f;
    entry.m_AutoResetZoom = 1;
    entry.m_AutoResetPosition = 1;
    entry.m_AutoResetDelay = 0.5f;
    entry.m_AutoResetDuration = 0.3f;
    entry.m_ShadowIntensity = 1.0f;
    // Each case changes only what differs from the values above. The four input switches are
    // written for the two editors only; for other types they keep what Settings itself starts
    // with.
    switch (type)
    {
    case SGX_ActiveApplet::AT_PRESENCE_CHAT:
        entry.m_RotationScale = MAT_Vector2{1.5f, 0.0f};
        break;
    case SGX_ActiveApplet::AT_CHAT_SCENE:
        // Auto reset is off here, so the camera is not brought back by itself after the user has
        // moved it.
        entry.m_SniperLevels = 3;
        entry.m_RotationScale = MAT_Vector2{0.34f, 0.5f};
        entry.m_RotationDamping = MAT_Vector2{0.048f, 0.16f};
        entry.m_RotationFollow = MAT_Vector2{0.95f, 0.95f};
        entry.m_AutoResetZoom = 0;
        entry.m_AutoResetPosition = 0;
        break;
    case SGX_ActiveApplet::AT_IMAGE_EDITOR:
    case SGX_ActiveApplet::AT_PICTURE_EDITOR:
        entry.m_RotationScale = MAT_Vector2{1.0f, 1.0f};
        entry.m_HorizontalOn = 0;
        entry.m_VerticalOn = 0;
        entry.m_InputOn = 0;
        entry.m_PanOn = 0;
        entry.m_AutoResetZoom = 0;
        entry.m_AutoResetPosition = 0;
        break;
    case SGX_ActiveApplet::AT_NONE:
    case SGX_ActiveApplet::AT_USER_3:
        entry.m_AutoResetZoom = 0;
        entry.m_AutoResetPosition = 0;
        break;
    default:
        break;
    }
}

// Null if the applet, its scene or the render scene is missing, so callers need a single test.
REN_Scene* ActiveAppletRenderScene(SGX_Applet* applet)
{
    SGS_Scene* scene = applet ? applet->Applet_GetScene() : nullptr;
    return scene ? scene->Scene_GetRenderScene() : nullptr;
}

// Only ever sets the flag; ActiveApplet_SetCurrent clears it when a view is replaced.
void ActiveAppletSetDrawFlag(SGX_Applet* applet)
{
    if (REN_Scene* render = ActiveAppletRenderScene(applet)) render->m_Flags |= REN_Scene::FLAG_ENABLED;
}

// An id in decimal digits, with "-" before a negative one.
class ActiveAppletIdText
{
public:
    // Fills the buffer from its end, as the lowest digit comes first: -45 writes 5, then 4, then
    // the sign, and m_First ends at "-45" with length 3. The do loop runs at least once, so 0
    // gives "0".
    explicit ActiveAppletIdText(int32_t id)
    {
        // Widened before the negation, because the positive value of the smallest int32_t does not
        // fit into 32 bits.
        int64_t rest = id < 0 ? -int64_t(id) : int64_t(id);
        char16_t* end = m_Digits + sizeof(m_Digits) / sizeof(m_Digits[0]);
        m_First = end;
        do
        {
            *--m_First = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest);
        if (id < 0) *--m_First = u'-';
        m_Length = int32_t(end - m_First);
    }
    // Points into m_Digits and is valid only as long as this object; ActiveApplet_Update therefore
    // holds the object in a local through its whole switch.
    MOS_StringTemp View() const { return MOS_StringTemp(m_First, m_Length); }

private:
    // An int32_t needs at most ten digits and a sign, so 11 of the 12 places are used. No
    // terminator is written; the length goes with the pointer.
    char16_t m_Digits[12];
    char16_t* m_First;
    int32_t m_Length;
};
} // namespace

// The full float range means no rotation limit until something narrows it.
SGX_ActiveApplet::Settings::Settings()
    : m_HorizontalMinimum(-FLT_MAX), m_HorizontalMaximum(FLT_MAX), m_VerticalMinimum(-FLT_MAX),
      m_VerticalMaximum(FLT_MAX)
{
}

SGX_ActiveApplet::SGX_ActiveApplet()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Landscape = ActiveApplet_IsLandscape();
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        // Both orientation records start with the same values.
        for (SettingsRecord& record : m_Records) ActiveAppletInitEntry(record.m_Entries[type], type);
        m_LayoutModes[type] = 1;
        m_LoadingUsages[type] = 1;
    }
}

// Events of the applet, renderer and screen must not reach this object once it is gone.
SGX_ActiveApplet::~SGX_ActiveApplet()
{
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGX_Applet* SGX_ActiveApplet::ActiveApplet_GetActiveApplet() const
{
    return m_ActiveApplet.Get();
}

// The result doubles as the index into m_Records. A square screen counts as landscape, 800 by 800
// giving 1, and so does a missing screen.
int32_t SGX_ActiveApplet::ActiveApplet_IsLandscape()
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (!screen) return 1;
    const PIG_Point& size = screen->Screen_GetSize();
    return size.x >= size.y ? 1 : 0;
}

SGX_AppletController* SGX_ActiveApplet::ActiveApplet_GetController() const
{
    SGX_Applet* owner = m_Owner.Get();
    return owner ? owner->Applet_GetController() : nullptr;
}

void SGX_ActiveApplet::ActiveApplet_ShowUser(int32_t /*unused*/, int32_t userId, int32_t layoutMode,
                                             int32_t loadingUsage, const JSN_Section* settings)
{
    // Set before ActiveApplet_Request, which tests this flag to decide whether a user type marks
    // the redraw.
    m_Flags |= FLAG_USER_REQUESTED;
    // -1 stands for the own user and stays -1 while that user is unknown. The lookup of the user
    // applet does not use the id, so it still works then.
    if (userId == -1)
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
        if (own) userId = own->UserData_GetId();
    }
    ActiveApplet_Request(AT_USER, userId, layoutMode, loadingUsage);
    ActiveApplet_ReadSettingsBoth(AT_USER, settings);
    ActiveApplet_Update();
}

void SGX_ActiveApplet::ActiveApplet_ShowPresenceChat(int32_t buddyId, int32_t layoutMode,
                                                     int32_t loadingUsage, const JSN_Section* settings)
{
    ActiveApplet_Request(AT_PRESENCE_CHAT, buddyId, layoutMode, loadingUsage);
    ActiveApplet_ReadSettingsBoth(AT_PRESENCE_CHAT, settings);
    ActiveApplet_Update();
}

void SGX_ActiveApplet::ActiveApplet_ShowChatScene(int32_t roomId, int32_t layoutMode, int32_t loadingUsage,
                                                  const JSN_Section* settings)
{
    ActiveApplet_Request(AT_CHAT_SCENE, roomId, layoutMode, loadingUsage);
    ActiveApplet_ReadSettingsBoth(AT_CHAT_SCENE, settings);
    ActiveApplet_Update();
}

void SGX_ActiveApplet::ActiveApplet_ShowNamedApplet(const MOS_StringT<24, 1>& name, int32_t layoutMode,
                                                    int32_t loadingUsage, const JSN_Section* settings)
{
    // An empty name always counts as a new request. Repeating the same name skips only this block:
    // activation values, redraw and settings below are handled each time.
    if (name.StringMemory_IsEmpty() || m_RequestedType != AT_PREVIEW ||
        !MOS_StringTemp(name).StringTemp_IsEqual(MOS_StringTemp(m_RequestedName)))
    {
        m_RequestedType = AT_PREVIEW;
        m_RequestedName = name;
        m_RequestedId = -1;
    }
    ActiveApplet_StoreActivation(AT_PREVIEW, layoutMode, loadingUsage);
    ActiveApplet_MarkRedraw();
    ActiveApplet_ReadSettingsBoth(AT_PREVIEW, settings);
    ActiveApplet_Update();
}

void SGX_ActiveApplet::ActiveApplet_Request(int32_t type, int32_t id, int32_t layoutMode,
                                            int32_t loadingUsage)
{
    // The same type and id again keep the request, but the layout mode and loading usage are
    // stored below either way and reach the applet through the next ActiveApplet_Update.
    if (type != m_RequestedType || id != m_RequestedId)
    {
        m_RequestedType = type;
        m_RequestedId = id;
        m_RequestedName = MOS_StringT<24, 1>();
    }
    ActiveApplet_StoreActivation(type, layoutMode, loadingUsage);
    if (type < 1 || type > 12) return;
    // Types up to AT_USER_3 mark no redraw until ActiveApplet_ShowUser has run; ActiveApplet_Reset
    // takes that permission back.
    if (type <= AT_USER_3 && !(m_Flags & FLAG_USER_REQUESTED)) return;
    ActiveApplet_MarkRedraw();
}

void SGX_ActiveApplet::ActiveApplet_StoreActivation(int32_t type, int32_t layoutMode, int32_t loadingUsage)
{
    // The type is an array index, so one outside the tables is dropped.
    if (type < 0 || type >= kTypeCount) return;
    m_LayoutModes[type] = layoutMode;
    m_LoadingUsages[type] = loadingUsage;
}

// The flag lets OnAppletLoadingImplementation enable drawing again late in the loading. When
// called from a request, the active applet is still the former one; if the view then changes,
// ActiveApplet_SetCurrent stops its drawing again.
void SGX_ActiveApplet::ActiveApplet_MarkRedraw()
{
    m_Flags |= FLAG_REDRAW_ON_LOAD;
    ActiveAppletSetDrawFlag(m_ActiveApplet.Get());
}

void SGX_ActiveApplet::ActiveApplet_ReadSettingsBoth(int32_t type, const JSN_Section* settings)
{
    // Null settings keep the values of the earlier call, unlike a section that is present but
    // empty, which resets them.
    if (!settings || type < 0 || type >= kTypeCount) return;
    // Written to both orientations, so turning the screen does not lose them.
    for (SettingsRecord& record : m_Records) ActiveApplet_ReadSettings(record.m_Entries[type], *settings);
}

// Every value read here is reset first, so a missing section does not keep old values. Settings
// holding only "ar" with user_visible false give m_UserVisible 0 and also a shadow intensity of 0,
// which replaces the initial 1.
void SGX_ActiveApplet::ActiveApplet_ReadSettings(Settings& entry, const JSN_Section& settings)
{
    const JSN_Section* ar = nullptr;
    // The node type is tested before the cast, since the member may hold something other than a
    // section.
    if (JSN_Section::Connector* member = settings.Section_FindMember(MOS_StringTemp(u"ar")))
        if (JSN_Node* child = member->Connector_GetChild();
            child && child->Node_GetType() == JSN_Node::TYPE_SECTION)
            ar = static_cast<const JSN_Section*>(child);
    // -1 means not given. ActiveApplet_ApplyEntry hides the avatars at 0 only, so -1 acts like 1.
    entry.m_UserVisible = -1;
    entry.m_UserAsset = MOS_StringT<24, 1>();
    if (ar)
    {
        const MOS_StringTemp visible(u"user_visible");
        if (ar->Section_IsIntegerOrBool(visible))
            entry.m_UserVisible = ar->Section_GetBool(visible, false, 1) ? 1 : 0;
        const MOS_StringTemp asset(u"user_asset");
        if (ar->Section_HasString(asset))
            entry.m_UserAsset =
                MOS_StringT<24, 1>(ar->Section_GetStringOrDefault(asset, JSN_GetEmptyString()));
    }
    const JSN_Section* shadow = nullptr;
    if (JSN_Section::Connector* member = settings.Section_FindMember(MOS_StringTemp(u"shadow")))
        if (JSN_Node* child = member->Connector_GetChild();
            child && child->Node_GetType() == JSN_Node::TYPE_SECTION)
            shadow = static_cast<const JSN_Section*>(child);
    entry.m_ShadowIntensity = 0.0f;
    entry.m_ShadowQuality = 0;
    if (shadow)
    {
        entry.m_ShadowIntensity = shadow->Section_GetFloat(MOS_StringTemp(u"intensity"), 0.0f, 1);
        const MOS_StringTemp quality(u"quality");
        if (shadow->Section_IsIntegerOrBool(quality))
            entry.m_ShadowQuality = static_cast<int32_t>(shadow->Section_GetInt(quality, 0, 1));
    }
}

// An applet that is not found is passed on as null: a request for chat scene 42 without such an
// applet leaves no active view. The request stays, so another call finds the applet once the
// controller has it.
void SGX_ActiveApplet::ActiveApplet_Update()
{
    SGX_AppletController* controller = ActiveApplet_GetController();
    auto find = [controller](RTTI_Class* cls, const MOS_StringTemp& name) -> SGX_Applet*
    {
        if (!controller) return nullptr;
        SGX_Applet* applet =
            controller->AppletController_GetApplet(MOS_StringTemp(cls->Class_GetName()), name);
        // The callers rely on the class, so an applet of another kind counts as not found.
        return RTTI_IsKindOf(applet, cls) ? applet : nullptr;
    };
    const ActiveAppletIdText idText(m_RequestedId);
    const MOS_StringTemp id = idText.View();
    switch (m_RequestedType)
    {
    case AT_USER:
    case AT_USER_2:
    case AT_USER_3:
        // The user applet and the two editors are looked up under the fixed name "0", whatever id
        // was requested.
        ActiveApplet_SetActive(find(SGX_User::GetStaticClass(), MOS_StringTemp(u"0")), controller);
        break;
    case AT_PRESENCE_CHAT:
        // Id -1 names no chat, so the current view is left alone instead of being cleared.
        if (m_RequestedId != -1)
            ActiveApplet_SetActive(find(SGX_PresenceChat::GetStaticClass(), id), controller);
        break;
    case AT_CHAT_SCENE:
        ActiveApplet_SetActive(find(SGX_ChatScene::GetStaticClass(), id), controller);
        break;
    case AT_AVATAR:
        ActiveApplet_SetActive(find(SGX_Avatar::GetStaticClass(), id), controller);
        break;
    case AT_MODEL:
        ActiveApplet_SetActive(find(SGX_Model::GetStaticClass(), id), controller);
        break;
    case AT_ITEM:
        ActiveApplet_SetActive(find(SGX_Item::GetStaticClass(), id), controller);
        break;
    case AT_IMAGE_EDITOR:
        ActiveApplet_SetActive(find(SGX_ImageEditor::GetStaticClass(), MOS_StringTemp(u"0")), controller);
        break;
    case AT_PICTURE_EDITOR:
        ActiveApplet_SetActive(find(SGX_PictureEditor::GetStaticClass(), MOS_StringTemp(u"0")), controller);
        break;
    case AT_PREVIEW:
        ActiveApplet_SetActive(find(SGX_Preview::GetStaticClass(), MOS_StringTemp(m_RequestedName)),
                               controller);
        break;
    case AT_NONE:
        ActiveApplet_SetActive(nullptr, controller);
        break;
    // A type without a case changes nothing, unlike AT_NONE, which clears the view.
    default:
        break;
    }
}

// The other main views are deactivated before the new one is activated. Without a controller there
// is no list to walk, and only the current applet is switched.
void SGX_ActiveApplet::ActiveApplet_SetActive(SGX_Applet* applet, SGX_AppletController* controller)
{
    if (controller)
    {
        CON_Array1D<SGX_Applet*> own;
        // Applet_Deactivate below can lead back into this method. Such an inner call fills its own
        // local array, because refilling m_Applets would change the list that the outer loop is
        // walking.
        const bool nested = m_AppletsInUse;
        CON_Array1D<SGX_Applet*>& applets = nested ? own : m_Applets;
        m_AppletsInUse = true;
        controller->AppletController_GetApplets(applets);
        // Classes outside this list, such as SGX_Item and SGX_PictureEditor, are not deactivated
        // here when another view takes over.
        const RTTI_Class* const mainViews[] = {
            SGX_User::GetStaticClass(),      SGX_PresenceChat::GetStaticClass(),
            SGX_ChatScene::GetStaticClass(), SGX_Preview::GetStaticClass(),
            SGX_Avatar::GetStaticClass(),    SGX_Model::GetStaticClass()};
        // Most applets share their class with the one before (the private chats).
        const RTTI_Class* lastClass = nullptr;
        bool lastIsMainView = false;
        for (int32_t i = 0; i < applets.Array_GetCount(); ++i)
        {
            SGX_Applet* other = applets[i];
            if (!other || other == applet || other->Node_IsGarbage() || other->Applet_IsBeingDeleted())
                continue;
            const RTTI_Class* cls = other->GetClass();
            // The table is searched only when the class changes: five private chats in a row need
            // one search. lastClass starts as null, so the first applet is always looked up.
            if (cls != lastClass)
            {
                lastClass = cls;
                lastIsMainView = false;
                for (const RTTI_Class* mainView : mainViews)
                    if (cls->Class_IsKindOf(mainView))
                    {
                        lastIsMainView = true;
                        break;
                    }
            }
            // An applet that is already deactivated is skipped, so its cleanup does not run twice.
            if (lastIsMainView && !other->Applet_IsDeactivated()) other->Applet_Deactivate();
        }
        // Emptied so that m_Applets holds no pointers to applets that may be deleted before the
        // next call.
        applets.Resize(0, 0);
        // Puts back the value found on entry: an inner call leaves true for the outer one, and the
        // outer call ends with false.
        m_AppletsInUse = nested;
    }
    ActiveApplet_SetCurrent(applet);
}

// Also runs for an unchanged applet, which gets its settings and activation again but no
// AppletChanged event. Null stops the old view's drawing and leaves no active applet.
void SGX_ActiveApplet::ActiveApplet_SetCurrent(SGX_Applet* applet)
{
    const bool changed = applet != m_ActiveApplet.Get();
    if (changed)
    {
        // The old main view stops drawing; its visuals are taken up again when it returns.
        REN_Scene* old = ActiveAppletRenderScene(m_ActiveApplet.Get());
        if (old && (old->m_Flags & REN_Scene::FLAG_ENABLED))
        {
            old->RenderScene_InvalidateVisuals();
            old->m_Flags &= ~uint32_t(REN_Scene::FLAG_ENABLED);
        }
        m_ActiveApplet.Reference_Assign(applet);
    }
    SGX_Applet* active = m_ActiveApplet.Get();
    if (active)
    {
        // Connected before Applet_Activate, so progress reported during the activation is not
        // missed. It is needed on each call, because the handler disconnects itself when loading
        // is complete.
        EVS_MoveConnect(active->AppletLoading, active, this, m_Handlers[H_LOADING],
                        &SGX_ActiveApplet::OnAppletLoadingImplementation);
        ActiveAppletSetDrawFlag(active);
        ActiveApplet_Apply(active);
        // A requested type outside the tables falls back to entry 0.
        const int32_t type = m_RequestedType >= 0 && m_RequestedType < kTypeCount ? m_RequestedType : 0;
        // The last argument is 1 when the applet was already the active one.
        active->Applet_Activate(m_LayoutModes[type],
                                static_cast<SGX_Applet::APPLET_LOADING_USAGE>(m_LoadingUsages[type]),
                                changed ? 0 : 1);
    }
    // Fired last, so listeners find the new applet in place, set up and activated.
    if (changed) AppletChanged.Event_Fire(active);
}

// The class decides, not the request, because the two can differ. The user types share one class,
// so only there does the request choose: SGX_User with AT_USER_2 requested gives AT_USER_2, with a
// chat scene requested AT_USER.
int32_t SGX_ActiveApplet::ActiveApplet_GetType(const SGX_Applet* applet) const
{
    if (!applet) return AT_NO_APPLET;
    if (RTTI_IsKindOf(applet, SGX_User::GetStaticClass()))
        return (m_RequestedType == AT_USER_2 || m_RequestedType == AT_USER_3) ? m_RequestedType : AT_USER;
    if (RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())) return AT_PRESENCE_CHAT;
    if (RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass())) return AT_CHAT_SCENE;
    if (RTTI_IsKindOf(applet, SGX_Avatar::GetStaticClass())) return AT_AVATAR;
    if (RTTI_IsKindOf(applet, SGX_Model::GetStaticClass())) return AT_MODEL;
    if (RTTI_IsKindOf(applet, SGX_ImageEditor::GetStaticClass())) return AT_IMAGE_EDITOR;
    if (RTTI_IsKindOf(applet, SGX_PictureEditor::GetStaticClass())) return AT_PICTURE_EDITOR;
    if (RTTI_IsKindOf(applet, SGX_Preview::GetStaticClass())) return AT_PREVIEW;
    if (RTTI_IsKindOf(applet, SGX_Item::GetStaticClass())) return AT_ITEM;
    return AT_NO_APPLET;
}

void SGX_ActiveApplet::ActiveApplet_Apply(SGX_Applet* applet)
{
    if (!applet) return;
    const int32_t type = ActiveApplet_GetType(applet);
    if (type == AT_NO_APPLET) return;
    // The orientation is read at the time of the call, so applying again after a turn picks the
    // other record. AT_NO_APPLET has left above and never becomes an index.
    Settings& entry = m_Records[ActiveApplet_IsLandscape()].m_Entries[type];

    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    const int32_t quality = renderer ? renderer->Renderer_GetShadowQuality() : 0;
    REN_Scene* render = ActiveAppletRenderScene(applet);
    // Without a renderer, or with one of these two qualities, the intensity from the settings is
    // overridden by 0 and the shadow plane is switched off.
    if (!renderer || quality == REN_Renderer::RQ_OFF || quality == REN_Renderer::RQ_6)
    {
        if (render) render->m_ShadowIntensity = 0.0f;
        applet->Applet_SetShadowPlane(0);
    }
    else
    {
        if (render) render->m_ShadowIntensity = entry.m_ShadowIntensity;
        // The types not listed, among them AT_USER_3 and the chat scene, keep the plane setting
        // they have.
        if (type == AT_USER || type == AT_USER_2 || type == AT_PRESENCE_CHAT || type == AT_AVATAR ||
            type == AT_MODEL || type == AT_PREVIEW || type == AT_ITEM)
            applet->Applet_SetShadowPlane(1);
    }

    const bool userType = type >= AT_USER && type <= AT_USER_3;
    // Coming from AT_MODEL, AT_USER resets the zoom but keeps the rotation, while AT_USER_2 resets
    // both. Applying the same type again resets neither.
    int32_t resetZoom = (type == AT_USER && m_LastCameraType != AT_USER) ||
                        ((type == AT_USER_2 || type == AT_USER_3) && type != m_LastCameraType);
    int32_t resetRotation = (type == AT_USER_2 || type == AT_USER_3) && type != m_LastCameraType;
    // The first use of an entry resets both. The count belongs to one orientation, so the first
    // turn to portrait resets the camera as well.
    if ((userType || (type >= AT_AVATAR && type <= AT_ITEM)) && entry.m_ApplyCount == 0)
        resetZoom = resetRotation = 1;

    // Entering the own avatar or a model ends the avatar's running animation.
    if ((type == AT_USER || type == AT_MODEL) && type != m_LastCameraType)
        if (SGS_Visual* visual = applet->Applet_GetMainVisual())
        {
            SGS_Behavior* behavior = visual->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserIdle"), 1);
            // The idle state is sent only if the visual really has this behavior.
            if (RTTI_IsKindOf(behavior, SGS_UserIdle::GetStaticClass()))
                if (SGS_BehaviorManager* manager = visual->Visual_GetBehaviorManager())
                    manager->BehaviorManager_SendIdleState(0);
        }

    // Updated after the comparisons above, which need the former type. Chats are not recorded, so
    // going from AT_USER to a chat scene and back is no change of type and keeps the zoom.
    if (type == AT_USER || type == AT_USER_2 || type == AT_USER_3 || type == AT_MODEL || type == AT_PREVIEW)
        m_LastCameraType = type;
    ActiveApplet_ApplyEntry(entry, applet, resetRotation, resetZoom);
}

// An applet may lack either navigation; the values for a missing one are skipped.
void SGX_ActiveApplet::ActiveApplet_ApplyEntry(Settings& entry, SGX_Applet* applet, int32_t resetRotation,
                                               int32_t resetZoom)
{
    if (!applet) return;
    if (SGS_CameraNavigation* main = applet->Applet_GetCameraNavigation(0))
    {
        // The one rotation flag serves both rotation axes, so they are reset together or not at
        // all.
        main->CameraNavigation_ResetAxes(resetRotation, resetRotation, resetZoom, 1);
        main->CameraNavigation_SetSniper(entry.m_SniperLevels, entry.m_SniperFactor, entry.m_SniperDuration);
        main->CameraNavigation_SetDragFeel(entry.m_RotationScale, entry.m_RotationDamping,
                                           entry.m_RotationFollow);
        main->CameraNavigation_SetDragStopDelay(entry.m_DragHoldTime);
        main->CameraNavigation_SetInputs(entry.m_HorizontalOn, entry.m_VerticalOn, entry.m_InputOn,
                                         entry.m_PanOn);
        main->CameraNavigation_SetRotationLimits(entry.m_HorizontalMinimum, entry.m_HorizontalMaximum,
                                                 entry.m_VerticalMinimum, entry.m_VerticalMaximum);
        main->CameraNavigation_SetAutoReset(entry.m_AutoResetZoom, entry.m_AutoResetPosition,
                                            entry.m_AutoResetDelay, entry.m_AutoResetDuration);
    }
    if (SGS_CameraNavigation* arc = applet->Applet_GetCameraNavigation(1))
    {
        arc->CameraNavigation_SetFlatZoomRange(entry.m_ArcStartZoom, entry.m_ArcZoomStep,
                                               entry.m_ArcMinimumZoom, entry.m_ArcMaximumZoom,
                                               entry.m_ArcZoomOn);
        if (SGS_Scene* scene = applet->Applet_GetScene())
        {
            const uint32_t flags = scene->Scene_GetFlags();
            // Only the avatar bit changes; the scene's other flags are kept. Visibility and asset
            // are applied only to applets that have the second navigation.
            scene->Scene_SetFlags(entry.m_UserVisible == 0
                                      ? (flags | SGS_Scene::FLAG_AVATARS_HIDDEN)
                                      : (flags & ~uint32_t(SGS_Scene::FLAG_AVATARS_HIDDEN)));
            scene->Scene_SetUserAsset(entry.m_UserAsset);
        }
    }
    // Counted even if no navigation was found. ActiveApplet_Apply reads a count of 0 as the first
    // use.
    ++entry.m_ApplyCount;
}

void SGX_ActiveApplet::ActiveApplet_Reset()
{
    // Assigned, not added, so FLAG_USER_REQUESTED is dropped.
    m_Flags = FLAG_REDRAW_ON_LOAD;
    ActiveAppletSetDrawFlag(m_ActiveApplet.Get());
    // Both handlers are emptied before they are connected, so repeated calls do not make one event
    // arrive twice.
    m_Handlers[H_SHADOW_QUALITY].Handler_DisconnectAll();
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
        EVS_Connect(renderer->ShadowQualityChanged, renderer, this, m_Handlers[H_SHADOW_QUALITY],
                    &SGX_ActiveApplet::OnShadowQualityChangedImplementation);
    m_Handlers[H_ORIENTATION].Handler_DisconnectAll();
    if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
        EVS_Connect(screen->ScreenOrientationChanged, screen, this, m_Handlers[H_ORIENTATION],
                    &SGX_ActiveApplet::OnScreenOrientationChangedImplementation);
}

// Answers from the request, so it is 1 even while the chat's applet has not been found.
int32_t SGX_ActiveApplet::ActiveApplet_IsPresenceChatActive(int32_t userId) const
{
    return (m_RequestedType == AT_PRESENCE_CHAT && m_RequestedId == userId) ? 1 : 0;
}

// The event's values are not needed, as ActiveApplet_Apply asks for the orientation itself. The
// applet is not activated again.
void SGX_ActiveApplet::OnScreenOrientationChangedImplementation(
    const EVS_RecordT<DOB_Screen::SCREEN_ORIENTATION, DOB_Screen::SCREEN_ORIENTATION>& /*record*/)
{
    ActiveApplet_Apply(m_ActiveApplet.Get());
}

void SGX_ActiveApplet::OnShadowQualityChangedImplementation(const EVS_RecordT<REN_Renderer::RENDER_QUALITY>&)
{
    ActiveApplet_Apply(m_ActiveApplet.Get());
}

void SGX_ActiveApplet::OnAppletLoadingImplementation(
    const EVS_RecordT<float, float, SGX_Applet::APPLET_LOADING_USAGE>& record)
{
    const float previous = record.Arg<0>();
    const float progress = record.Arg<1>();
    // True only for the step that crosses 0.9: from 0.85 to 0.95 enables drawing, from 0.95 to
    // 0.97 does not. A jump from 0.5 to 1 enables it and also completes the loading below.
    if ((m_Flags & FLAG_REDRAW_ON_LOAD) && previous < 0.9f && progress >= 0.9f)
        ActiveAppletSetDrawFlag(m_ActiveApplet.Get());
    if (progress < 1.0f) return;
    // Loading is complete, so later progress is ignored until ActiveApplet_SetCurrent connects the
    // handler again.
    m_Handlers[H_LOADING].Handler_DisconnectAll();
    if (SGX_BackGround* background = SGX_BackGround::BackGround_GetInstance())
        background->BackGround_Update();
}
