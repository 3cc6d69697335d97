#include "windows/editors/assetviewer/sgs_asset_viewer.h"

#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "scene/sgs_scene.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <cstdio>
#include <string_view>

RTTI_DEFINE_CLASS(SGS_AssetViewer, "SGS_AssetViewer", SGS_Menu)

namespace
{
using Text = SGS_Menu::Text;

const char16_t* const kButtons[13] = {u"MinusXButton",   u"PlusXButton",   u"MinusYButton", u"PlusYButton",
                                      u"MinusZButton",   u"PlusZButton",   u"MinusRotButton", u"PlusRotButton",
                                      u"NextButton",     u"PrevButton",    u"CloseButton",  u"SnapshotButton",
                                      u"MaterialCopyButton"};
const char16_t* const kChoices[14] = {u"StepSize1Choice", u"StepSize10Choice", u"StepSize100Choice",
                                      u"ModelChoice",     u"SlotChoice",       u"OnTopChoice",
                                      u"GridChoice",      u"AxesChoice",       u"SidesChoice",
                                      u"AutoSnapChoice",  u"ForceDoubleSidedChoice", u"SolidChoice",
                                      u"SelfIlluChoice",  u"MaterialChoice"};
const char16_t* const kStepChoices[3] = {u"StepSize1Choice", u"StepSize10Choice", u"StepSize100Choice"};

std::u16string_view AssetViewerView(const Text& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

bool AssetViewerEqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

bool AssetViewerEndsWith(std::u16string_view text, std::u16string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The switch "Choices" that holds a list choice's entries.
USI_Node_Switch* AssetViewerListSwitch(USI_Node* choice)
{
    return choice ? USI_Node_Switch::DynamicCast(choice->FindNodeByName(MOS_StringTemp(u"Choices"))) : nullptr;
}

// The entry's text node: the entry itself or its descendant "Text".
USI_Node_Text* AssetViewerEntryText(USI_Node* entry)
{
    if (!entry) return nullptr;
    if (USI_Node_Text* text = USI_Node_Text::DynamicCast(entry)) return text;
    return USI_Node_Text::DynamicCast(entry->FindNodeByName(MOS_StringTemp(u"Text")));
}

// The number of states of a choice: the children of the switch its "Choices" names; 0 without.
int32_t AssetViewerStateCount(USI_Node_Choice* choice)
{
    if (!choice) return 0;
    USI_Node* states = choice->FindNodeByName(MOS_StringTemp(choice->Choices));
    USI_Node_Switch* s = USI_Node_Switch::DynamicCast(states);
    return s ? s->GetNumOfChildren() : 0;
}
} // namespace

SGS_AssetViewer::SGS_AssetViewer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_AssetViewer::~SGS_AssetViewer()
{
    for (EVS_HandlerTemplate<SGS_AssetViewer>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- nodes ----

void SGS_AssetViewer::AssetViewer_SetText(const char16_t* name, const Text& text)
{
    if (USI_Node_Text* node = USI_Node_Text::DynamicCast(Menu_FindNode(name))) node->Text = text;
}

void SGS_AssetViewer::AssetViewer_SetFlagChoice(const char16_t* name, int32_t on)
{
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(name)))
        choice->SetChoiceIndex(on ? 1 : 0);
}

void SGS_AssetViewer::AssetViewer_SetModuloChoice(const char16_t* name, int32_t state)
{
    USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(name));
    const int32_t count = AssetViewerStateCount(choice);
    if (count <= 0) return;
    choice->SetChoiceIndex(state % count);
}

void SGS_AssetViewer::AssetViewer_ConnectChoice(const char16_t* name, int32_t connect)
{
    USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(name));
    if (!choice) return;
    EVS_HandlerTemplate<SGS_AssetViewer>& handler = m_Handlers[H_CHOICES];
    if (!connect)
        choice->ChoiceToggled.Event_Disconnect(&handler);
    else if (!choice->ChoiceToggled.Event_IsConnected(&handler))
        EVS_Connect(choice->ChoiceToggled, choice, this, handler, &SGS_AssetViewer::AssetViewer_OnChoiceToggled);
}

// ---- start ----

