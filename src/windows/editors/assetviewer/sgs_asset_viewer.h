// The asset viewer panel of the viewer mode: for now its events and the state the applet sets on
// it, kept as values (choices, texts, lists, the picture switch and the enabled buttons).
// Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "windows/sgs_menu.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace EVS_Tag
{
struct NextButtonPressed;
struct PrevButtonPressed;
struct SnapshotButtonPressed;
struct OnTopToggled;
struct GridToggled;
struct AxesToggled;
struct SidesToggled;
struct SolidToggled;
struct SelfIlluToggled;
struct MipMapSelected;
struct AutoSnapToggled;
struct ForceDoubleSidedToggled;
struct WindowClosed;
struct CopyMats;
struct FileOrDirectoryDropped;
struct ModelSelected;
struct StepSizeSet;
struct ButtonClicked;
struct SlotSelected;
struct MaterialSelected;
} // namespace EVS_Tag

class SGS_AssetViewer : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_AssetViewer)

public:
    enum MODEL_TYPE : int32_t
    {
        MODEL_NONE = 0,
        MODEL_MALE = 1,
        MODEL_FEMALE = 2,
    };
    using TextList = std::vector<Text>;

    SGS_AssetViewer();
    ~SGS_AssetViewer() override;

    void AssetViewer_Setup() { m_SetUp = 1; }
    int32_t AssetViewer_IsSetUp() const { return m_SetUp; }

    void AssetViewer_SetFileNameText(const Text& text) { m_FileName = text; }
    const Text& AssetViewer_GetFileNameText() const { return m_FileName; }
    // Shows "index/count".
    void AssetViewer_SetFileIndexText(int32_t index, int32_t count);
    const Text& AssetViewer_GetFileIndexText() const { return m_FileIndex; }
    // Shows "%.3fs".
    void AssetViewer_SetLoadingTime(float seconds);
    const Text& AssetViewer_GetLoadingTimeText() const { return m_LoadingTime; }

    // Choices by name: "OnTop", "Grid", "Axes", "Model", "StepSize", "SolidChoice",
    // "SelfIlluChoice", "SidesChoice", "MipMap"; a choice never set reads -1.
    void AssetViewer_SetChoice(const Text& name, int32_t value) { m_Choices[Key(name)] = value; }
    int32_t AssetViewer_GetChoice(const Text& name) const;

    void AssetViewer_SetSlots(const TextList& texts) { m_Slots = texts; }
    const TextList& AssetViewer_GetSlots() const { return m_Slots; }
    void AssetViewer_SelectSlot(int32_t entry) { m_SlotEntry = entry; }
    int32_t AssetViewer_GetSelectedSlot() const { return m_SlotEntry; }
    // Entry 0 of the material list is "All"; the names follow.
    void AssetViewer_SetMaterials(const TextList& names);
    const TextList& AssetViewer_GetMaterials() const { return m_Materials; }
    void AssetViewer_SelectMaterial(int32_t entry) { m_MaterialEntry = entry; }
    int32_t AssetViewer_GetSelectedMaterial() const { return m_MaterialEntry; }

    void AssetViewer_EnableButton(const Text& name, int32_t enable) { m_Disabled[Key(name)] = enable ? 0 : 1; }
    int32_t AssetViewer_IsButtonEnabled(const Text& name) const;
    // "BitmapSwitch": 0 the picture, 1 loading, 2 no picture.
    void AssetViewer_SetBitmapSwitch(int32_t child) { m_BitmapSwitch = child; }
    int32_t AssetViewer_GetBitmapSwitch() const { return m_BitmapSwitch; }
    void AssetViewer_SetImageBitmap(const PIG_Bitmap<PIG_Color::BGRA_U8>& bitmap);
    const PIG_Bitmap<PIG_Color::BGRA_U8>& AssetViewer_GetImageBitmap() const { return m_Image; }

    EVS_Event0<SGS_AssetViewer, EVS_Tag::NextButtonPressed> NextButtonPressed;
    EVS_Event0<SGS_AssetViewer, EVS_Tag::PrevButtonPressed> PrevButtonPressed;
    EVS_Event0<SGS_AssetViewer, EVS_Tag::SnapshotButtonPressed> SnapshotButtonPressed;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::OnTopToggled> OnTopToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::GridToggled> GridToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::AxesToggled> AxesToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::SidesToggled> SidesToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::SolidToggled> SolidToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::SelfIlluToggled> SelfIlluToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::MipMapSelected> MipMapSelected;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::AutoSnapToggled> AutoSnapToggled;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::ForceDoubleSidedToggled> ForceDoubleSidedToggled;
    EVS_Event0<SGS_AssetViewer, EVS_Tag::WindowClosed> WindowClosed;
    EVS_Event0<SGS_AssetViewer, EVS_Tag::CopyMats> CopyMats;
    EVS_Event1<MOS_FileName, SGS_AssetViewer, EVS_Tag::FileOrDirectoryDropped> FileOrDirectoryDropped;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::ModelSelected> ModelSelected;
    EVS_Event1<int32_t, SGS_AssetViewer, EVS_Tag::StepSizeSet> StepSizeSet;
    EVS_Event1<Text, SGS_AssetViewer, EVS_Tag::ButtonClicked> ButtonClicked;
    EVS_Event1<Text, SGS_AssetViewer, EVS_Tag::SlotSelected> SlotSelected;
    EVS_Event1<Text, SGS_AssetViewer, EVS_Tag::MaterialSelected> MaterialSelected;

private:
    static std::u16string Key(const Text& t)
    {
        return std::u16string(t.StringMemory_GetText(), size_t(t.StringMemory_GetLength()));
    }

    int32_t m_SetUp = 0;
    Text m_FileName;
    Text m_FileIndex;
    Text m_LoadingTime;
    std::map<std::u16string, int32_t> m_Choices;
    std::map<std::u16string, int32_t> m_Disabled;
    TextList m_Slots;
    int32_t m_SlotEntry = -1;
    TextList m_Materials;
    int32_t m_MaterialEntry = -1;
    int32_t m_BitmapSwitch = -1;
    PIG_Bitmap<PIG_Color::BGRA_U8> m_Image;
};
