/*
 * Turns the window events of a paged gallery into page fills and loads one preview per entry
 * shown. Gallery_Start connects the scene's and the observer's events to the handlers here, and
 * most handlers end in Gallery_FillActivePage, which a subclass supplies. Such a fill is expected
 * to call Gallery_SetTotalItemCount, which fits the page number to the total and rebuilds the
 * loaders, and then to bind each loader with ItemHelper_Set. Tab changes and hide requests take
 * two steps: m_PendingAction records what was asked, and OnContentHiddenImplementation carries it
 * out once the old content is gone.
 */
#include "windows/mainmenu/sgs_gallery_base.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "chat/sgc_chat_services.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene.h"
#include "ui/usi_device.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/sgs_notification_link.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_GalleryBase, "SGS_GalleryBase", SGS_Menu)
RTTI_DEFINE_CLASS(SGS_GalleryBase::ItemHelper, "ItemHelper", RTTI_Node)

namespace
{
using GalleryText = SGS_GalleryBase::Text;

void GalleryLog(RTTI_Class* record, int32_t level, const char* method, const MOS_StringTemp& text)
{
    record->Class_LogIfEnabled(level, method, text);
}

GalleryText GalleryNumber(int64_t value)
{
    return GalleryText(std::to_string(value).c_str());
}
} // namespace

// ---- preview loader ----

