/*
 * Runs a paged gallery window through its named nodes: callers push pages, slot contents, tabs and
 * filters in through the setters, and user actions come back out as events such as ItemSelected or
 * NextPage. AttachToGalleryWindow comes first, as it sets the window the lookups start from and
 * loads the placeholder for cleared slots. Found slots and widgets are kept only while the tree
 * stamp of USI_Node stands still. The outfit filter's state lives in the check marks of its menu
 * items, while a changed filter text is reported only through repeated calls of CheckFilterText.
 */
#include "ui/observers/aui_gallery_control_observer.h"

#include "base/mos_file_name.h"
#include "picture/pig_picture_tga.h"
#include "platform/os_windows.h"
#include "ui/observers/aui_node_lookup.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <iterator>

RTTI_DEFINE_CLASS(AUI_GalleryControlObserver, "AUI_GalleryControlObserver", RTTI_Node)

namespace
{
using GalleryText = AUI_GalleryControlObserver::Text;

// Indexed by the FILTER_ values, so the order has to follow theirs. FindWidget also uses the
// addresses of these strings as part of its key, which works because they stay the same for the
// whole run.
const char16_t* const kGalleryOutfitItems[AUI_GalleryControlObserver::FILTER_COUNT] = {
    u"FilterAll",   u"FilterEquipped", u"FilterHead", u"FilterGlasses",    u"FilterChest",
    u"FilterHands", u"FilterLegs",     u"FilterFeet", u"FilterAccessories"};

// Tabs are "TabButton0" to "TabButton3".
constexpr int32_t kGalleryTabCount = 4;

// Prefix "Icons-" with index 3 gives "Icons-3". It builds a string of its own, for names that are
// stored or looked up rarely; repeated slot searches use GallerySearchName instead.
GalleryText GalleryNumbered(const MOS_StringTemp& prefix, int32_t index)
{
    GalleryText text(prefix);
    text += MOS_StringTemp(GalleryText(index));
    return text;
}

// "<prefix><index>" as a view for searches: short names in a buffer of its own, longer ones (or a
// negative index) as a string.
class GallerySearchName
{
public:
    GallerySearchName(const MOS_StringTemp& prefix, int32_t index)
    {
        constexpr int32_t kDigits = 10; // of a positive int32_t at most
        // Ten units are held back for the digits, so a prefix of up to 22 units fits the buffer of
        // 32. A negative index goes the long way because the digit loop below handles no sign.
        if (index < 0 || prefix.m_Length > kUnits - kDigits)
        {
            m_Long = GalleryNumbered(prefix, index);
            // The view points into this same object, here to m_Long and otherwise to m_Units. It
            // is valid only as long as the object lives, and a copied object would still view the
            // source's text.
            m_View = m_Long;
            return;
        }
        std::copy(prefix.m_Text, prefix.m_Text + prefix.m_Length, m_Units);
        char16_t digits[kDigits];
        int32_t count = 0;
        // Digits come out lowest first and are then copied back in reverse: 305 yields 5, 0, 3 and
        // is written as "305". Testing at the end of the loop lets index 0 still produce one
        // digit.
        do
        {
            digits[count++] = char16_t(u'0' + index % 10);
            index /= 10;
        } while (index > 0);
        int32_t length = prefix.m_Length;
        while (count > 0) m_Units[length++] = digits[--count];
        m_View = MOS_StringTemp(m_Units, length);
    }
    operator const MOS_StringTemp&() const { return m_View; }

private:
    static constexpr int32_t kUnits = 32;
    char16_t m_Units[kUnits];
    MOS_StringTemp m_View;
    GalleryText m_Long;
};

void GallerySetSwitch(USI_Node_Switch* node, int32_t index)
{
    if (node) node->SetActiveChild(index);
}
} // namespace

// Each constructed observer is counted in its class; the destructor takes the count back, so the
// two have to stay paired.
AUI_GalleryControlObserver::AUI_GalleryControlObserver()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_GalleryControlObserver::~AUI_GalleryControlObserver()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Top of the handler's whole window tree, not the gallery window; null once the handler is gone.
USI_Node* AUI_GalleryControlObserver::Root()
{
    USI_Handler* h = handler.Get();
    return h ? h->rootWindow.Get() : nullptr;
}

void AUI_GalleryControlObserver::Warn(const char* method)
{
    GetStaticClass()->Class_Warn(method, MOS_StringTemp(u"unhandled case"));
}

// The limit is exclusive: with 12 slots "Item-11" gives 11 and "Item-12" gives -1. Callers treat
// -1 as a name to ignore, so no event goes out with a slot or tab that is out of range.
int32_t AUI_GalleryControlObserver::IndexOfName(const MOS_StringTemp& name, int32_t limit)
{
    const int32_t index = AUI_TrailingNumber(name);
    return index >= 0 && index < limit ? index : -1;
}

