#include "windows/sgs_message_box.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "platform/os_global_events.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_MessageBox, "SGS_MessageBox", SGS_Menu)

SGS_MessageBox::SGS_MessageBox()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_MessageBox::~SGS_MessageBox()
{
    for (EVS_HandlerTemplate<SGS_MessageBox>& handler : m_Handlers) handler.Handler_DisconnectAll();
    // The layout's window must not call the observer once it has gone.
    if (USI_Node_Window* window = m_Observer.MessageBoxObserver_GetWindow())
        if (window->observer.Get() == &m_Observer) window->observer = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_MessageBox::MessageBox_Warn(const char* text)
{
    GetStaticClass()->Class_Warn("SGS_MessageBox::OnAssetEventImplementation", MOS_StringTemp(Text(text)));
}

void SGS_MessageBox::MessageBox_Start(const PIG_Point& point, int32_t viewportRelative, int32_t type,
                                      const Arguments* arguments)
{
    Menu_Start(point, viewportRelative, 0, 0);
    m_Observer.MessageBoxObserver_Attach(&Menu_GetHandler());
    m_Observer.MessageBoxObserver_SetMessage(type, arguments);
    m_ClosesOnPress = 1;
    m_PressedButton = -1;
    if (type == AUI_MessageBoxObserver::kTypeExternalLink) m_Draggable = 0;

    EVS_Connect(m_Observer.ButtonOneClicked, &m_Observer, this, m_Handlers[H_BUTTON_ONE],
                &SGS_MessageBox::OnButtonOneImplementation);
    EVS_Connect(m_Observer.ButtonTwoClicked, &m_Observer, this, m_Handlers[H_BUTTON_TWO],
                &SGS_MessageBox::OnButtonTwoImplementation);
    EVS_Connect(m_Observer.ButtonThreeClicked, &m_Observer, this, m_Handlers[H_BUTTON_THREE],
                &SGS_MessageBox::OnButtonThreeImplementation);
    EVS_Connect(m_Observer.MessageBoxChoiceToggled, &m_Observer, this, m_Handlers[H_CHOICE_TOGGLED],
                &SGS_MessageBox::OnChoiceToggledImplementation);
    EVS_Connect(MemberHidden, this, this, m_Handlers[H_BOX_HIDDEN],
                &SGS_MessageBox::OnBoxHiddenImplementation);

    OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"MessageBoxShown"));
    Menu_Show(1, 0, kFadeDuration);
}

SGS_MessageBox* SGS_MessageBox::MessageBox_FindOrCreate(SGS_Scene* scene, const MOS_StringTemp& name,
                                                        DAB_Node* parent)
{
    if (!scene) return nullptr;
    if (SGS_MessageBox* box = scene->FindMember<SGS_MessageBox>(name, parent)) return box;
    SGS_Member* made = scene->Scene_CreateMember(GetStaticClass()->Class_GetName(), name, parent);
    return RTTI_IsKindOf(made, GetStaticClass()) ? static_cast<SGS_MessageBox*>(made) : nullptr;
}

SGS_MessageBox* SGS_MessageBox::MessageBox_Create(SGS_Scene* scene, const MOS_StringTemp& name)
{
    return scene ? scene->CreateMember<SGS_MessageBox>(name, nullptr, 0) : nullptr;
}

void SGS_MessageBox::MessageBox_StartCentred(int32_t type)
{
    PIG_Point centre{0, 0};
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr)
    {
        const PIG_Rectangle& rect = canvas->Canvas_GetRect(1);
        centre = PIG_Point{int32_t((int64_t(rect.left) + rect.right) / 2),
                           int32_t((int64_t(rect.top) + rect.bottom) / 2)};
    }
    MessageBox_Start(centre, 0, type, nullptr);
}

void SGS_MessageBox::MessageBox_SetMessage(int32_t type, const Arguments* arguments)
{
    m_Observer.MessageBoxObserver_SetMessage(type, arguments);
}

void SGS_MessageBox::MessageBox_Press(SELECT_BUTTON button)
{
    if (!m_ClosesOnPress)
    {
        Selected.Event_Fire(button);
        return;
    }
    // The first press closes the box; presses while it fades change nothing.
    if (m_PressedButton >= 0) return;
    m_PressedButton = button;
    m_Handlers[H_PROGRESS_TICK].Handler_DisconnectAll();
    Menu_Hide(kFadeDuration, 0.0f);
}

