// The drag label: the scene window that follows the pointer while something pulled out of a
// gallery or the main menu is dragged. It shows the pulled thing's picture (the file asset's
// thumbnail, a picture in memory or a picture file, else a fixed icon), its name and the drop
// icon, through its observer. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "scene/sgs_scene_window.h"
#include "ui/observers/aui_drag_label_observer.h"
#include "windows/sgs_menu.h"

class SGS_DragLabel : public SGS_Menu, public SGS_SceneDragLabel
{
    RTTI_DECLARE_CLASS(SGS_DragLabel)

public:
    // The thumbnail of a file asset.
    static constexpr int32_t kThumbnailSize = 48;
    // The most pixels a picture file may hold to be shown.
    static constexpr uint32_t kMaxFilePixels = 4096u * 4096u;

    SGS_DragLabel();
    ~SGS_DragLabel() override;

    int32_t Member_IsTouchable() const override { return 0; }
    int32_t Menu_GetLayer() override { return 17; }

    // Opens the window without a position and attaches the observer.
    void DragLabel_Start() override;
    // Shows what the item reports about itself; 1 when the item filled its pull record.
    int32_t DragLabel_Fill(SGS_DragItem* item) override;

    int32_t DragLabel_GetKind() const override { return m_Pull.m_PullType; }
    int32_t DragLabel_GetId() const override { return m_Pull.m_Id; }
    // The icon switch: 1 drop allowed, 2 not allowed.
    void DragLabel_SetDropIcon(int32_t allowed) override { m_Observer.SetIcon(allowed ? 1 : 2); }
    MOS_StringT<24, 1> DragLabel_GetText() const override { return m_Pull.m_Name; }
    SGS_ShopTemplate* DragLabel_GetTemplate() const override;
    const SGS_PullRecord& DragLabel_GetPullData() const { return m_Pull; }

    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

    int32_t DragLabel_IsStarted() const { return m_Started; }
    int32_t DragLabel_GetFillCount() const { return m_FillCount; }
    AUI_DragLabelObserver& DragLabel_GetObserver() { return m_Observer; }

private:
    // The file asset's 48 x 48 picture in "Image"; the method names the road it came by.
    void DragLabel_SetThumbnailImage(const char* method);
    // "BitmapSwitch" to the child; the shown picture stays.
    void SelectBitmap(int32_t child);
    // The picture copied and shown in "Image" (child 2).
    void ShowPicture(const PIG_Bitmap32& picture);
    void Warn(const char* method, const char16_t* text) const;

    EVS_HandlerTemplate<SGS_DragLabel> m_AssetHandler;
    AUI_DragLabelObserver m_Observer;
    SGS_PullRecord m_Pull;
    // The shop template's node, so that a deleted template is not handed out.
    RTTI_Reference<DAB_Node> m_TemplateNode;
    // What "Image" shows: the label's own copy for the window's life.
    PIG_Bitmap32 m_Shown;
    int32_t m_Started = 0;
    int32_t m_FillCount = 0;
};