void AUI_GalleryControlObserver::AttachToGalleryWindow(USI_Handler* uiHandler)
{
    USI_Node_Window* window = AttachToWindow(uiHandler, u"GalleryWindow");
    m_GalleryWindow = window;
    // Without the window neither the placeholder is loaded nor a slot touched.
    if (!window) return;
    USI_Node* root = Root();

    // A placeholder that cannot be read stays empty; cleared slots then show no thumbnail.
    PIG_PictureTGA reader;
    MOS_FileName file("gui/default/common/empty.tga");
    if (!reader.Picture_Open(file, 0, 1, 4096u * 4096u, 0) ||
        !reader.Picture_CopyToBitmap(m_Placeholder, 0, 1, 1))
        m_Placeholder = PIG_Bitmap32();

    // The info buttons all start with the same name, "InfoButton-", and differ only by the
    // "Icons-" node they sit in. Adding the slot number lets ProcessNotificationEvent read the
    // slot from the name of the pressed button.
    for (int32_t i = 0; i < m_ItemsPerPage; ++i)
    {
        USI_Node* icons = root ? root->FindNodeByName(GalleryNumbered(u"Icons-", i)) : nullptr;
        if (USI_Node* info = icons ? icons->FindNodeByName(u"InfoButton-") : nullptr)
            info->SetName(GalleryNumbered(u"InfoButton-", i));
    }
    // Comes last because it needs m_GalleryWindow to recognise the gallery's own slots and
    // m_Placeholder already filled.
    ClearItemButtons(window, m_ItemsPerPage, GalleryText());
}

// A mouse press while no control is active closes the outfit menu. Presses on buttons are dealt
// with at the end of the ButtonReleased branch.
int32_t AUI_GalleryControlObserver::ProcessInputEvent(USI_InputEvent& event)
{
    if (event.type == USI_InputEvent::LEFT_DOWN || event.type == USI_InputEvent::RIGHT_DOWN ||
        event.type == USI_InputEvent::MIDDLE_DOWN)
        if (USI_Handler* h = handler.Get(); h && !h->activeControl.Get()) ShowOutfitFilterMenu(0);
    return 1;
}