SGS_GalleryBase::ItemHelper::ItemHelper()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_GalleryBase::ItemHelper::~ItemHelper()
{
    // The handler goes before the reference, so that no asset event can reach a loader that is
    // being torn down.
    m_AssetHandler.Handler_DisconnectAll();
    m_Asset.Reference_Set(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// A loader is unbound from its creation in Gallery_SetItemHelperCount until ItemHelper_Set, so
// both pointers are tested before the state is passed on.
void SGS_GalleryBase::ItemHelper::ItemHelper_SetState(int32_t state)
{
    if (m_Observer && m_Widget) m_Observer->SetItemBitmapState(state, m_Widget);
}

void SGS_GalleryBase::ItemHelper::ItemHelper_Set(SGS_GalleryBase* owner, int32_t entryId,
                                                 AUI_GalleryControlObserver* observer, const Text& previewName,
                                                 USI_Node_Button* widget, int32_t noPreviewState,
                                                 uint32_t requestFlags)
{
    // A refused call changes nothing: an earlier binding, its asset and its connection stay as
    // they were.
    if (!observer || !widget) return;
    m_Owner = owner;
    m_EntryId = entryId;
    m_Observer = observer;
    m_Widget = widget;
    m_NoPreviewState = noPreviewState;
    // An entry without a preview name gets the state its caller chose, not the 0 used for a failed
    // load. The asset of an earlier binding is dropped, or its late event would paint the wrong
    // picture on this widget.
    if (previewName.StringMemory_IsEmpty())
    {
        ItemHelper_SetState(noPreviewState);
        m_AssetHandler.Handler_DisconnectAll();
        m_Asset.Reference_Set(nullptr);
        return;
    }
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = assets ? assets->AssetController_RequestAssetByClassName(
                                    MOS_StringTemp(u"SGA_File"), MOS_StringTemp(previewName), requestFlags, 1)
                              : nullptr;
    if (RTTI_IsKindOf(asset, SGA_File::GetStaticClass()))
    {
        // When the request yields the asset already held, reference and handler are left alone.
        // Otherwise the handler is cut from the old asset before the reference moves to the new
        // one.
        if (m_Asset.Get() != asset)
        {
            m_AssetHandler.Handler_DisconnectAll();
            m_Asset.Reference_Assign(asset);
        }
    }
    else
    {
        m_AssetHandler.Handler_DisconnectAll();
        m_Asset.Reference_Set(nullptr);
    }
    // From here on only the held reference counts. It is empty when there is no asset controller,
    // or when the request gave nothing of the class SGA_File, and the widget then shows state 0.
    SGA_Asset* held = m_Asset.Get();
    if (!held)
    {
        ItemHelper_SetState(0);
        return;
    }
    EVS_Connect(held->AssetEvent, held, this, m_AssetHandler, &ItemHelper::OnAssetEventImplementation);
    // State 2 stands for a loaded asset and 1 for one still on its way. The picture itself is
    // handed over only in OnAssetEventImplementation.
    ItemHelper_SetState(held->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded ? 2 : 1);
}

// Settles the preview on the first event of the asset. The widget either receives a thumbnail or
// ends in state 0, which covers a canceled or corrupted asset, a file without picture sets and a
// picture with no width or height. Only the cases after a completed load write a log line.
void SGS_GalleryBase::ItemHelper::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // One event is enough, so the connection ends here, while m_Asset keeps the file alive for the
    // picture lookup below.
    m_AssetHandler.Handler_DisconnectAll();
    ItemHelper_SetState(2);
    const int32_t value = record.Arg<0>();
    if (value == SGA_Asset::ASSET_CANCELED || value == SGA_Asset::ASSET_CORRUPTED)
    {
        ItemHelper_SetState(0);
        return;
    }
    auto* file = RTTI_IsKindOf(m_Asset.Get(), SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(m_Asset.Get())
                                                                          : nullptr;
    SGA_File::Data* data = file ? file->File_GetData() : nullptr;
    if (data && data->Data_GetPictureSetCount() > 0)
    {
        const PIG_Bitmap32* picture = file->File_GetPicture(0, PIG_Point{kPreviewSize, kPreviewSize});
        if (picture && picture->Bitmap_GetWidth() > 0 && picture->Bitmap_GetHeight() > 0)
        {
            // The picture is passed as a pointer obtained from the file; the loader keeps its
            // reference to that file afterwards.
            if (m_Observer && m_Widget) m_Observer->SetItemThumbnail(picture, m_Widget);
            return;
        }
    }
    ItemHelper_SetState(0);
    GalleryText line(u"no preview image in file: ");
    if (SGA_Asset* asset = m_Asset.Get())
        line += asset->m_RequestedName.StringMemory_IsEmpty() ? MOS_StringTemp(asset->Node_GetName())
                                                              : MOS_StringTemp(asset->m_RequestedName);
    GalleryLog(GetStaticClass(), RTTI_Class::LOG_WARN, "SGS_GalleryBase::ItemHelper::OnAssetEventImplementation",
               MOS_StringTemp(line));
}

// ---- gallery ----

SGS_GalleryBase::SGS_GalleryBase()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_GalleryBase::~SGS_GalleryBase()
{
    // The loaders hold bare pointers to the owner, an observer and widgets, so they go first,
    // while the gallery is still whole.
    m_ItemHelpers.clear();
    for (EVS_HandlerTemplate<SGS_GalleryBase>& handler : m_GalleryHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_GalleryBase::ItemHelper* SGS_GalleryBase::Gallery_GetItemHelper(int32_t index) const
{
    return index >= 0 && index < int32_t(m_ItemHelpers.size()) ? m_ItemHelpers[size_t(index)].get() : nullptr;
}

// Reads the scene clock, the same one m_FlashEndTime is compared with; 0 without a scene.
float SGS_GalleryBase::Gallery_Now() const
{
    const SGS_Scene* scene = Member_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

int32_t SGS_GalleryBase::Member_IsDraggable() const
{
    // Over an entry, only its pull type decides, and the window's own answer is not asked for. The
    // cast is needed because DragItem_GetPullType is not const.
    if (Gallery_GetItemIndexAtPointer() >= 0)
        return const_cast<SGS_GalleryBase*>(this)->DragItem_GetPullType() != 0 ? 1 : 0;
    return SGS_Menu::Member_IsDraggable();
}

int32_t SGS_GalleryBase::Member_GetCursor(const MAT_Vector2& point)
{
    // An entry without a pull type falls through to the menu's cursor, unlike in
    // Member_IsDraggable, where it answers 0.
    if (Gallery_GetItemIndexAtPointer() >= 0 && DragItem_GetPullType() != 0) return kDragCursor;
    return SGS_Menu::Member_GetCursor(point);
}

int32_t SGS_GalleryBase::Menu_Hide(float duration, float delay)
{
    // When the base class refuses to hide, the root window and the pending action stay untouched.
    if (!SGS_Menu::Menu_Hide(duration, delay)) return 0;
    if (USI_Node_Window* root = Menu_GetHandler().rootWindow.Get()) root->Hide();
    m_PendingAction = PENDING_IDLE;
    return 1;
}

int32_t SGS_GalleryBase::Menu_GetDensityScale(float& scale)
{
    scale = USI_Device::ScaleByScreenDpi(1.0f);
    return 1;
}

int32_t SGS_GalleryBase::DragItem_AcceptsLabel(RTTI_Node*)
{
    return Gallery_GetItemIndexAtPointer() >= 0 && DragItem_GetPullType() != 0 ? 1 : 0;
}

// Places the window and wires its events. The scene's events are connected only when there is a
// scene, the observer's in either case. FilterTextChanged is left out, so a gallery with a text
// filter must also call Gallery_ConnectFilterText.
void SGS_GalleryBase::Gallery_Start(const PIG_Point& position)
{
    Menu_Start(position, 1, 0, 0);
    if (SGS_Scene* scene = Member_GetScene())
    {
        EVS_Connect(scene->UserInputFocusLost, scene, this, m_GalleryHandlers[H_USER_INPUT_FOCUS_LOST],
                    &SGS_GalleryBase::OnUserInputFocusLostImplementation);
        EVS_Connect(scene->MemberTouchedOrDropped, scene, this, m_GalleryHandlers[H_MEMBER_TOUCHED_OR_DROPPED],
                    &SGS_GalleryBase::OnMemberTouchedOrDroppedImplementation);
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_GalleryHandlers[H_SCENE_CALLS_PER_SIMULATION],
                    &SGS_GalleryBase::OnSceneCallsPerSimulationImplementation);
    }
    AUI_GalleryControlObserver* o = &m_Observer;
    EVS_Connect(o->ItemSelected, o, this, m_GalleryHandlers[H_ITEM_SELECTED],
                &SGS_GalleryBase::OnItemSelectedImplementation);
    EVS_Connect(o->ItemSelectedRight, o, this, m_GalleryHandlers[H_ITEM_SELECTED_RIGHT],
                &SGS_GalleryBase::OnItemSelectedRightImplementation);
    EVS_Connect(o->IconSelected, o, this, m_GalleryHandlers[H_ICON_SELECTED],
                &SGS_GalleryBase::OnIconSelectedImplementation);
    EVS_Connect(o->NextPage, o, this, m_GalleryHandlers[H_NEXT_PAGE], &SGS_GalleryBase::OnNextPageImplementation);
    EVS_Connect(o->PrevPage, o, this, m_GalleryHandlers[H_PREV_PAGE], &SGS_GalleryBase::OnPrevPageImplementation);
    EVS_Connect(o->CreditsButtonClicked, o, this, m_GalleryHandlers[H_CREDITS_BUTTON_CLICKED],
                &SGS_GalleryBase::OnCreditsButtonClickedImplementation);
    EVS_Connect(o->ControlClosed, o, this, m_GalleryHandlers[H_CONTROL_CLOSED],
                &SGS_GalleryBase::OnControlClosedImplementation);
    EVS_Connect(o->HideGallery, o, this, m_GalleryHandlers[H_HIDE_GALLERY],
                &SGS_GalleryBase::OnHideGalleryImplementation);
    EVS_Connect(o->GalleryShown, o, this, m_GalleryHandlers[H_GALLERY_SHOWN],
                &SGS_GalleryBase::OnGalleryShownImplementation);
    EVS_Connect(o->GalleryHidden, o, this, m_GalleryHandlers[H_GALLERY_HIDDEN],
                &SGS_GalleryBase::OnGalleryHiddenImplementation);
    EVS_Connect(o->ContentShown, o, this, m_GalleryHandlers[H_CONTENT_SHOWN],
                &SGS_GalleryBase::OnContentShownImplementation);
    EVS_Connect(o->ContentHidden, o, this, m_GalleryHandlers[H_CONTENT_HIDDEN],
                &SGS_GalleryBase::OnContentHiddenImplementation);
    EVS_Connect(o->TabChanged, o, this, m_GalleryHandlers[H_TAB_CHANGED],
                &SGS_GalleryBase::OnTabChangedImplementation);
    // Attached last, so that events raised from the window find their handlers connected.
    m_Observer.AttachToGalleryWindow(&Menu_GetHandler());
}

void SGS_GalleryBase::Gallery_ShowTab(int32_t tab)
{
    m_Observer.SetActiveTab(tab);
    // Must be set before the content is hidden, since OnContentHiddenImplementation reads it to
    // know that the page is to be refilled for a new tab.
    m_PendingAction = PENDING_TAB;
    m_Observer.HideContent();
}

// Fits pages, loaders and buttons to the total. With 25 entries, 12 per page and current page 5,
// there are 3 pages, the page becomes 2, the first entry is 24 and one loader is made; "next" is
// disabled and "previous" enabled. A negative total counts as 0. All earlier loaders are
// discarded, so the caller must bind the new ones afterwards.
int32_t SGS_GalleryBase::Gallery_SetTotalItemCount(int32_t total)
{
    const int32_t perPage = m_Observer.GetItemsPerPage();
    const int32_t n = total < 0 ? 0 : total;
    int32_t pages = 0;
    if (perPage > 0) pages = n / perPage + (n % perPage != 0 ? 1 : 0);
    int32_t page = m_Observer.GetCurrentPage();
    // A list that has shrunk moves the reader to its last page. With no pages the number is left
    // alone, and the clamping below still gives 0 as the first entry.
    if (pages > 0 && page >= pages)
    {
        page = pages - 1;
        m_Observer.SetCurrentPage(page);
    }
    // The product is formed in 64 bits, as two large 32-bit values could overflow; after clamping
    // to 0..n it fits the 32-bit result.
    int64_t first = int64_t(perPage) * int64_t(page);
    if (first < 0) first = 0;
    if (first > n) first = n;
    const int64_t left = int64_t(n) - first;
    Gallery_SetItemHelperCount(int32_t(left < perPage ? left : perPage));
    m_Observer.ClearItemButtons(m_Observer.GetGalleryWindow(), perPage, Text());
    m_Observer.SetPageCount(pages);
    m_Observer.EnableNextButton(pages > 1 && page != pages - 1 ? 1 : 0);
    m_Observer.EnablePrevButton(pages > 1 && page != 0 ? 1 : 0);
    return int32_t(first);
}

void SGS_GalleryBase::Gallery_SetItemHelperCount(int32_t count)
{
    // A negative count is a caller's fault; it leaves no loaders.
    m_ItemHelpers.clear();
    for (int32_t i = 0; i < count; ++i) m_ItemHelpers.push_back(std::make_unique<ItemHelper>());
}

int32_t SGS_GalleryBase::Gallery_GetItemIndexAtPointer() const
{
    if (m_ItemHelpers.empty()) return -1;
    auto* self = const_cast<SGS_GalleryBase*>(this);
    USI_Node_Button* button = USI_Node_Button::DynamicCast(self->Menu_GetHandler().activeControl.Get());
    // Without this test a null button would match the first loader that has no widget yet.
    if (!button) return -1;
    for (size_t i = 0; i < m_ItemHelpers.size(); ++i)
        if (m_ItemHelpers[i]->ItemHelper_GetWidget() == button) return int32_t(i);
    return -1;
}

void SGS_GalleryBase::Gallery_ConnectFilterText(AUI_GalleryControlObserver* observer, int32_t shotCount)
{
    if (!observer) return;
    EVS_Connect(observer->FilterTextChanged, observer, this, m_GalleryHandlers[H_FILTER_TEXT_CHANGED],
                &SGS_GalleryBase::OnFilterTextChangedImplementation, shotCount);
}

void SGS_GalleryBase::Gallery_OpenCreditsPage()
{
    if (!SGS_NotificationLink_OpenCreditsPage())
        GalleryLog(GetStaticClass(), RTTI_Class::LOG_WARN, "SGS_GalleryBase::Gallery_OpenCreditsPage",
                   MOS_StringTemp(u"login proof withheld"));
}

bool SGS_GalleryBase::Gallery_CheckIndex(int32_t index, const char* method) const
{
    // With an empty page n - 1 is -1, so every index is refused; with 12 loaders, 0 to 11 pass and
    // 12 is logged.
    const int32_t n = int32_t(m_ItemHelpers.size());
    if (index >= 0 && index <= n - 1) return true;
    GalleryText line(u"Item index out of range: ");
    line += MOS_StringTemp(GalleryNumber(index));
    line += u" of ";
    line += MOS_StringTemp(GalleryNumber(n));
    GalleryLog(GetStaticClass(), RTTI_Class::LOG_WARN, method, MOS_StringTemp(line));
    return false;
}

int32_t SGS_GalleryBase::Gallery_CheckDrop(SGS_SceneDragLabel*, SGS_Member* member, int32_t)
{
    // This base version does not return 1, so a drop is allowed only where a subclass overrides
    // it.
    return !member || member == this ? 2 : 0;
}

// ---- handlers ----

void SGS_GalleryBase::OnMemberTouchedOrDroppedImplementation(
    const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record)
{
    SGS_SceneDragLabel* label = record.Arg<0>();
    if (!label) return;
    // Only the answer 1 turns the drop icon on; 0 and 2 look the same to the label.
    label->DragLabel_SetDropIcon(Gallery_CheckDrop(label, record.Arg<1>(), record.Arg<2>()) == 1 ? 1 : 0);
}

void SGS_GalleryBase::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    if (Menu_IsHidden()) return;
    SGS_Scene* scene = Member_GetScene();
    // The work below runs about three times a second instead of on each simulation step, so a
    // flash may end up to roughly kPeriod late.
    if (!scene || !scene->Scene_HasPeriodElapsed(kPeriod, 0.0f)) return;
    const float now = scene->Scene_GetTime();
    // An entry id above 0 marks a running flash. All three fields are reset together, so the
    // widget is switched off just once.
    if (m_FlashEntryId > 0 && now > m_FlashEndTime)
    {
        m_Observer.SetItemFlash(m_FlashWidgetIndex, 0);
        m_FlashWidgetIndex = 0;
        m_FlashEntryId = 0;
        m_FlashEndTime = 0.0f;
    }
    m_Observer.CheckFilterText(now);
}

void SGS_GalleryBase::OnItemSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t index = record.Arg<0>();
    if (Gallery_CheckIndex(index, "SGS_GalleryBase::OnItemSelectedImplementation"))
        Gallery_HandleItemSelection(index);
}

void SGS_GalleryBase::OnItemSelectedRightImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t index = record.Arg<0>();
    if (Gallery_CheckIndex(index, "SGS_GalleryBase::OnItemSelectedRightImplementation"))
        Gallery_HandleItemSelectionRight(index);
}

void SGS_GalleryBase::OnIconSelectedImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    const int32_t index = record.Arg<0>();
    if (Gallery_CheckIndex(index, "SGS_GalleryBase::OnIconSelectedImplementation"))
        Gallery_HandleIconSelection(index, record.Arg<1>());
}