void SGS_AssetViewer::AssetViewer_Start()
{
    PIG_Point centre{0, 0};
    if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
        if (DOB_Canvas* canvas = screen->Screen_GetMainCanvas())
        {
            const PIG_Rectangle& rect = canvas->Canvas_GetRect(0);
            centre = PIG_Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        }
    Menu_Start(centre, 0, 0, 0);
    for (const char16_t* name : kButtons)
        if (USI_Node_Button* button = USI_Node_Button::DynamicCast(Menu_FindNode(name)))
            if (!button->ButtonClicked.Event_IsConnected(&m_Handlers[H_BUTTONS]))
                EVS_Connect(button->ButtonClicked, button, this, m_Handlers[H_BUTTONS],
                            &SGS_AssetViewer::AssetViewer_OnButtonClicked);
    for (const char16_t* name : kChoices) AssetViewer_ConnectChoice(name, 1);
    if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(Menu_FindNode(u"MipMapSlider")))
        if (!slider->SliderValueChanged.Event_IsConnected(&m_Handlers[H_SLIDER]))
            EVS_Connect(slider->SliderValueChanged, slider, this, m_Handlers[H_SLIDER],
                        &SGS_AssetViewer::AssetViewer_OnSliderChanged);
    if (SGS_Scene* scene = Member_GetScene())
        if (!scene->DroppedFile.Event_IsConnected(&m_Handlers[H_DROPPED]))
            EVS_Connect(scene->DroppedFile, scene, this, m_Handlers[H_DROPPED],
                        &SGS_AssetViewer::OnDroppedFileImplementation);
    Menu_Show(1, 0, 0.2f);
}

// ---- setters and getters ----

void SGS_AssetViewer::AssetViewer_SetFileName(const Text& text)
{
    AssetViewer_SetText(u"FilenameText", text);
}

SGS_AssetViewer::Text SGS_AssetViewer::AssetViewer_GetFileBaseName()
{
    USI_Node_Text* node = USI_Node_Text::DynamicCast(Menu_FindNode(u"FilenameText"));
    if (!node) return Text();
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(node->Text));
    return name.FileName_GetName();
}

void SGS_AssetViewer::AssetViewer_SetFileIndex(int32_t index, int32_t count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", index, count);
    AssetViewer_SetText(u"FileIndexText", Text(text));
}

void SGS_AssetViewer::AssetViewer_SetLoadingTime(float seconds)
{
    char text[48] = "";
    if (seconds != 0.0f) std::snprintf(text, sizeof text, "%.3fs", double(seconds));
    m_LoadingTime = Text(text);
    AssetViewer_SetText(u"LoadingTimeText", m_LoadingTime);
}

void SGS_AssetViewer::AssetViewer_ShowImage(int32_t state, const PIG_Bitmap<PIG_Color::BGRA_U8>* bitmap)
{
    if (USI_Node_Switch* s = USI_Node_Switch::DynamicCast(Menu_FindNode(u"BitmapSwitch")))
        s->SetActiveChild(state);
    USI_Node_Bitmap* image = USI_Node_Bitmap::DynamicCast(Menu_FindNode(u"ImageBitmap"));
    if (!image) return;
    image->FileName = MOS_FileName();
    image->SourceBitmap = bitmap;
    image->SourceRegions = nullptr;
    image->SourceSize = bitmap ? bitmap->Bitmap_GetSize() : PIG_Point{0, 0};
    image->CreateResources(0);
}

void SGS_AssetViewer::AssetViewer_FillList(const char16_t* choiceName, const TextList& names)
{
    USI_Node* choice = Menu_FindNode(choiceName);
    USI_Node_Switch* list = AssetViewerListSwitch(choice);
    if (!list) return;
    list->DeleteChildren();
    if (USI_Node* prototype = choice->FindNodeByName(MOS_StringTemp(u"Default")))
        if (USI_Node* entry = prototype->Clone()) list->InsertChild(entry, -1);
    USI_Node* templ = choice->FindNodeByName(MOS_StringTemp(u"Template"));
    if (!templ) return;
    for (const Text& name : names)
    {
        USI_Node* entry = templ->Clone();
        if (!entry) continue;
        if (USI_Node_Text* text = AssetViewerEntryText(entry)) text->Text = name;
        list->InsertChild(entry, -1);
    }
}

void SGS_AssetViewer::AssetViewer_SetMaterialList(const TextList& names)
{
    AssetViewer_FillList(u"MaterialChoice", names);
}

void SGS_AssetViewer::AssetViewer_SetSlotList(const TextList& names)
{
    AssetViewer_FillList(u"SlotChoice", names);
}

int32_t SGS_AssetViewer::AssetViewer_GetMaterialCount()
{
    USI_Node_Switch* list = AssetViewerListSwitch(Menu_FindNode(u"MaterialChoice"));
    return list ? list->GetNumOfChildren() : 0;
}

