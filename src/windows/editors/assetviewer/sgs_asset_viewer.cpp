#include "windows/editors/assetviewer/sgs_asset_viewer.h"

#include <cstdio>

RTTI_DEFINE_CLASS(SGS_AssetViewer, "SGS_AssetViewer", SGS_Menu)

SGS_AssetViewer::SGS_AssetViewer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_AssetViewer::~SGS_AssetViewer()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_AssetViewer::AssetViewer_SetFileIndexText(int32_t index, int32_t count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", index, count);
    m_FileIndex = Text(text);
}

void SGS_AssetViewer::AssetViewer_SetLoadingTime(float seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3fs", double(seconds));
    m_LoadingTime = Text(text);
}

int32_t SGS_AssetViewer::AssetViewer_GetChoice(const Text& name) const
{
    const auto found = m_Choices.find(Key(name));
    return found == m_Choices.end() ? -1 : found->second;
}

void SGS_AssetViewer::AssetViewer_SetMaterials(const TextList& names)
{
    m_Materials.clear();
    m_Materials.push_back(Text(u"All"));
    m_Materials.insert(m_Materials.end(), names.begin(), names.end());
}

int32_t SGS_AssetViewer::AssetViewer_IsButtonEnabled(const Text& name) const
{
    const auto found = m_Disabled.find(Key(name));
    return found == m_Disabled.end() || !found->second ? 1 : 0;
}

void SGS_AssetViewer::AssetViewer_SetImageBitmap(const PIG_Bitmap<PIG_Color::BGRA_U8>& bitmap)
{
    m_Image = bitmap;
}