// Moves one page forward or back; callers pass 1 or -1. The new page number is set before the
// fill, because Gallery_SetTotalItemCount derives the first entry from it.
void SGS_GalleryBase::Gallery_TurnPage(int32_t step)
{
    m_PendingAction = step > 0 ? PENDING_NEXT : PENDING_PREV;
    const int32_t page = m_Observer.GetCurrentPage();
    const int32_t pages = m_Observer.GetPageCount();
    // Stops at both ends: on page 2 of 3 a forward step gives 3 >= 3, and on page 0 a backward
    // step gives -1 < 0. The 64-bit sum cannot overflow.
    if (step > 0 ? int64_t(page) + 1 >= pages : int64_t(page) - 1 < 0) return;
    m_Observer.SetCurrentPage(page + step);
    m_Observer.RefreshItems();
    Gallery_FillActivePage();
    m_Observer.ShowOutfitFilterMenu(0);
    m_PendingAction = PENDING_NONE;
}

void SGS_GalleryBase::OnNextPageImplementation(const EVS_RecordT<>&)
{
    Gallery_TurnPage(1);
}

void SGS_GalleryBase::OnPrevPageImplementation(const EVS_RecordT<>&)
{
    Gallery_TurnPage(-1);
}

void SGS_GalleryBase::OnCreditsButtonClickedImplementation(const EVS_RecordT<>&)
{
    Gallery_OpenCreditsPage();
}