SGS_AssetViewer::Text SGS_AssetViewer::AssetViewer_GetMaterialName(int32_t index)
{
    USI_Node_Switch* list = AssetViewerListSwitch(Menu_FindNode(u"MaterialChoice"));
    if (!list || index < 0 || index >= list->GetNumOfChildren()) return Text();
    USI_Node_Text* text = AssetViewerEntryText(list->GetChild(index));
    return text ? text->Text : Text();
}

void SGS_AssetViewer::AssetViewer_SelectEntry(const char16_t* choiceName, int32_t index)
{
    USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(choiceName));
    USI_Node_Switch* list = AssetViewerListSwitch(choice);
    if (!list || index < 0 || index >= list->GetNumOfChildren()) return;
    choice->SetChoiceIndex(index);
}

void SGS_AssetViewer::AssetViewer_SelectMaterialEntry(int32_t index)
{
    AssetViewer_SelectEntry(u"MaterialChoice", index);
}

void SGS_AssetViewer::AssetViewer_SelectSlotEntry(int32_t index)
{
    AssetViewer_SelectEntry(u"SlotChoice", index);
}

void SGS_AssetViewer::AssetViewer_SetModel(int32_t model)
{
    if (USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"ModelChoice")))
        choice->SetChoiceIndex(model);
}

void SGS_AssetViewer::AssetViewer_SetOnTop(int32_t on)
{
    AssetViewer_SetFlagChoice(u"OnTopChoice", on);
}

void SGS_AssetViewer::AssetViewer_SetGrid(int32_t on)
{
    AssetViewer_SetFlagChoice(u"GridChoice", on);
}

void SGS_AssetViewer::AssetViewer_SetAxes(int32_t on)
{
    AssetViewer_SetFlagChoice(u"AxesChoice", on);
}

void SGS_AssetViewer::AssetViewer_SetSides(int32_t state)
{
    AssetViewer_SetModuloChoice(u"SidesChoice", state);
}

void SGS_AssetViewer::AssetViewer_SetSolid(int32_t state)
{
    AssetViewer_SetModuloChoice(u"SolidChoice", state);
}

void SGS_AssetViewer::AssetViewer_SetSelfIllu(int32_t state)
{
    AssetViewer_SetModuloChoice(u"SelfIlluChoice", state);
}

void SGS_AssetViewer::AssetViewer_SetMipMap(int32_t value)
{
    if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(Menu_FindNode(u"MipMapSlider")))
        slider->SetValue(value);
}

void SGS_AssetViewer::AssetViewer_SetStepSize(int32_t size)
{
    for (const char16_t* name : kStepChoices) AssetViewer_SetFlagChoice(name, 0);
    if (size == 1)
    {
        m_StepSize = 1;
        AssetViewer_SetFlagChoice(u"StepSize1Choice", 1);
    }
    else if (size == 25)
    {
        m_StepSize = 25;
        AssetViewer_SetFlagChoice(u"StepSize100Choice", 1);
    }
    else
    {
        m_StepSize = 10;
        AssetViewer_SetFlagChoice(u"StepSize10Choice", 1);
    }
}

// ---- events ----

void SGS_AssetViewer::AssetViewer_CopyBaseName()
{
    const Text name = AssetViewer_GetFileBaseName();
    if (OS_Windows* os = OS_GetInstance()) os->OS_SetClipboardText(MOS_StringTemp(name));
}

void SGS_AssetViewer::AssetViewer_OnButtonClicked(const EVS_RecordT<Text>& record)
{
    const Text& action = record.Arg<0>();
    const std::u16string_view a = AssetViewerView(action);
    for (const char16_t* move : {u"X-", u"X+", u"Y-", u"Y+", u"Z-", u"Z+", u"Rot-", u"Rot+"})
        if (a == move)
        {
            ButtonClicked.Event_Fire(action);
            return;
        }
    if (a == u"Next")
    {
        NextButtonPressed.Event_Fire();
        AssetViewer_CopyBaseName();
    }
    else if (a == u"Prev")
    {
        PrevButtonPressed.Event_Fire();
        AssetViewer_CopyBaseName();
    }
    else if (a == u"Snapshot")
        SnapshotButtonPressed.Event_Fire();
    else if (a == u"CopyMat")
        CopyMats.Event_Fire();
    else if (a == u"Close")
    {
        Menu_Hide(0.0f, 0.0f);
        WindowClosed.Event_Fire();
    }
}