// Sorts first by the event's name and then by the name of the node it came from; numbered families
// such as "Item-" are matched by prefix and carry their slot in the name. Only the two page
// buttons return 0, and they leave before the outfit menu would be closed.
int32_t AUI_GalleryControlObserver::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    const MOS_StringTemp name = event.name;
    const MOS_StringTemp source = event.source ? MOS_StringTemp(event.source->m_Name) : MOS_StringTemp();
    // Literals are compared with their known lengths, without counting their units on every event.
    const auto is = [&source]<size_t N>(const char16_t(&text)[N])
    { return source.StringTemp_IsEqual(MOS_StringTemp(text, int32_t(N - 1))); };
    // N counts the terminating zero as well, so N - 1 is the length: u"Item" has N = 5 and length
    // 4.
    const auto named = [&name]<size_t N>(const char16_t(&text)[N])
    { return name.StringTemp_IsEqual(MOS_StringTemp(text, int32_t(N - 1))); };

    if (named(u"ButtonReleased"))
    {
        if (is(u"NextButton"))
        {
            // Pages count from 0, so with 3 pages the event is fired on pages 0 and 1 but not on
            // 2. The page is not changed here; that takes a call of SetCurrentPage. The
            // subtraction is done in 64 bits so that no page count can overflow it.
            if (int64_t(m_CurrentPage) < int64_t(m_PageCount) - 1) NextPage.Event_Fire();
            return 0;
        }
        if (is(u"PrevButton"))
        {
            if (m_CurrentPage >= 1) PrevPage.Event_Fire();
            return 0;
        }
        if (AUI_BeginsWith(source, u"TabButton"))
        {
            if (const int32_t tab = IndexOfName(source, kGalleryTabCount); tab >= 0)
                TabChanged.Event_Fire(tab);
        }
        else if (AUI_BeginsWith(source, u"Item-"))
        {
            // The number is the slot on the visible page, not a position in the whole gallery.
            if (const int32_t item = IndexOfName(source, m_ItemsPerPage); item >= 0)
                ItemSelected.Event_Fire(item);
        }
        else if (AUI_BeginsWith(source, u"InfoButton-"))
        {
            if (const int32_t item = IndexOfName(source, m_ItemsPerPage); item >= 0)
                IconSelected.Event_Fire(item, GalleryText(u"Info"));
        }
        else if (is(u"HideButton"))
        {
            // Only the item window is hidden here and its info button disabled; hiding the gallery
            // window itself is not done in this branch.
            HideGallery.Event_Fire();
            USI_Node_Window* window = m_GalleryWindow.Get();
            if (auto* info = AUI_FindNode<USI_Node_Button>(window, u"DetailedInfoButton")) info->Disable();
            if (auto* content = AUI_FindNode<USI_Node_Window>(window, u"ItemWindow")) content->Hide();
        }
        else if (is(u"DetailedInfoButton"))
        {
            // The opener refuses everything but web addresses and documents of the program's folders.
            auto* button = USI_Node_Button::DynamicCast(event.source);
            // The button's caption is also the name of the document to open; SetDetailedInfo puts
            // it there.
            if (OS_Windows* os = OS_GetInstance(); os && button)
                os->OS_OpenDocument(MOS_FileName(button->Text));
        }
        else if (is(u"CreditsButton"))
            CreditsButtonClicked.Event_Fire();
        else if (is(u"ShopButton"))
            ShopButtonClicked.Event_Fire();
        else if (is(u"OutfitFilterOptionsButton"))
            OpenOrCloseOutfitMenu();
        else if (is(u"FilterAll"))
        {
            // FILTER_ALL goes on before the others go off, because SetOutfitFilterOption looks at
            // its mark to decide whether switching an option off deselects the options button. The
            // event follows once, when all marks are final.
            SetOutfitFilterOption(FILTER_ALL, 1);
            for (int32_t k = FILTER_EQUIPPED; k < FILTER_COUNT; ++k) SetOutfitFilterOption(k, 0);
            OutfitFilterChanged.Event_Fire();
            if (USI_Node_Button* button = FindOutfitButton()) button->Deselect();
            // Leaves before the menu is closed below, as the other filter items do, so several
            // filters can be set while it is open.
            return 1;
        }
        else if (is(u"FilterEquipped"))
        {
            // This one toggles by itself and leaves FILTER_ALL alone, so it can be combined with
            // "all" as well as with single outfit parts.
            SetOutfitFilterOption(FILTER_EQUIPPED, GetOutfitFilterOption(FILTER_EQUIPPED) ? 0 : 1);
            OutfitFilterChanged.Event_Fire();
            return 1;
        }
        else
        {
            for (int32_t k = FILTER_HEAD; k < FILTER_COUNT; ++k)
            {
                if (!source.StringTemp_IsEqual(kGalleryOutfitItems[k])) continue;
                if (GetOutfitFilterOption(k))
                {
                    SetOutfitFilterOption(k, 0);
                    // FILTER_ALL returns when the last outfit part goes off. With head and legs
                    // on, switching head off leaves legs, so "all" stays off; switching legs off
                    // too brings it back. FILTER_EQUIPPED is not counted, as the loop starts at
                    // FILTER_HEAD.
                    int32_t anyOn = 0;
                    for (int32_t j = FILTER_HEAD; j < FILTER_COUNT; ++j) anyOn |= GetOutfitFilterOption(j);
                    if (!anyOn) SetOutfitFilterOption(FILTER_ALL, 1);
                }
                else
                {
                    // The part is set first, which selects the options button. Taking FILTER_ALL
                    // off afterwards leaves the button selected, since its mark is already gone
                    // when it is checked.
                    SetOutfitFilterOption(k, 1);
                    SetOutfitFilterOption(FILTER_ALL, 0);
                }
                OutfitFilterChanged.Event_Fire();
                return 1;
            }
        }
        // A press on any other button closes the menu. The options button is left out because it
        // has just opened or closed the menu itself.
        if (!is(u"OutfitFilterOptionsButton")) ShowOutfitFilterMenu(0);
        return 1;
    }
    if (named(u"ButtonReleasedRight") || named(u"ButtonDoubleClicked"))
    {
        // "ItemNameButton" inside a slot ends in no number and reports nothing.
        if (!AUI_BeginsWith(source, u"Item")) return 1;
        const int32_t item = IndexOfName(source, m_ItemsPerPage);
        if (item < 0) return 1;
        if (named(u"ButtonReleasedRight"))
            ItemSelectedRight.Event_Fire(item);
        else
            ItemDoubleClicked.Event_Fire(item);
        return 1;
    }
    if (named(u"TextChanged"))
    {
        // No time is at hand here, so only a mark is left; the next CheckFilterText replaces it
        // with its own time. Further typing sets the mark again and so restarts the wait.
        if (is(u"InfoEdit")) m_FilterMarker = kFilterChanged;
        return 1;
    }
    // The gallery's or the item window's event of a window that was shown or hidden.
    const auto fireWindow = [&is](auto& gallery, auto& content)
    {
        if (is(u"GalleryWindow"))
            gallery.Event_Fire();
        else if (is(u"ItemWindow"))
            content.Event_Fire();
        return 1;
    };
    if (named(u"WindowShown")) return fireWindow(GalleryShown, ContentShown);
    if (named(u"WindowHidden")) return fireWindow(GalleryHidden, ContentHidden);
    return 1;
}

// ---- pages and slots ----

void AUI_GalleryControlObserver::SetCurrentPage(int32_t page)
{
    m_CurrentPage = page;
    UpdatePageText();
}

void AUI_GalleryControlObserver::SetPageCount(int32_t count)
{
    m_PageCount = count;
    UpdatePageText();
}