void SGS_MessageBox::OnButtonOneImplementation(const EVS_RecordT<int32_t>&)
{
    MessageBox_Press(0);
}

void SGS_MessageBox::OnButtonTwoImplementation(const EVS_RecordT<int32_t>&)
{
    MessageBox_Press(1);
}

void SGS_MessageBox::OnButtonThreeImplementation(const EVS_RecordT<int32_t>&)
{
    MessageBox_Press(2);
}

void SGS_MessageBox::OnChoiceToggledImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    if (record.Arg<0>() != AUI_MessageBoxObserver::CHECKBOX_CONFIRM_BUY) return;
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (options) options->Options_SetConfirmItemPurchase(record.Arg<1>() ? 0 : 1);
}

void SGS_MessageBox::OnBoxHiddenImplementation(const EVS_RecordT<>&)
{
    const SELECT_BUTTON button = m_PressedButton;
    if (button < 0 || button > 2) return;
    // One answer per press.
    m_PressedButton = -1;
    Selected.Event_Fire(button);
}

// ---- preview ----

int32_t SGS_MessageBox::MessageBox_ShowPreview()
{
    SGA_Asset* asset = m_PreviewAsset.Get();
    SGA_File* file =
        RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    const PIG_Bitmap32* picture =
        file ? file->File_GetScaledPicture(0, PIG_Point{kPreviewSize, kPreviewSize}) : nullptr;
    if (!picture || int64_t(picture->Bitmap_GetWidth()) * picture->Bitmap_GetHeight() <= 0) return 0;
    // The asset's pictures go with its collection: the box shows its own copy.
    m_Preview = *picture;
    m_Observer.MessageBoxObserver_SetImage(&m_Preview);
    return 1;
}

void SGS_MessageBox::MessageBox_SetPreviewImage(const Text& name)
{
    if (name.StringMemory_IsEmpty()) return;
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(u"SGA_File"), MOS_StringTemp(name), 0, 0)
                                  : nullptr;
    m_PreviewAsset.Reference_Assign(RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? asset : nullptr);
    asset = m_PreviewAsset.Get();
    if (!asset) return;
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        MessageBox_ShowPreview();
        return;
    }
    m_Observer.MessageBoxObserver_SetLoadingAnimation(1);
    EVS_Connect(asset->AssetEvent, asset, this, m_Handlers[H_ASSET_EVENT],
                &SGS_MessageBox::OnAssetEventImplementation);
}

void SGS_MessageBox::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    m_Handlers[H_ASSET_EVENT].Handler_DisconnectAll();
    const int32_t value = record.Arg<0>();
    m_Observer.MessageBoxObserver_SetLoadingAnimation(0);
    if (value == SGA_Asset::ASSET_CANCELED || value == SGA_Asset::ASSET_CORRUPTED)
    {
        MessageBox_Warn("error loading preview image");
        return;
    }
    if (!MessageBox_ShowPreview()) MessageBox_Warn("no preview image");
}

// ---- progress ----

void SGS_MessageBox::MessageBox_ShowProgress(SGA_Asset* asset)
{
    if (!asset || asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded) return;
    m_Observer.MessageBoxObserver_ShowProgressWindow();
    m_TrackedAsset.Reference_Assign(asset);
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSecond2, scene, this, m_Handlers[H_PROGRESS_TICK],
                    &SGS_MessageBox::OnProgressTickImplementation);
}

int32_t SGS_MessageBox::MessageBox_IsTracking() const
{
    return m_Handlers[H_PROGRESS_TICK].Handler_GetEventCount() > 0 ? 1 : 0;
}

void SGS_MessageBox::OnProgressTickImplementation(const EVS_RecordT<>&)
{
    SGA_Asset* asset = m_TrackedAsset.Get();
    if (!asset || asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        m_Handlers[H_PROGRESS_TICK].Handler_DisconnectAll();
        return;
    }
    m_Observer.MessageBoxObserver_SetProgress(int32_t(uint8_t(asset->m_RemoteFile.progress & 0xFF)));
}