void SGS_AssetViewer::AssetViewer_OnChoiceToggled(const EVS_RecordT<Text, int32_t>& record)
{
    const std::u16string_view a = AssetViewerView(record.Arg<0>());
    const int32_t index = record.Arg<1>();
    using Flag = EVS_EventT<int32_t>;
    const std::pair<const char16_t*, Flag*> flags[5] = {{u"OnTop", &OnTopToggled},
                                                        {u"Grid", &GridToggled},
                                                        {u"Axes", &AxesToggled},
                                                        {u"AutoSnap", &AutoSnapToggled},
                                                        {u"ForceDoubleSided", &ForceDoubleSidedToggled}};
    for (const auto& [name, event] : flags)
        if (AssetViewerEqualNoCase(a, name))
        {
            event->Event_Fire(int32_t(index != 0));
            return;
        }
    const std::pair<const char16_t*, Flag*> states[3] = {
        {u"Sides", &SidesToggled}, {u"Solid", &SolidToggled}, {u"SelfIllu", &SelfIlluToggled}};
    for (const auto& [name, event] : states)
        if (AssetViewerEqualNoCase(a, name))
        {
            const int32_t r = index % 2;
            RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
            if (auto* choice = RTTI_IsKindOf(sender, USI_Node_Choice::GetStaticClass())
                                   ? static_cast<USI_Node_Choice*>(sender)
                                   : nullptr)
                choice->SetChoiceIndex(r);
            event->Event_Fire(int32_t(r != 0));
            return;
        }
    if (a.substr(0, 8) == u"StepSize")
    {
        for (const char16_t* name : kStepChoices) AssetViewer_ConnectChoice(name, 0);
        int32_t size = 0;
        if (AssetViewerEndsWith(a, u"100"))
            size = 25;
        else if (AssetViewerEndsWith(a, u"10"))
            size = 10;
        else if (AssetViewerEndsWith(a, u"1"))
            size = 1;
        if (size)
        {
            StepSizeSet.Event_Fire(size);
            AssetViewer_SetStepSize(size);
        }
        for (const char16_t* name : kStepChoices) AssetViewer_ConnectChoice(name, 1);
        return;
    }
    if (a == u"Model")
    {
        AssetViewer_ConnectChoice(u"ModelChoice", 0);
        USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(Menu_FindNode(u"ModelChoice"));
        const int32_t k = choice ? choice->GetChoiceIndex() : -1;
        if (k >= 0 && k <= 2)
        {
            ModelSelected.Event_Fire(k);
            AssetViewer_SetModel(k);
        }
        AssetViewer_ConnectChoice(u"ModelChoice", 1);
        return;
    }
    if (a == u"Slot" || a == u"Material")
    {
        RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
        USI_Node_Choice* choice =
            RTTI_IsKindOf(sender, USI_Node_Choice::GetStaticClass()) ? static_cast<USI_Node_Choice*>(sender) : nullptr;
        USI_Node_Switch* list = AssetViewerListSwitch(choice);
        USI_Node_Text* text = list ? AssetViewerEntryText(list->GetActiveChild()) : nullptr;
        const Text name = text ? text->Text : Text();
        if (a == u"Slot")
            SlotSelected.Event_Fire(name);
        else
            MaterialSelected.Event_Fire(name);
    }
}

void SGS_AssetViewer::AssetViewer_OnSliderChanged(const EVS_RecordT<Text, int32_t>& record)
{
    MipMapSelected.Event_Fire(record.Arg<1>());
}

int32_t SGS_AssetViewer::ProcessInputEvent(USI_InputEvent& event)
{
    if (event.type != USI_InputEvent::CHARACTER) return 1;
    if (event.keyCode == u'f')
        NextButtonPressed.Event_Fire();
    else if (event.keyCode == u'd')
        PrevButtonPressed.Event_Fire();
    else if (event.keyCode == u' ')
        SnapshotButtonPressed.Event_Fire();
    return 0;
}

void SGS_AssetViewer::OnDroppedFileImplementation(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record)
{
    SGS_Scene* scene = Member_GetScene();
    const CON_Array1D<MOS_FileName>* files = record.Arg<0>();
    if (!scene || !files) return;
    SGS_Member* pointer = scene->Scene_GetChannelMember(CH_HIT);
    if (pointer != this || (m_Flags & FLAG_GARBAGE)) return;
    if (files->Array_GetCount() != 1)
    {
        RTTI_Class* record_ = GetStaticClass();
        record_->Class_Warn("SGS_AssetViewer::OnDroppedFileImplementation",
                            MOS_StringTemp(u"too many items dropped"));
        return;
    }
    MOS_FileName name = (*files)[0];
    if (name.FileName_HasNoExtension())
    {
        const Text& full = name.FileName_GetFullName();
        const std::u16string_view f = AssetViewerView(full);
        if (f.empty() || f.back() != u'\\')
        {
            std::u16string text(f);
            text += u'\\';
            name.FileName_Set(MOS_StringTemp(text.c_str(), int32_t(text.size())));
        }
    }
    FileOrDirectoryDropped.Event_Fire(name);
}