void AUI_GalleryControlObserver::UpdatePageText()
{
    auto* text = AUI_FindNode<USI_Node_Text>(m_GalleryWindow.Get(), u"ItemCountText");
    if (!text) return;
    GalleryText counter;
    // With fewer than two pages the counter stays empty, and that clears an earlier one from the
    // text node. Otherwise page 0 of 5 reads "1/5"; the sum is made in 64 bits so that adding one
    // cannot overflow.
    if (m_PageCount >= 2)
    {
        counter = GalleryText(int64_t(m_CurrentPage) + 1);
        counter += u"/";
        counter += MOS_StringTemp(GalleryText(m_PageCount));
    }
    text->Text = counter;
    text->CreateResources(1);
}

void AUI_GalleryControlObserver::EnableNextButton(int32_t enable)
{
    USI_Node_Window* window = m_GalleryWindow.Get();
    auto* next = AUI_FindNode<USI_Node_Button>(window, u"NextButton");
    if (!next) return;
    // The flash button follows the state of "NextButton" and may be absent from the layout, hence
    // the check inside the loop.
    auto* flash = AUI_FindNode<USI_Node_Button>(window, u"NextFlashButton");
    for (USI_Node_Button* button : {next, flash})
        if (button) enable ? button->Enable() : button->Disable();
}

void AUI_GalleryControlObserver::EnablePrevButton(int32_t enable)
{
    if (auto* prev = AUI_FindNode<USI_Node_Button>(m_GalleryWindow.Get(), u"PrevButton"))
        enable ? prev->Enable() : prev->Disable();
}

// Limits the index to the slots of a page. FindItemSlot has no such limit and searches for any
// number it is given.
USI_Node_Button* AUI_GalleryControlObserver::GetItemButton(int32_t index)
{
    if (index < 0 || index >= m_ItemsPerPage) return nullptr;
    return FindItemSlot(index);
}

// Looks a node up below another one through a small hash table. Names are compared by address and
// not by text, so pass only literals or other constant strings; a reused buffer with new content
// would match the old entry. The node is stored without its type and cast on return, so a search
// that found nothing is remembered too.
template <class T> T* AUI_GalleryControlObserver::FindWidget(USI_Node* from, const char16_t* name)
{
    if (!from) return nullptr;
    const uint64_t stamp = USI_Node::GetTreeStamp();
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(from)) * 0x9E3779B97F4A7C15ull ^
                         uint64_t(reinterpret_cast<uintptr_t>(name)) * 0xC2B2AE3D27D4EB4Full;
    // The upper half of the key is used because node addresses are aligned: their low bits are
    // zero and stay zero after multiplying by an odd number.
    const uint32_t first = uint32_t(key >> 32) % kWidgetEntries;
    // An entry of the present stamp is the answer: no name, child list or node has changed since
    // its search. Entries of older stamps are free.
    WidgetEntry* free = nullptr;
    for (uint32_t probe = 0; probe < kWidgetProbes; ++probe)
    {
        WidgetEntry& entry = m_Widgets[(first + probe) % kWidgetEntries];
        if (entry.stamp != stamp)
        {
            // The first free entry is only noted and the probing goes on, since a matching entry
            // may still lie behind it.
            if (!free) free = &entry;
        }
        else if (entry.from == from && entry.name == name)
            return T::DynamicCast(entry.found);
    }
    USI_Node* found = from->FindNodeByName(name);
    // Stored under the stamp after the search, which may compact the lists it walks (that changes
    // no answer); with no free entry the first one is replaced.
    *(free ? free : &m_Widgets[first]) = {from, name, found, USI_Node::GetTreeStamp()};
    return T::DynamicCast(found);
}

// Keeps the buttons of the first kCachedSlots slots in an array; slots beyond that are searched
// for on each call. The array counts for one window and one tree stamp, and a change of either
// empties it.
USI_Node_Button* AUI_GalleryControlObserver::FindItemSlot(int32_t index)
{
    USI_Node_Window* window = m_GalleryWindow.Get();
    if (index < 0 || index >= kCachedSlots)
        return AUI_FindNode<USI_Node_Button>(window, GallerySearchName(u"Item-", index));
    // No name, child list or node has changed since the stamp was taken: the search would find
    // the same node, and that node is alive.
    if (window != m_SlotsWindow || USI_Node::GetTreeStamp() != m_SlotsStamp)
    {
        std::fill(std::begin(m_Slots), std::end(m_Slots), SlotEntry());
        m_SlotsWindow = window;
        m_SlotsStamp = USI_Node::GetTreeStamp();
    }
    SlotEntry& slot = m_Slots[index];
    // The flag tells a slot that was searched for and is missing, with a null button, from one not
    // searched for yet.
    if (slot.known) return slot.button;
    USI_Node_Button* button = AUI_FindNode<USI_Node_Button>(window, GallerySearchName(u"Item-", index));
    // The search compacts the child lists it walks, which advances the stamp but changes no answer.
    if (USI_Node::GetTreeStamp() != m_SlotsStamp)
    {
        std::fill(std::begin(m_Slots), std::end(m_Slots), SlotEntry());
        m_SlotsStamp = USI_Node::GetTreeStamp();
    }
    // Written after the reset above, which would otherwise wipe the new entry.
    m_Slots[index] = {button, true};
    return button;
}

