/*
 * Shows the text and picture of whatever is being dragged. DragLabel_Fill takes the pull record
 * from the drag item and shows a picture at once, or waits for the asset's event when it is still
 * on its way. Both paths end in ShowPicture or SelectBitmap, which drive the observer's image. The
 * observer points at m_Shown, so that bitmap must be detached before it changes or dies.
 */
#include "windows/notifications/sgs_drag_label.h"

#include "asset/sga_file.h"
#include "picture/pig_picture.h"
#include "scene/avatar/sgs_visual_data.h"

RTTI_DEFINE_CLASS(SGS_DragLabel, "SGS_DragLabel", SGS_Menu)

SGS_DragLabel::SGS_DragLabel()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_DragLabel::~SGS_DragLabel()
{
    m_AssetHandler.Handler_DisconnectAll();
    // "Image" points at the shown picture: it lets go first.
    m_Observer.SetImageBitmap(nullptr, 0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_DragLabel::Warn(const char* method, const char16_t* text) const
{
    GetClass()->Class_Warn(method, MOS_StringTemp(text));
}

void SGS_DragLabel::DragLabel_Start()
{
    Menu_Start(PIG_Point{0, 0}, 0, 0, 0);
    m_Observer.AttachToLabelWindow(&Menu_GetHandler());
    m_Started = 1;
}

// Null when the reference is empty or its node is not a shop template.
SGS_ShopTemplate* SGS_DragLabel::DragLabel_GetTemplate() const
{
    DAB_Node* node = m_TemplateNode.Get();
    return node ? dynamic_cast<SGS_ShopTemplate*>(node) : nullptr;
}

// Child 2 is the picture itself and needs a bitmap, so it is left to ShowPicture; a request for it
// here changes nothing.
void SGS_DragLabel::SelectBitmap(int32_t child)
{
    if (child == 2) return;
    m_Observer.SetImageBitmap(nullptr, child);
}

// Detaches the observer before m_Shown is overwritten. The copy lets callers pass a bitmap that
// ends with their scope, as the file branch of DragLabel_Fill does.
void SGS_DragLabel::ShowPicture(const PIG_Bitmap32& picture)
{
    m_Observer.SetImageBitmap(nullptr, 0);
    m_Shown = picture;
    m_Observer.SetImageBitmap(&m_Shown, 2);
}

// Returns 0 without an item or pull data, otherwise 1, even when no image could be shown.
int32_t SGS_DragLabel::DragLabel_Fill(SGS_DragItem* item)
{
    if (!item) return 0;
    ++m_FillCount;
    m_Pull.PullRecord_Reset();
    m_TemplateNode.Reference_Assign(nullptr);
    const int32_t pullType = item->DragItem_GetPullType();
    SGS_PullRecord record;
    if (!item->DragItem_GetPullData(record)) return 0;
    m_AssetHandler.Handler_DisconnectAll();
    m_Pull = record;
    // Set after the copy, which would overwrite it.
    m_Pull.m_PullType = pullType;
    // The raw template pointer is traded for a reference to its node and then cleared;
    // DragLabel_GetTemplate reads it back from there.
    m_TemplateNode.Reference_Assign(m_Pull.m_ShopTemplate ? m_Pull.m_ShopTemplate->ShopTemplate_GetNode() : nullptr);
    m_Pull.m_ShopTemplate = nullptr;
    SelectBitmap(1);
    m_Observer.SetText(m_Pull.m_Name);
    m_Observer.SetIcon(0);

    // An asset takes precedence; picture, file and icon index are tried in that order only without
    // one.
    if (SGA_Asset* asset = m_Pull.m_Asset.Get())
    {
        switch (asset->m_State.m_Value)
        {
        case SGA_Asset::ASSET_STATE::created:
        case SGA_Asset::ASSET_STATE::wait_for_preloaded_assets:
        case SGA_Asset::ASSET_STATE::wait_for_cache:
        case SGA_Asset::ASSET_STATE::requested:
        case SGA_Asset::ASSET_STATE::transferring:
            // Not loaded yet: child 1 stays up until the event arrives.
            EVS_Connect(asset->AssetEvent, asset, this, m_AssetHandler, &SGS_DragLabel::OnAssetEventImplementation);
            break;
        case SGA_Asset::ASSET_STATE::loaded:
            DragLabel_SetThumbnailImage("SGS_DragLabel::DragLabel_Fill");
            break;
        default:
            SelectBitmap(m_Pull.m_IconIndex);
            break;
        }
        return 1;
    }
    if (m_Pull.m_Picture)
    {
        ShowPicture(*m_Pull.m_Picture);
        // The source keeps its picture; the label holds its own copy.
        m_Pull.m_Picture = nullptr;
    }
    else if (!m_Pull.m_PictureFile.FileName_GetFullName().StringMemory_IsEmpty())
    {
        PIG_Bitmap32 loaded;
        if (PIG_Bitmap32::Bitmap_LoadFromFile(m_Pull.m_PictureFile, loaded, 0, kMaxFilePixels, 0))
            ShowPicture(loaded);
        else
            SelectBitmap(0);
    }
    else if (m_Pull.m_IconIndex != 0)
        SelectBitmap(m_Pull.m_IconIndex);
    else
        Warn("SGS_DragLabel::DragLabel_Fill", u"no image data");
    return 1;
}

// The method argument names the caller in the wrong-type warning only.
void SGS_DragLabel::DragLabel_SetThumbnailImage(const char* method)
{
    SGA_Asset* asset = m_Pull.m_Asset.Get();
    if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass()))
    {
        Warn(method, u"Asset is no SGA_File");
        SelectBitmap(0);
        return;
    }
    PIG_Bitmap32* picture =
        static_cast<SGA_File*>(asset)->File_GetPicture(0, PIG_Point{kThumbnailSize, kThumbnailSize});
    if (!picture)
    {
        Warn("SGS_DragLabel::DragLabel_SetThumbnailImage", u"no image given");
        SelectBitmap(0);
        return;
    }
    ShowPicture(*picture);
}

void SGS_DragLabel::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // One event settles the wait, so the connection is dropped whatever it reports.
    m_AssetHandler.Handler_DisconnectAll();
    switch (record.Arg<0>())
    {
    case SGA_Asset::ASSET_CANCELED:
    case SGA_Asset::ASSET_CORRUPTED:
        SelectBitmap(0);
        break;
    case SGA_Asset::ASSET_LOADED:
        DragLabel_SetThumbnailImage("SGS_DragLabel::OnAssetEventImplementation");
        break;
    }
}
