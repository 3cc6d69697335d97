// Where the real program puts a control of its own layouts, for the steps that click it: the layout
// read from the run's pack by the program's layout reader and measured as the menus measure their
// controls. The program runs in another process, so the few groups that the main menu moves with
// the window's size are placed here as it places them.
#pragma once

#include "real_run.h"
#include "support/narrow.h"
#include "world/control_area.h"

#include "files/mos_pack_file.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node_bitmap.h"
#include "windows/sgs_menu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace
{
class RealLayout
{
public:
    // The layout ("gui/mainmenu.usi") from the pack, its root at the point of the screen.
    RealLayout(const std::string& pack, const char* layout, int rootX, int rootY)
    {
        auto* depot = new MOS_PackFile::Depot(OS_ToFileName(port::kernel::ProgramPath(pack)), 0x22);
        if (!depot->Depot_IsOpen() || !MOS_PackFile::GetInstance().PackFile_AddDepot(depot))
        {
            delete depot;
            return;
        }
        if (!USI_Device::GetInstance()) m_Device = std::make_unique<USI_Device>();
        USI_File file;
        m_Root.reset(file.Load(MOS_FileName(layout), 1, 0));
        if (m_Root) m_Root->m_Position = {float(rootX), float(rootY), 0.0f};
    }
    ~RealLayout()
    {
        m_Root.reset();
        USI_File::DeleteLoadedFiles();
        if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
        m_Device.reset();
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
    }
    RealLayout(const RealLayout&) = delete;
    RealLayout& operator=(const RealLayout&) = delete;

    // The main menu's groups that follow the client window's size: its tab bar hung from the top
    // edge, its bars from the bottom edge, its browser controls from the left edge and its
    // right-hand buttons from the right edge (the root stands at the window's centre); with a large
    // web panel open up to panelRight (from the window's left edge), the tab bar starts 16 px beside it.
    void PlaceMainMenu(const ScreenBox& client, int panelRight = 0)
    {
        const float width = float(client.width), height = float(client.height);
        Place(u"TabWindowPos", 0.0f, -std::ceil(height * 0.5f));
        if (const std::optional<ScreenBox> tab = panelRight > 0 ? Area(u"UserTabButton") : std::nullopt)
            if (USI_Node* bar = m_Root->FindNodeByName(MOS_StringTemp(u"TabWindow")))
                bar->m_Position.x = std::max(0.0f, float(client.left + panelRight + 16 - tab->left));
        Place(u"MainMenuPos", 0.0f, std::ceil(height * 0.5f));
        Place(u"BrowserControlsPos", std::floor(-width * 0.5f), 0.0f);
        for (const char16_t* name : {u"ToggleFullscreenPos", u"UserStatsPos", u"FrameRatePos"})
            Place(name, std::ceil(width * 0.5f), 0.0f);
    }

    bool Loaded() const { return m_Root != nullptr; }
    USI_Node* Root() const { return m_Root.get(); }
    // The named control's click area on the screen; none where the layout has no such control.
    std::optional<ScreenBox> Area(const char16_t* name) const
    {
        USI_Node* node = m_Root ? m_Root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
        PIG_Rectangle rect{};
        if (!node || !SGS_Menu::Menu_GetNodeScreenRect(ControlClickArea(node), rect)) return std::nullopt;
        return ScreenBox{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }
    // A nine-piece picture's box on the screen, as its size gives it around its position.
    std::optional<ScreenBox> Frame(const char16_t* name) const
    {
        auto* frame = m_Root ? USI_Node_ScalableBitmap::DynamicCast(m_Root->FindNodeByName(MOS_StringTemp(name)))
                             : nullptr;
        if (!frame) return std::nullopt;
        MAT_CoordinateSystem transform;
        frame->GetWorldTransform(transform);
        const MAT_Vector3 centre = transform.CoordinateSystem_Transform(MAT_Vector3{0.0f, 0.0f, 0.0f});
        return ScreenBox{int(std::lround(centre.x - frame->Size.x / 2)), int(std::lround(centre.y - frame->Size.y / 2)),
                         int(frame->Size.x), int(frame->Size.y)};
    }

private:
    void Place(const char16_t* group, float x, float y)
    {
        if (USI_Node* node = m_Root ? m_Root->FindNodeByName(MOS_StringTemp(group)) : nullptr)
            node->m_Position = {x, y, 0.0f};
    }

    std::unique_ptr<USI_Device> m_Device;
    std::unique_ptr<USI_Node> m_Root;
};

// The named control of the main menu, as the program lays it out in the client window; a failure
// where the layout has none.
[[maybe_unused]] ScreenBox RealMenuArea(const RealRun& run, const ScreenBox& client, const char16_t* name,
                                        int panelRight = 0)
{
    RealLayout menu(run.Run() + "/data.big", "gui/mainmenu.usi", client.left + client.width / 2,
                    client.top + client.height / 2);
    menu.PlaceMainMenu(client, panelRight);
    EXPECT_TRUE(menu.Loaded()) << "gui/mainmenu.usi does not load from the run's pack";
    const std::optional<ScreenBox> area = menu.Area(name);
    EXPECT_TRUE(area.has_value()) << "the main menu has no control " << Narrow(name);
    return area.value_or(ScreenBox{});
}

// The large web panel's close button on the screen, from where its page shows: its click area's
// place in the panel's layout beside the top right corner of the page's guide.
[[maybe_unused]] ScreenBox RealPanelCloseArea(const RealRun& run, const ScreenBox& page)
{
    const RealLayout panel(run.Run() + "/data.big", "gui/webbrowser.usi", 0, 0);
    const std::optional<ScreenBox> close = panel.Area(u"Close"), guide = panel.Frame(u"CanvasGuide");
    EXPECT_TRUE(close && guide) << "gui/webbrowser.usi from the run's pack has no close button or page guide";
    if (!close || !guide) return ScreenBox{};
    const int right = guide->left + guide->width;
    return ScreenBox{page.left + page.width + close->left - right, page.top + close->top - guide->top, close->width,
                     close->height};
}
} // namespace