// An empty prefix stands for "Item-". Another window or prefix can be passed to clear similar
// buttons elsewhere; those are searched for by name and not through the slot array.
void AUI_GalleryControlObserver::ClearItemButtons(USI_Node* window, int32_t count, const Text& prefix)
{
    const GalleryText head = prefix.StringMemory_IsEmpty() ? GalleryText(u"Item-") : prefix;
    // The flash always addresses the gallery's "Item-<i>": the slot itself when it is that one.
    const bool gallerySlots =
        window == m_GalleryWindow.Get() && MOS_StringTemp(head).StringTemp_IsEqual(MOS_StringTemp(u"Item-"));
    for (int32_t i = 0; i < count; ++i)
    {
        auto* button = gallerySlots && i < m_ItemsPerPage
                           ? FindItemSlot(i)
                           : AUI_FindNode<USI_Node_Button>(window, GallerySearchName(head, i));
        if (!button) continue;
        GallerySetSwitch(FindWidget<USI_Node_Switch>(button, u"BackgroundSwitch"), 0);
        SetItemTexts(GalleryText(), GalleryText(), button, GalleryText());
        SetItemThumbnail(&m_Placeholder, button);
        SetParentSwitch(button, u"InfoButtonSwitch", 0);
        SetItemIconLowCenter(0, button, GalleryText());
        SetItemStock(0, button);
        SetParentSwitch(button, u"IconSwitchUpperLeft", 0);
        FlashItemButton(gallerySlots && i < m_ItemsPerPage ? button : GetItemButton(i), 0);
        // Has to stay last: SetItemTexts and SetItemThumbnail both enable the button, so an
        // earlier Disable would be undone and the empty slot could be pressed.
        button->Disable();
    }
}

// Only empties the slots. The entries of the page have to be put in afterwards through the SetItem
// methods.
void AUI_GalleryControlObserver::RefreshItems()
{
    ClearItemButtons(m_GalleryWindow.Get(), m_ItemsPerPage, GalleryText());
}

// These switches lie beside the slot's button under a common parent, not inside the button. Each
// slot therefore needs a parent of its own, or the search could end at a neighbour's switch.
void AUI_GalleryControlObserver::SetParentSwitch(USI_Node_Button* button, const char16_t* name, int32_t index)
{
    if (button) GallerySetSwitch(FindWidget<USI_Node_Switch>(button->m_Parent, name), index);
}

// ---- slot widgets ----

void AUI_GalleryControlObserver::SetItemTexts(const Text& toolTip, const Text& name, USI_Node_Button* button,
                                              const Text& nameToolTip)
{
    if (!button) return;
    // Giving a slot texts also makes it usable, even when they are empty; ClearItemButtons relies
    // on disabling it afterwards.
    button->Enable();
    button->ToolTipText = toolTip;
    if (auto* nameButton = FindWidget<USI_Node_Button>(button, u"ItemNameButton"))
    {
        nameButton->Text = name;
        // Without a tooltip of its own the name is shown there as well.
        nameButton->ToolTipText = nameToolTip.StringMemory_IsEmpty() ? name : nameToolTip;
        // A button hands only a caption that is not empty to its texts: a cleared slot's name is
        // taken off its texts here, or the last entry's name stays on the empty slot.
        if (name.StringMemory_IsEmpty())
        {
            USI_Node_Button::ReplaceTextsVisitor clear(name);
            nameButton->VisitSubtree(clear, 1);
        }
        nameButton->CreateResources(1);
    }
}

void AUI_GalleryControlObserver::SetItemThumbnail(const PIG_Bitmap32* bitmap, USI_Node_Button* button)
{
    if (!bitmap || !button) return;
    // Width times height is computed in 64 bits, as large sides could overflow 32. A zero on
    // either side leaves the slot unchanged.
    if (int64_t(bitmap->Bitmap_GetWidth()) * bitmap->Bitmap_GetHeight() == 0) return;
    button->Enable();
    if (auto* thumbnail = FindWidget<USI_Node_Bitmap>(button, u"Thumbnail"))
    {
        // The node refers to the bitmap and does not copy it, as with the drag label's picture, so
        // the caller has to keep it alive while the slot shows it. The placeholder is a member for
        // the same use.
        thumbnail->SetSourcePicture(bitmap);
        thumbnail->CreateResources(1);
    }
    SetItemBitmapState(2, button);
}

void AUI_GalleryControlObserver::SetItemBitmapState(int32_t index, USI_Node_Button* button)
{
    if (button) GallerySetSwitch(FindWidget<USI_Node_Switch>(button, u"BitmapSwitch"), index);
}

