// The asset viewer panel of the viewer mode: turns its buttons, choices, slider, keys and dropped
// files into typed events and shows what the applet sets on it in its layout's nodes. The
// applet's earlier setters also keep their values, read back by the applet. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "windows/sgs_menu.h"

#include "base/con_array.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace EVS_Tag
{
// These tags are declared and given no body here, because the events below use them purely as
// template arguments. They make each event a type of its own: GridToggled and AxesToggled both
// carry one int32_t and would be the same type without them.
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

// Two families of setters stand side by side. Those of the second family pair with getters that
// read a kept member and not the layout, so these getters can be called before AssetViewer_Start
// and then give the starting values of the fields: empty texts and lists, 0 or -1.
class SGS_AssetViewer : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_AssetViewer)

public:
    // The setter and the ModelSelected event pass the model as a plain int32_t, so the compiler
    // does not hold callers to these three values. Keep the numbers fixed when adding a model.
    enum MODEL_TYPE : int32_t
    {
        MODEL_NONE = 0,
        MODEL_MALE = 1,
        MODEL_FEMALE = 2,
    };
    using TextList = std::vector<Text>;

    SGS_AssetViewer();
    ~SGS_AssetViewer() override;

    // ---- the panel ----
    // Starts the window at the canvas's centre, connects the controls and the scene's drops, shows.
    void AssetViewer_Start();
    void AssetViewer_SetFileName(const Text& text);
    // The name part of "FilenameText" (no folder, no extension).
    Text AssetViewer_GetFileBaseName();
    void AssetViewer_SetFileIndex(int32_t index, int32_t count);
    // "%.3fs", nothing for 0.
    void AssetViewer_SetLoadingTime(float seconds);
    void AssetViewer_ShowImage(int32_t state, const PIG_Bitmap<PIG_Color::BGRA_U8>* bitmap);
    void AssetViewer_SetMaterialList(const TextList& names);
    void AssetViewer_SetSlotList(const TextList& names);
    int32_t AssetViewer_GetMaterialCount();
    Text AssetViewer_GetMaterialName(int32_t index);
    void AssetViewer_SelectMaterialEntry(int32_t index);
    void AssetViewer_SelectSlotEntry(int32_t index);
    void AssetViewer_SetModel(int32_t model);
    void AssetViewer_SetOnTop(int32_t on);
    void AssetViewer_SetGrid(int32_t on);
    void AssetViewer_SetAxes(int32_t on);
    void AssetViewer_SetSides(int32_t state);
    void AssetViewer_SetSolid(int32_t state);
    void AssetViewer_SetSelfIllu(int32_t state);
    void AssetViewer_SetMipMap(int32_t value);
    // 1 and 25 are kept; every other size is 10.
    void AssetViewer_SetStepSize(int32_t size);
    // Reads the kept number, which starts at 10, so a caller that never set a size gets the same
    // answer as one that set an odd size such as 7.
    int32_t AssetViewer_GetStepSize() const { return m_StepSize; }

    void AssetViewer_OnButtonClicked(const EVS_RecordT<Text>& record);
    void AssetViewer_OnChoiceToggled(const EVS_RecordT<Text, int32_t>& record);
    void AssetViewer_OnSliderChanged(const EVS_RecordT<Text, int32_t>& record);
    // The record carries a pointer to a whole array of names, while FileOrDirectoryDropped carries
    // one MOS_FileName by type.
    void OnDroppedFileImplementation(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record);
    int32_t ProcessInputEvent(USI_InputEvent& event) override;

    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Member_IsMarked() const override { return 0; }
    // The position is ignored, so every point of the panel gives the same answer to a drop.
    int32_t Member_GetDropKinds(const MAT_Vector2&) override { return 4; }

    // ---- the applet's earlier setters (values kept, and shown in the nodes) ----
    void AssetViewer_Setup();
    int32_t AssetViewer_IsSetUp() const { return m_SetUp; }

    void AssetViewer_SetFileNameText(const Text& text);
    // Gives a reference to the member, not a copy: it follows later changes of the text and must
    // not outlive the panel. The other getters that return a const reference work the same way.
    const Text& AssetViewer_GetFileNameText() const { return m_FileName; }
    // Shows "index/count".
    void AssetViewer_SetFileIndexText(int32_t index, int32_t count);
    const Text& AssetViewer_GetFileIndexText() const { return m_FileIndex; }
    const Text& AssetViewer_GetLoadingTimeText() const { return m_LoadingTime; }

    // Choices by name: "OnTop", "Grid", "Axes", "Model", "StepSize", "SolidChoice",
    // "SelfIlluChoice", "SidesChoice", "MipMap"; a choice never set reads -1.
    void AssetViewer_SetChoice(const Text& name, int32_t value);
    int32_t AssetViewer_GetChoice(const Text& name) const;

    void AssetViewer_SetSlots(const TextList& texts);
    const TextList& AssetViewer_GetSlots() const { return m_Slots; }
    void AssetViewer_SelectSlot(int32_t entry);
    // -1 until an entry is set, since 0 is a valid entry; test for below 0 and not for 0.
    int32_t AssetViewer_GetSelectedSlot() const { return m_SlotEntry; }
    // Entry 0 of the material list is "All"; the names follow.
    void AssetViewer_SetMaterials(const TextList& names);
    const TextList& AssetViewer_GetMaterials() const { return m_Materials; }
    void AssetViewer_SelectMaterial(int32_t entry);
    int32_t AssetViewer_GetSelectedMaterial() const { return m_MaterialEntry; }

    void AssetViewer_EnableButton(const Text& name, int32_t enable);
    int32_t AssetViewer_IsButtonEnabled(const Text& name) const;
    // "BitmapSwitch": 0 the picture, 1 loading, 2 no picture.
    void AssetViewer_SetBitmapSwitch(int32_t child);
    // Starts at -1, which is none of the three children, so a switch that was never set can be
    // told from one that shows the picture.
    int32_t AssetViewer_GetBitmapSwitch() const { return m_BitmapSwitch; }
    void AssetViewer_SetImageBitmap(const PIG_Bitmap<PIG_Color::BGRA_U8>& bitmap);
    const PIG_Bitmap<PIG_Color::BGRA_U8>& AssetViewer_GetImageBitmap() const { return m_Image; }

    // Event0 members tell only that something happened; Event1 members carry one value, whose type
    // comes first in the template list. The second argument names this class as the owner and the
    // last one is the tag.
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
    // Indices into m_Handlers, one for each kind of source. HANDLER_COUNT sizes the array, so it
    // must stay last and new entries go above it, without values of their own.
    enum : int32_t
    {
        H_BUTTONS,
        H_CHOICES,
        H_SLIDER,
        H_DROPPED,
        HANDLER_COUNT,
    };
    // The private helpers take the node name as a plain UTF-16 literal, whereas the public calls
    // by name take a Text.
    void AssetViewer_SetText(const char16_t* name, const Text& text);
    void AssetViewer_SetFlagChoice(const char16_t* name, int32_t on);
    void AssetViewer_SetModuloChoice(const char16_t* name, int32_t state);
    void AssetViewer_FillList(const char16_t* choice, const TextList& names);
    void AssetViewer_SelectEntry(const char16_t* choice, int32_t index);
    void AssetViewer_ConnectChoice(const char16_t* name, int32_t connect);
    void AssetViewer_CopyBaseName();

    // Handlers are members, so the connections made through them belong to this one panel object.
    EVS_HandlerTemplate<SGS_AssetViewer> m_Handlers[HANDLER_COUNT];
    int32_t m_StepSize = 10;

    // Turns a Text into an owning string that std::map can order and compare. The length is passed
    // along, so the copy does not depend on a closing zero and stays valid after the Text is gone.
    // The length must not be negative, as size_t would make it huge.
    static std::u16string Key(const Text& t)
    {
        return std::u16string(t.StringMemory_GetText(), size_t(t.StringMemory_GetLength()));
    }

    int32_t m_SetUp = 0;
    Text m_FileName;
    Text m_FileIndex;
    Text m_LoadingTime;
    // Both maps take the string type that Key() returns. Look names up with find in const methods:
    // operator[] would add an entry with 0, which is a real choice value and not the same as a
    // choice never set.
    std::map<std::u16string, int32_t> m_Choices;
    std::map<std::u16string, int32_t> m_Disabled;
    TextList m_Slots;
    int32_t m_SlotEntry = -1;
    TextList m_Materials;
    // Counts in the list that begins with "All": 0 stands for "All", 1 for the first material
    // name, and -1 for no selection yet.
    int32_t m_MaterialEntry = -1;
    int32_t m_BitmapSwitch = -1;
    PIG_Bitmap<PIG_Color::BGRA_U8> m_Image;
};