// ---- the applet's earlier setters ----

void SGS_AssetViewer::AssetViewer_Setup()
{
    m_SetUp = 1;
    if (!Menu_GetWindow()) AssetViewer_Start();
}

void SGS_AssetViewer::AssetViewer_SetFileNameText(const Text& text)
{
    m_FileName = text;
    AssetViewer_SetFileName(text);
}

void SGS_AssetViewer::AssetViewer_SetFileIndexText(int32_t index, int32_t count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", index, count);
    m_FileIndex = Text(text);
    AssetViewer_SetFileIndex(index, count);
}

void SGS_AssetViewer::AssetViewer_SetChoice(const Text& name, int32_t value)
{
    m_Choices[Key(name)] = value;
    const std::u16string_view n = AssetViewerView(name);
    if (n == u"OnTop")
        AssetViewer_SetOnTop(value);
    else if (n == u"Grid")
        AssetViewer_SetGrid(value);
    else if (n == u"Axes")
        AssetViewer_SetAxes(value);
    else if (n == u"Model")
        AssetViewer_SetModel(value);
    else if (n == u"StepSize")
        AssetViewer_SetStepSize(value);
    else if (n == u"SolidChoice")
        AssetViewer_SetSolid(value);
    else if (n == u"SelfIlluChoice")
        AssetViewer_SetSelfIllu(value);
    else if (n == u"SidesChoice")
        AssetViewer_SetSides(value);
    else if (n == u"MipMap")
        AssetViewer_SetMipMap(value);
}

int32_t SGS_AssetViewer::AssetViewer_GetChoice(const Text& name) const
{
    const auto found = m_Choices.find(Key(name));
    return found == m_Choices.end() ? -1 : found->second;
}

void SGS_AssetViewer::AssetViewer_SetSlots(const TextList& texts)
{
    m_Slots = texts;
    AssetViewer_SetSlotList(texts);
}

void SGS_AssetViewer::AssetViewer_SelectSlot(int32_t entry)
{
    m_SlotEntry = entry;
    AssetViewer_SelectSlotEntry(entry);
}

void SGS_AssetViewer::AssetViewer_SetMaterials(const TextList& names)
{
    m_Materials.clear();
    m_Materials.push_back(Text(u"All"));
    m_Materials.insert(m_Materials.end(), names.begin(), names.end());
    AssetViewer_SetMaterialList(names);
}

void SGS_AssetViewer::AssetViewer_SelectMaterial(int32_t entry)
{
    m_MaterialEntry = entry;
    AssetViewer_SelectMaterialEntry(entry);
}

void SGS_AssetViewer::AssetViewer_EnableButton(const Text& name, int32_t enable)
{
    m_Disabled[Key(name)] = enable ? 0 : 1;
    USI_Node_Control* control = USI_Node_Control::DynamicCast(
        Menu_GetWindow() ? Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)) : nullptr);
    if (!control) return;
    if (enable)
        control->Enable();
    else
        control->Disable();
}

int32_t SGS_AssetViewer::AssetViewer_IsButtonEnabled(const Text& name) const
{
    const auto found = m_Disabled.find(Key(name));
    return found == m_Disabled.end() || !found->second ? 1 : 0;
}

void SGS_AssetViewer::AssetViewer_SetBitmapSwitch(int32_t child)
{
    m_BitmapSwitch = child;
    if (USI_Node_Switch* s = USI_Node_Switch::DynamicCast(Menu_FindNode(u"BitmapSwitch")))
        s->SetActiveChild(child);
}

void SGS_AssetViewer::AssetViewer_SetImageBitmap(const PIG_Bitmap<PIG_Color::BGRA_U8>& bitmap)
{
    m_Image = bitmap;
    const int32_t shown = m_BitmapSwitch;
    if (USI_Node_Switch* s = USI_Node_Switch::DynamicCast(Menu_FindNode(u"BitmapSwitch")))
        AssetViewer_ShowImage(shown >= 0 ? shown : s->ActiveChild, &m_Image);
    else
        AssetViewer_ShowImage(0, &m_Image);
}