void AUI_GalleryControlObserver::SetItemBackground(int32_t on, USI_Node_Button* button)
{
    if (button) GallerySetSwitch(FindWidget<USI_Node_Switch>(button, u"BackgroundSwitch"), on ? 1 : 0);
}

void AUI_GalleryControlObserver::SetItemInfoButton(int32_t on, USI_Node_Button* button)
{
    SetParentSwitch(button, u"InfoButtonSwitch", on ? 1 : 0);
}

void AUI_GalleryControlObserver::SetItemIconUpperLeft(int32_t index, USI_Node_Button* button)
{
    SetParentSwitch(button, u"IconSwitchUpperLeft", index);
}

void AUI_GalleryControlObserver::SetItemIconLowCenter(int32_t index, USI_Node_Button* button,
                                                      const Text& text)
{
    if (!button) return;
    auto* icons = FindWidget<USI_Node_Switch>(button->m_Parent, u"IconSwitchLowCenter");
    if (!icons) return;
    icons->SetActiveChild(index);
    // The switch has been set by now; only the tooltip is left out. The range check is for
    // GetChild, and an empty text leaves the icon's last tooltip in place.
    if (text.StringMemory_IsEmpty() || index < 0 || index >= icons->GetNumOfChildren()) return;
    if (auto* icon = USI_Node_Button::DynamicCast(icons->GetChild(index)))
    {
        // The icon's caption serves as a template and is not changed, so "%1" is still there for
        // the next call: "Needs %1" with the text "5" gives the tooltip "Needs 5".
        GalleryText tip = icon->Text;
        tip.Replace(u"%1", text, INT32_MAX);
        icon->ToolTipText = tip;
    }
}

void AUI_GalleryControlObserver::SetItemStock(int32_t count, USI_Node_Button* button)
{
    if (!button) return;
    USI_Node* parent = button->m_Parent;
    if (auto* number = FindWidget<USI_Node_Button>(parent, u"StockWindowButton"))
    {
        number->Text = GalleryText(count);
        // The exact number goes into the tooltip from 100 on, the same point at which the badge
        // below changes to child 2; smaller counts get an empty one.
        number->ToolTipText = count > 99 ? GalleryText(count) : GalleryText();
        number->CreateResources(1);
    }
    if (auto* colour = FindWidget<USI_Node_Switch>(parent, u"StockColorSwitch"))
    {
        colour->SetActiveChild(0);
        colour->CreateResources(1);
    }
    if (auto* badge = FindWidget<USI_Node_Switch>(parent, u"StockSwitch"))
    {
        // 0 or less selects child 0, 1 to 99 child 1, and 100 or more child 2.
        badge->SetActiveChild(count >= 100 ? 2 : count >= 1 ? 1 : 0);
        badge->CreateResources(1);
    }
}

void AUI_GalleryControlObserver::SetItemFlash(int32_t index, int32_t on)
{
    FlashItemButton(GetItemButton(index), on);
}

void AUI_GalleryControlObserver::FlashItemButton(USI_Node_Button* button, int32_t on)
{
    auto* animator = FindWidget<USI_Node_StateAnimator>(button, u"FlashAnimator");
    if (!animator) return;
    // Passes through the opposite state first, so the second call is a real change even if the
    // animator already was in the wanted state. Switching on sets 0 and then 1, switching off 1
    // and then 0.
    animator->SetState(on ? 0 : 1);
    animator->SetState(on ? 1 : 0);
}

// ---- tabs ----

void AUI_GalleryControlObserver::SetTabNames(const Text& name0, const Text& name1, const Text& name2,
                                             const Text& name3)
{
    // The first empty name ends the row, and names behind it are ignored: "A", "", "C", "" gives
    // one tab. The first name is not tested, so there is at least one tab.
    const int32_t count = name1.StringMemory_IsEmpty()   ? 1
                          : name2.StringMemory_IsEmpty() ? 2
                          : name3.StringMemory_IsEmpty() ? 3
                                                         : 4;
    auto* tabs = AUI_FindNode<USI_Node_Switch>(m_GalleryWindow.Get(), u"TabSwitch");
    if (!tabs) return;
    // The switch holds one strip per number of tabs, with the strip for 3 tabs at child 2. It must
    // be set before GetTabStrip, which returns the active child.
    tabs->SetActiveChild(count - 1);
    USI_Node_Group* strip = GetTabStrip();
    const Text* names[4] = {&name0, &name1, &name2, &name3};
    for (int32_t k = 0; strip && k < count; ++k)
        if (auto* tab = AUI_FindNode<USI_Node_Button>(strip, GalleryNumbered(u"TabButton", k)))
        {
            tab->Text = *names[k];
            tab->ToolTipText = *names[k];
            tab->CreateResources(1);
        }
}