void SGS_GalleryBase::OnControlClosedImplementation(const EVS_RecordT<>&)
{
    Menu_Hide(kHideDuration, 0.0f);
}

void SGS_GalleryBase::OnFilterTextChangedImplementation(const EVS_RecordT<Text>& record)
{
    // Stored before the fill, so that a subclass can read the new text through
    // Gallery_GetFilterText. The page number is not reset here; if fewer entries match,
    // Gallery_SetTotalItemCount pulls it back into range.
    m_FilterText = record.Arg<0>();
    m_Observer.RefreshItems();
    Gallery_FillActivePage();
}

void SGS_GalleryBase::OnHideGalleryImplementation(const EVS_RecordT<>&)
{
    // Only notes the request. The window is hidden in OnContentHiddenImplementation, whereas
    // OnControlClosedImplementation hides it at once.
    m_PendingAction = PENDING_HIDE;
}

void SGS_GalleryBase::OnGalleryShownImplementation(const EVS_RecordT<>&)
{
    Gallery_FillActivePage();
}

void SGS_GalleryBase::OnGalleryHiddenImplementation(const EVS_RecordT<>&)
{
    m_PendingAction = PENDING_IDLE;
}

void SGS_GalleryBase::OnContentShownImplementation(const EVS_RecordT<>&)
{
    m_PendingAction = PENDING_NONE;
}

// Second half of a tab change or a hide request; with another pending action nothing happens. A
// new tab starts on page 0 with an empty filter, and both must be reset before the fill, or it
// would use the old tab's page and text. PENDING_TAB stays set until the content is shown again.
void SGS_GalleryBase::OnContentHiddenImplementation(const EVS_RecordT<>&)
{
    if (m_PendingAction == PENDING_TAB)
    {
        m_Observer.SetCurrentPage(0);
        m_Observer.RefreshItems();
        m_FilterText = Text();
        m_Observer.ClearFilterText();
        Gallery_FillActivePage();
    }
    else if (m_PendingAction == PENDING_HIDE)
        Menu_Hide(kHideDuration, 0.0f);
}

void SGS_GalleryBase::OnTabChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    // Recorded first, for the same reason as in Gallery_ShowTab: the refill hangs on the
    // notification that the content is hidden.
    m_PendingAction = PENDING_TAB;
    m_Observer.HideContent();
    m_Observer.SetActiveTab(record.Arg<0>());
}