USI_Node_Group* AUI_GalleryControlObserver::GetTabStrip()
{
    auto* tabs = AUI_FindNode<USI_Node_Switch>(m_GalleryWindow.Get(), u"TabSwitch");
    if (!tabs || tabs->ActiveChild < 0 || tabs->ActiveChild >= tabs->GetNumOfChildren()) return nullptr;
    return USI_Node_Group::DynamicCast(tabs->GetChild(tabs->ActiveChild));
}

// Gives -1 when there is no switch or its active child is out of range, so callers need to check
// before using it as an index.
int32_t AUI_GalleryControlObserver::GetActiveTab()
{
    auto* active = AUI_FindNode<USI_Node_Switch>(GetTabStrip(), u"ActiveSwitch");
    if (!active || active->ActiveChild < 0 || active->ActiveChild >= active->GetNumOfChildren()) return -1;
    return active->ActiveChild;
}

void AUI_GalleryControlObserver::SetActiveTab(int32_t tab)
{
    USI_Node_Group* strip = GetTabStrip();
    if (!strip) return;
    GallerySetSwitch(AUI_FindNode<USI_Node_Switch>(strip, u"ActiveSwitch"), tab);
    for (int32_t k = 0; k < kGalleryTabCount; ++k)
    {
        auto* button = AUI_FindNode<USI_Node_Button>(strip, GalleryNumbered(u"TabButton", k));
        // A strip can have fewer buttons than kGalleryTabCount. Their numbers run without gaps, so
        // the first missing one ends the loop.
        if (!button) break;
        // The active tab's button is disabled so that it cannot be pressed again; the others are
        // enabled, which also frees the tab that was active before.
        k == tab ? button->Disable() : button->Enable();
    }
}

// ---- window parts ----

void AUI_GalleryControlObserver::SetTitle(const Text& title)
{
    if (auto* text = AUI_FindNode<USI_Node_Text>(m_GalleryWindow.Get(), u"TitleText"))
    {
        text->Text = title;
        text->CreateResources(1);
    }
}

void AUI_GalleryControlObserver::ShowContent(int32_t show)
{
    if (auto* content = AUI_FindNode<USI_Node_Window>(m_GalleryWindow.Get(), u"ItemWindow"))
        show ? content->Show(0) : content->Hide();
}

void AUI_GalleryControlObserver::ShowCredits(int32_t show)
{
    if (auto* credits = AUI_FindNode<USI_Node_Window>(m_GalleryWindow.Get(), u"CreditsWindow"))
        show ? credits->Show(0) : credits->Hide();
}

void AUI_GalleryControlObserver::SetCredits(int32_t first, int32_t second)
{
    auto* credits = AUI_FindNode<USI_Node_Window>(m_GalleryWindow.Get(), u"CreditsWindow");
    auto* button = AUI_FindNode<USI_Node_Button>(credits, u"CreditsTextButton");
    if (!button) return;
    // The second number is written in front: SetCredits(100, 30) shows "30/100".
    GalleryText numbers(second);
    numbers += u"/";
    numbers += MOS_StringTemp(GalleryText(first));
    button->Text = numbers;
    if (auto* templ = AUI_FindNode<USI_Node_ComplexText>(credits, u"CreditsTemplateText"))
    {
        // Works on a copy, so the template keeps its placeholders. "%0" takes the second number
        // and "%1" the first; the inserted digits contain no "%", so the second replacement cannot
        // hit the result of the first.
        GalleryText tip = templ->Text;
        tip.Replace(u"%0", GalleryText(second), INT32_MAX);
        tip.Replace(u"%1", GalleryText(first), INT32_MAX);
        button->ToolTipText = tip;
    }
    button->CreateResources(1);
}

void AUI_GalleryControlObserver::SetDetailedInfo(const Text& toolTip, const Text& text)
{
    if (auto* button = AUI_FindNode<USI_Node_Button>(m_GalleryWindow.Get(), u"DetailedInfoButton"))
    {
        button->ToolTipText = toolTip;
        button->Text = text;
        button->CreateResources(1);
    }
}

void AUI_GalleryControlObserver::SetFilterOptionsSwitch(int32_t index)
{
    GallerySetSwitch(AUI_FindNode<USI_Node_Switch>(m_GalleryWindow.Get(), u"FilterOptionsSwitch"), index);
}

// ---- filters ----

void AUI_GalleryControlObserver::ClearFilterText()
{
    if (auto* edit = AUI_FindNode<USI_Node_Edit>(m_GalleryWindow.Get(), u"InfoEdit"))
    {
        // The cursor goes to the start before the text is emptied, so it does not point behind the
        // end of the new text.
        edit->SetCursorPosition(0);
        edit->SetText(MOS_StringTemp(), 0);
        edit->CreateResources(1);
    }
}

// Holds a changed filter text back until typing has paused, so it must be called repeatedly with a
// rising time in seconds or whatever unit 0.2 is meant in. After a change the call at 10.0 stores
// 10.0, the one at 10.1 does nothing, and the one at 10.25 fires.
void AUI_GalleryControlObserver::CheckFilterText(float time)
{
    if (m_FilterMarker == kFilterChanged) m_FilterMarker = time;
    if (!(time - m_FilterMarker > 0.2f)) return;
    // Reset before the event, so that a change made by a listener can set the mark again without
    // it being overwritten here.
    m_FilterMarker = kFilterIdle;
    if (auto* edit = AUI_FindNode<USI_Node_Edit>(m_GalleryWindow.Get(), u"InfoEdit"))
        FilterTextChanged.Event_Fire(edit->Text);
}

USI_Node_MenuItem* AUI_GalleryControlObserver::FindOutfitItem(int32_t index)
{
    // One constant gives one address for the name, which FindWidget needs to find its entry again.
    // The index is not checked in this method; callers have to keep it within FILTER_COUNT.
    static constexpr const char16_t* kMenu = u"OutfitFilterOptionsMenu";
    auto* menu = FindWidget<USI_Node_Menu>(m_GalleryWindow.Get(), kMenu);
    return FindWidget<USI_Node_MenuItem>(menu, kGalleryOutfitItems[index]);
}

USI_Node_Button* AUI_GalleryControlObserver::FindOutfitButton()
{
    return AUI_FindNode<USI_Node_Button>(m_GalleryWindow.Get(), u"OutfitFilterOptionsButton");
}

void AUI_GalleryControlObserver::OpenOrCloseOutfitMenu()
{
    auto* window = AUI_FindNode<USI_Node_Window>(m_GalleryWindow.Get(), u"OutfitFilterOptionsMenuWindow");
    if (!window) return;
    // A window still on its way to being shown counts as open, so a quick second press closes it.
    const bool open =
        window->state == USI_Node_Window::STATE_SHOWN || window->state == USI_Node_Window::STATE_SHOWING;
    ShowOutfitFilterMenu(open ? 0 : 1);
}

void AUI_GalleryControlObserver::ShowOutfitFilterMenu(int32_t show)
{
    auto* menu = AUI_FindNode<USI_Node_Menu>(m_GalleryWindow.Get(), u"OutfitFilterOptionsMenu");
    if (!menu) return;
    if (show)
    {
        // Fired before the menu appears, so listeners can still enable or check its items.
        OutfitFilterShowing.Event_Fire();
        menu->ShowAt();
    }
    else
        menu->Hide();
}

// Takes the same steps as a press on "FilterAll": one OutfitFilterChanged after all marks are set,
// not one per option.
void AUI_GalleryControlObserver::ResetOutfitFilter()
{
    SetOutfitFilterOption(FILTER_ALL, 1);
    for (int32_t k = FILTER_EQUIPPED; k < FILTER_COUNT; ++k) SetOutfitFilterOption(k, 0);
    OutfitFilterChanged.Event_Fire();
    if (USI_Node_Button* button = FindOutfitButton()) button->Deselect();
}

void AUI_GalleryControlObserver::EnableOutfitFilterOption(int32_t index, int32_t enable)
{
    if (index < 0 || index >= FILTER_COUNT)
    {
        Warn("AUI_GalleryControlObserver::EnableOutfitFilterOption");
        return;
    }
    USI_Node_MenuItem* item = FindOutfitItem(index);
    if (!item) return;
    if (enable)
        item->Enable();
    else
    {
        item->Disable();
        // A disabled option must not go on filtering, so its mark is removed too. This goes
        // straight to the item: the options button and FILTER_ALL stay as they are, and no event
        // is fired.
        item->SetChecked(0);
    }
}

int32_t AUI_GalleryControlObserver::GetOutfitFilterOption(int32_t index)
{
    if (index < 0 || index >= FILTER_COUNT)
    {
        Warn("AUI_GalleryControlObserver::GetOutfitFilterOption");
        return 0;
    }
    USI_Node_MenuItem* item = FindOutfitItem(index);
    // An option whose menu item is missing from the layout reads as off.
    return item && item->IsChecked() ? 1 : 0;
}

void AUI_GalleryControlObserver::SetOutfitFilterOption(int32_t index, int32_t on)
{
    if (index < 0 || index >= FILTER_COUNT)
    {
        Warn("AUI_GalleryControlObserver::SetOutfitFilterOption");
        return;
    }
    if (USI_Node_MenuItem* item = FindOutfitItem(index)) item->SetChecked(on ? 1 : 0);
    USI_Node_Button* button = FindOutfitButton();
    if (!button) return;
    // The options button is selected while a filter narrows the gallery. Switching on any option
    // but FILTER_ALL selects it, and FILTER_ALL deselects it. Switching one off deselects it only
    // if FILTER_ALL is checked, read after the mark above was changed; otherwise another option
    // may still be active.
    if (on)
        index != FILTER_ALL ? button->Select() : button->Deselect();
    else if (GetOutfitFilterOption(FILTER_ALL))
        button->Deselect();
}
