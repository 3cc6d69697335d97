/*
 * Lets a user edit an avatar's face and puts every edit on the avatar at once. The start takes the
 * avatar's face string, repairs it and requests the matching face asset; the windows are built
 * only when that asset has loaded. Edits go into a named instance inside the asset, and
 * FaceEditor_ApplyToUser turns that instance back into a string for the avatar's visual data.
 * m_BaseFace is the string that discard and reset return to, and m_StartFace is what the
 * destructor puts back if nothing was saved. Closing always runs through a hide, whose end event
 * deletes the editor.
 */
#include "windows/editors/face/sgs_face_editor.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mat_coordinate_system.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"
#include "ui/observers/aui_node_lookup.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

RTTI_DEFINE_CLASS(SGS_FaceEditor, "SGS_FaceEditor", SGS_GalleryBase)

const SGS_FaceEditor::ShaperButton SGS_FaceEditor::kShaperButtons[8] = {
    {u"LeftButton", u"px", -1, 1},       {u"RightButton", u"px", 1, -1},     {u"UpButton", u"py", 1, 1},
    {u"DownButton", u"py", -1, -1},      {u"InButton", u"sc", 1, 1},         {u"OutButton", u"sc", -1, -1},
    {u"RotateLeftButton", u"rz", -1, 1}, {u"RotateRightButton", u"rz", 1, -1}};

namespace
{
using FaceText = SGS_FaceEditor::Text;

// The order red, green, blue, alpha must match the arrays in FaceEditor_ApplyPickedColor and
// FaceEditor_RestoreColorMarker, which are walked with the same index.
constexpr const char16_t* kColorStates[4] = {u"cr", u"cg", u"cb", u"ca"};

bool FaceIs(const MOS_StringTemp& text, const char16_t* literal)
{
    return text.StringTemp_IsEqual(MOS_StringTemp(literal));
}

// The length is tested first, so the view never reaches past the end of a short name. The dash in
// the prefixes matters: "ItemE-3" does not begin with "Item-", which keeps element slots and item
// slots apart.
bool FaceBeginsWith(const MOS_StringTemp& text, std::u16string_view prefix)
{
    return text.m_Length >= int32_t(prefix.size()) && std::u16string_view(text.m_Text, prefix.size()) == prefix;
}

// The whole number of a slot name's tail: blanks skipped, each '-' before the first digit turns
// the sign and any other character clears it; no digits give 0.
int32_t FaceSlotNumber(const MOS_StringTemp& name, size_t prefixLength)
{
    size_t i = prefixLength;
    const size_t n = size_t(name.m_Length);
    bool negative = false;
    // The prefix already includes its dash, so "ItemE-12" with prefix length 6 starts at '1' and
    // gives 12, while "Item--3" with length 5 finds one more dash and gives -3.
    for (; i < n && !(name.m_Text[i] >= u'0' && name.m_Text[i] <= u'9'); ++i)
    {
        if (name.m_Text[i] == u' ') continue;
        negative = name.m_Text[i] == u'-' ? !negative : false;
    }
    int64_t value = 0;
    // The value is capped after every digit, so the 64-bit product cannot overflow however long
    // the digits run, and the result fits int32_t with either sign.
    for (; i < n && name.m_Text[i] >= u'0' && name.m_Text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (name.m_Text[i] - u'0'), INT32_MAX);
    return int32_t(negative ? -value : value);
}

// Builds the slot names that FaceSlotNumber takes apart again: "Item-" and 4 give "Item-4".
FaceText FaceNumbered(const char16_t* prefix, int64_t number)
{
    FaceText text(prefix);
    text += MOS_StringTemp(FaceText(std::to_string(number).c_str()));
    return text;
}

// Does nothing if the parent is null or the named node is missing or no switch, so callers need
// not test the layout. A child that is already active is not set again.
void FaceSetSwitch(USI_Node* from, const char16_t* name, int32_t child)
{
    USI_Node_Switch* node = from ? USI_Node_Switch::DynamicCast(from->FindNodeByName(MOS_StringTemp(name))) : nullptr;
    if (node && node->ActiveChild != child) node->SetActiveChild(child);
}

void FaceEnable(USI_Node* node, int32_t enable)
{
    USI_Node_Control* control = USI_Node_Control::DynamicCast(node);
    if (!control) return;
    if (enable)
        control->Enable();
    else
        control->Disable();
}

// Null covers a missing parent, a missing node and a node that is no button, so one test by the
// caller is enough.
USI_Node_Button* FaceButton(USI_Node* from, const FaceText& name)
{
    return from ? USI_Node_Button::DynamicCast(from->FindNodeByName(MOS_StringTemp(name))) : nullptr;
}

// A face's previews lie in its picture folder in the local cache: read there, never downloaded.
constexpr uint32_t kPreviewRequestFlags = SGA_Asset::REQUEST_LOCAL_FILE;

FaceText FacePreviewName(const MOS_FileName& file)
{
    return FaceText(file.FileName_GetFullName());
}

// NaN is the one value that differs from itself and becomes 0. The clamp comes before the cast
// because converting a float outside the int32_t range is undefined.
int32_t FaceFloor(float v)
{
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::floor(v), -1.0e9f, 1.0e9f));
}

// Cuts off instead of rounding: 0.5 gives 127.5 and so 127, and 1.0 gives 255. The negated test
// sends NaN to 0 along with negative values.
uint8_t FaceByte(float channel)
{
    const float v = channel * 255.0f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

SGS_TutorialAppState* FaceHub()
{
    return SGS_TutorialAppState::GetInstance();
}
} // namespace

SGS_FaceEditor::SGS_FaceEditor()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_FaceEditor::~SGS_FaceEditor()
{
    // Handlers go first, since their callbacks would run on an object that is being taken apart,
    // and putting the face back below may raise events.
    for (EVS_HandlerTemplate<SGS_FaceEditor>& handler : m_Handlers) handler.Handler_DisconnectAll();
    // Without a save the avatar gets back the exact string it had at the start, not the repaired
    // one. This needs m_User, so it must stay above the lines that drop the references.
    if (!(m_Flags & FLAG_SAVED))
    {
        SGD_Visual* data = FaceEditor_GetVisualData();
        if (data && !MOS_StringTemp(data->m_FaceText).StringTemp_IsEqual(MOS_StringTemp(m_StartFace)))
            data->Visual_SetFace(m_StartFace, 0);
    }
    // The hub counts open editors: a save has already announced the close.
    if (m_Announced)
        if (SGS_TutorialAppState* hub = FaceHub()) hub->TutorialAppState_FaceEditorOnOff(0);
    // The instance lives in the face asset, so it is released while m_Face still holds that asset,
    // and only if this editor made it.
    if (SGA_Face* face = m_Face.Get(); face && m_InstanceMade) face->Face_ReleaseInstance(MOS_StringTemp(m_InstanceName));
    // The helpers were given this editor and the address of m_Observer, so they are destroyed
    // while both still exist.
    m_ElementHelpers.clear();
    m_ItemHelpers.clear();
    m_User.Reference_Assign(nullptr);
    m_Face.Reference_Assign(nullptr);
    m_MessageBox.Reference_Assign(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- nodes and references ----

void SGS_FaceEditor::FaceEditor_EnableNode(const char16_t* name, int32_t enable) const
{
    FaceEnable(Menu_FindNode(name), enable);
}

SGS_User* SGS_FaceEditor::FaceEditor_GetUser() const
{
    return m_User.Get();
}

SGA_Face* SGS_FaceEditor::FaceEditor_GetFace() const
{
    return m_Face.Get();
}

SGS_MessageBox* SGS_FaceEditor::FaceEditor_GetMessageBox() const
{
    return m_MessageBox.Get();
}

// Null means that the user is gone or that its data node is of another kind. The kind is checked
// before the static_cast, which checks nothing itself.
SGD_Visual* SGS_FaceEditor::FaceEditor_GetVisualData() const
{
    SGS_User* user = m_User.Get();
    DAB_Node* node = user ? user->Visual_GetDataNode() : nullptr;
    return RTTI_IsKindOf(node, SGD_Visual::GetStaticClass()) ? static_cast<SGD_Visual*>(node) : nullptr;
}

SGS_FaceEditor::Text SGS_FaceEditor::FaceEditor_GetSelectedElementName() const
{
    SGA_Face* face = m_Face.Get();
    return face ? face->Face_GetEditorElementName(m_SelectedElement) : Text();
}

// An empty text means that the element has no partner. Callers test for that and otherwise repeat
// their change on the partner, which keeps both sides of a pair in step.
SGS_FaceEditor::Text SGS_FaceEditor::FaceEditor_GetPartnerName() const
{
    SGA_Face* face = m_Face.Get();
    return face ? face->Face_GetLinkedElement(m_SelectedElement, 1) : Text();
}

// Capped at kElementSlots because FaceEditor_ShowElementPage makes that many helpers and indexes
// them by slot. The result is 0 while the window is missing or no group, and above 0 the group
// cast is sure to succeed.
int32_t SGS_FaceEditor::FaceEditor_GetElementSlotCount() const
{
    auto* group = dynamic_cast<USI_Node_Group*>(m_ElementWindow);
    return group ? std::min(group->GetNumOfChildren(), kElementSlots) : 0;
}

// ---- run ----

void SGS_FaceEditor::FaceEditor_Start(SGS_Member* avatar)
{
    // An avatar of another kind ends the start here, before anything is requested or announced, so
    // no window will ever appear.
    SGS_User* user = RTTI_IsKindOf(avatar, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(avatar) : nullptr;
    if (!user) return;
    m_User.Reference_Assign(user);
    SGD_Visual* data = FaceEditor_GetVisualData();
    if (!data) return;
    // The untouched string is kept for the destructor, and the repaired one becomes the base for
    // editing. If the repair changed something, the avatar gets the repaired face now, so that it
    // shows what the editor is about to edit.
    m_StartFace = data->m_FaceText;
    m_BaseFace = SGA_Face::Face_GetValidFaceString(m_StartFace);
    if (!MOS_StringTemp(m_BaseFace).StringTemp_IsEqual(MOS_StringTemp(m_StartFace))) data->Visual_SetFace(m_BaseFace, 0);
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = assets ? assets->AssetController_RequestAssetByClassName(
                                    MOS_StringTemp(u"SGA_Face"), MOS_StringTemp(SGA_Face::Face_GetTemplateName(m_BaseFace)),
                                    0, 1)
                              : nullptr;
    // An asset of the wrong class is treated like none: the reference stays empty and no event is
    // connected.
    m_Face.Reference_Assign(RTTI_IsKindOf(asset, SGA_Face::GetStaticClass()) ? static_cast<SGA_Face*>(asset) : nullptr);
    if (SGA_Face* face = m_Face.Get())
        EVS_Connect(face->AssetEvent, face, this, m_Handlers[F_FACE_ASSET], &SGS_FaceEditor::FaceEditor_OnFaceAssetEvent);
    // m_Announced records that the hub counted this editor, so that exactly one matching close is
    // sent, by the save or by the destructor.
    if (SGS_TutorialAppState* hub = FaceHub())
    {
        hub->TutorialAppState_FaceEditorOnOff(1);
        m_Announced = 1;
    }
    m_RemovedHat = Text();
}

void SGS_FaceEditor::FaceEditor_OnFaceAssetEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The first event ends the connection whatever it says, so the windows are built once at most.
    // Any event but a load with data leaves the editor without windows.
    m_Handlers[F_FACE_ASSET].Handler_DisconnectAll();
    if (record.Arg<0>() != SGA_Asset::ASSET_LOADED || !m_Face.Get() || !m_Face.Get()->Face_GetData()) return;
    FaceEditor_BuildWindows();
    Menu_Show(1, 0, kFade);
    if (SGS_Scene* scene = Member_GetScene()) scene->Scene_SetViewportFocus(1);
    FaceEditor_UpdateShaperButtons();
    FaceEditor_ShowElementPage(0);
}

void SGS_FaceEditor::FaceEditor_BuildWindows()
{
    // FaceEditor_SelectElement sets the page count only when this number is above 0, so it has to
    // be set before the first selection below.
    m_Observer.SetItemsPerPage(kItemsPerPage);
    Gallery_Start(PIG_Point{0, 0});
    DAB_Node* titleNode = Node_FindNode(MOS_StringTemp(u"title"));
    auto* title = RTTI_IsKindOf(titleNode, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(titleNode) : nullptr;
    m_Observer.SetTitle(title ? Text(title->String_GetValue(0)) : Text());
    USI_Node_Window* root = Menu_GetWindow();
    auto* gallery = root ? AUI_FindNode<USI_Node_Window>(root, MOS_StringTemp(u"GalleryWindow")) : nullptr;
    // Makes this editor the window's observer. ProcessNotificationEvent handles its own buttons
    // first and hands the rest to m_Observer.
    if (gallery) gallery->observer = this;
    m_ShaperWindow = gallery ? gallery->FindNodeByName(MOS_StringTemp(u"ElementShaperWindow")) : nullptr;
    m_ItemWindow = gallery ? gallery->FindNodeByName(MOS_StringTemp(u"ItemWindow")) : nullptr;
    SGA_Face* face = m_Face.Get();
    // m_InstanceMade prevents a second instance and tells the destructor whether there is one to
    // release.
    if (face && !m_InstanceMade) m_InstanceMade = face->Face_CreateInstance(MOS_StringTemp(m_InstanceName), 0, 0);
    if (face) face->Face_FromString(MOS_StringTemp(m_InstanceName), m_BaseFace);
    m_ElementWindow = gallery ? gallery->FindNodeByName(MOS_StringTemp(u"ElementWindow")) : nullptr;
    if (USI_Node_Window* elements = USI_Node_Window::DynamicCast(m_ElementWindow)) elements->Show(0);
    // A negative count is raised to 0, because the cast to size_t in the next step would turn it
    // into a huge size. With one record per element and m_SelectedElement clamped to the count, a
    // test for empty records is all that is needed before indexing.
    m_ElementCount = face ? std::max(face->Face_GetNumOfElements(1), 0) : 0;
    m_ElementRecords.assign(size_t(m_ElementCount), ElementRecord{});
    m_ElementPage = 0;
    m_SelectedElement = 0;
    FaceEditor_ShowElementPage(0);
    FaceEditor_SelectElement(0);
    FaceEditor_SelectItem(0);
    FaceEditor_BuildColorBitmap();
    FaceEditor_ApplyToUser(0);
}

void SGS_FaceEditor::FaceEditor_ApplyToUser(int32_t force)
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    // The whole instance is written out on each call, so edits to several states or to a partner
    // need just one call at the end. An empty string leaves the avatar as it is.
    const Text text = face->Face_ToString(MOS_StringTemp(m_InstanceName));
    if (text.StringMemory_IsEmpty()) return;
    if (SGD_Visual* data = FaceEditor_GetVisualData()) data->Visual_SetFace(text, force);
    // With -exportface on the command line, every apply also replaces the clipboard text with the
    // face string, even during a colour drag.
    OS_Windows* os = OS_GetInstance();
    if (os && os->OS_GetCommandLine().CommandLine_HasParameter(MOS_StringTemp(u"-exportface")))
        os->OS_SetClipboardText(MOS_StringTemp(text));
}

// A null state shows the element's name alone, as after a change of element; a shaper step passes
// the state it moved.
void SGS_FaceEditor::FaceEditor_UpdateDebugText(const SGA_Face::StateValue* state)
{
    Text text = FaceEditor_GetSelectedElementName();
    if (state && state->m_State)
    {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, "%0.2f min\n%0.2f max\n%0.2f val", double(state->m_State->m_Min),
                      double(state->m_State->m_Max), double(state->StateValue_GetValue()));
        text += u"\n";
        text += state->m_State->m_Name;
        text += u"\n";
        text += MOS_StringTemp(Text(numbers));
    }
    if (USI_Node_Text* node = USI_Node_Text::DynamicCast(Menu_FindNode(u"DebugText")))
    {
        node->Text = text;
        node->TextDirty = 1;
        node->CreateResources(0);
    }
}

// ---- notifications ----

int32_t SGS_FaceEditor::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node* source = event.source;
    const MOS_StringTemp name(event.name);
    // Without a source the name stays empty, so none of the comparisons with button names below
    // can match.
    const MOS_StringTemp from = source ? MOS_StringTemp(source->m_Name.Get()) : MOS_StringTemp();
    const bool released = FaceIs(name, u"ButtonReleased");
    const bool pressed = FaceIs(name, u"ButtonPressed");
    // False for a window that the layout does not have, so these branches are simply skipped then.
    const auto inside = [source](USI_Node* window) { return source && window && source->HasAncestor(window); };
    if (pressed) m_Flags &= ~uint32_t(FLAG_IDLE);
    if (released) m_Flags |= FLAG_IDLE;
    // Any button released in these two windows counts as a change, which enables ResetButton and
    // makes HideButton ask before it closes.
    if (released && (inside(m_ItemWindow) || inside(m_ShaperWindow)))
    {
        m_Flags |= FLAG_CHANGED;
        FaceEditor_UpdateShaperButtons();
    }
    if (released && inside(m_ElementWindow))
    {
        if (m_Face.Get() && FaceBeginsWith(from, u"ItemE-"))
        {
            // Gallery_FillActivePage fills only the slots that have a view. Clearing first keeps
            // the buttons of an element with many items from lingering when the next one has
            // fewer.
            m_Observer.ClearItemButtons(m_ItemWindow, kItemsPerPage, Text(u"Item-"));
            // The slot number counts within the page: with 6 slots, "ItemE-2" on page 1 is element
            // 2 + 1 * 6 = 8. The sum is done in 64 bits and clamped, and FaceEditor_SelectElement
            // then limits it to the elements that exist.
            FaceEditor_SelectElement(
                int32_t(std::clamp<int64_t>(int64_t(FaceSlotNumber(from, 6)) +
                                                int64_t(m_ElementPage) * FaceEditor_GetElementSlotCount(),
                                            INT32_MIN, INT32_MAX)));
        }
        return 0;
    }
    // The page may be out of range by one here, since FaceEditor_ShowElementPage clamps it. Both
    // buttons have to lie outside the element window, whose releases have returned above.
    if (released && FaceIs(from, u"ElementPrevButton")) FaceEditor_ShowElementPage(m_ElementPage - 1);
    if (released && FaceIs(from, u"ElementNextButton")) FaceEditor_ShowElementPage(m_ElementPage + 1);
    if (released && inside(m_ItemWindow))
    {
        SGA_Face* face = m_Face.Get();
        if (face && FaceBeginsWith(from, u"Item-") && !m_ElementRecords.empty())
        {
            const int64_t page = m_ElementRecords[size_t(m_SelectedElement)].m_ItemPage;
            const int32_t item =
                int32_t(std::clamp<int64_t>(FaceSlotNumber(from, 5) + page * kItemsPerPage, INT32_MIN, INT32_MAX));
            // A new choice puts its button in bitmap state 1 until the avatar reports a face
            // texture or an attachment; FaceEditor_OnUserFaceUpdated then sets state 2. The
            // handlers are connected before FaceEditor_SelectItem applies the face, so an event
            // raised during the apply is not missed.
            if (item != m_SelectedItem)
            {
                m_Observer.SetItemBitmapState(1, USI_Node_Button::DynamicCast(source));
                if (SGS_User* user = m_User.Get())
                {
                    // Drops the wait for an earlier click, so that quick clicks on several items
                    // leave just one connection per event.
                    m_Handlers[F_FACE_TEXTURE].Handler_DisconnectAll();
                    m_Handlers[F_ATTACHMENT].Handler_DisconnectAll();
                    EVS_Connect(user->FaceTextureAvailable, user, this, m_Handlers[F_FACE_TEXTURE],
                                &SGS_FaceEditor::FaceEditor_OnFaceTexture);
                    EVS_Connect(user->AttachmentEvent, user, this, m_Handlers[F_ATTACHMENT],
                                &SGS_FaceEditor::FaceEditor_OnAttachment);
                }
            }
            FaceEditor_SelectItem(item);
        }
        return 0;
    }
    if (released && FaceIs(from, u"HideButton"))
    {
        // A box that is still open has to be answered first; a second press of HideButton does
        // nothing.
        if (m_MessageBox.Get()) return 0;
        if (m_Flags & FLAG_CHANGED)
        {
            if (SGS_MessageBox* box = FaceEditor_OpenBox(kBoxSaveChanges))
                EVS_Connect(box->Selected, box, this, m_Handlers[F_SAVE_ANSWER], &SGS_FaceEditor::FaceEditor_OnSaveAnswer);
        }
        else
            FaceEditor_HideAndDelete();
        return 0;
    }
    // m_Observer sees the event before the shaper, reset and apply buttons. If it returns 0 the
    // event ends here, so those branches depend on it returning nonzero for their buttons.
    if (!m_Observer.ProcessNotificationEvent(event)) return 0;
    if (released && inside(m_ShaperWindow))
    {
        SGA_Face* face = m_Face.Get();
        if (!face) return 0;
        const Text element = FaceEditor_GetSelectedElementName();
        const Text partner = FaceEditor_GetPartnerName();
        const MOS_StringTemp instance(m_InstanceName);
        // Each entry has one step for the element and one for its partner. LeftButton moves px by
        // -1 on the element and by 1 on the partner, so a pair moves as a mirror image, while
        // UpButton moves py by 1 on both.
        for (const ShaperButton& button : kShaperButtons)
        {
            if (!FaceIs(from, button.m_Name)) continue;
            const MOS_StringTemp state(button.m_State);
            face->Face_SetStateStep(instance, MOS_StringTemp(element), state, button.m_Step, 1);
            if (!partner.StringMemory_IsEmpty())
                face->Face_SetStateStep(instance, MOS_StringTemp(partner), state, button.m_PartnerStep, 1);
            FaceEditor_UpdateDebugText(face->Face_GetStateValue(instance, MOS_StringTemp(element), state));
            break;
        }
        // This call also brings the step to the avatar: it ends in FaceEditor_RestoreColorMarker,
        // then FaceEditor_ApplyPickedColor, and that applies the face. Taking it out would leave
        // the step in the instance alone.
        FaceEditor_UpdateShaperButtons();
    }
    if (released && FaceIs(from, u"ResetButton"))
    {
        if (!m_MessageBox.Get())
            if (SGS_MessageBox* box = FaceEditor_OpenBox(kBoxReset))
                EVS_Connect(box->Selected, box, this, m_Handlers[F_RESET_ANSWER], &SGS_FaceEditor::FaceEditor_OnResetAnswer);
        return 0;
    }
    if (released && FaceIs(from, u"ApplyButton"))
    {
        FaceEditor_Save(1);
        return 0;
    }
    if (FaceIs(from, u"ColorSlider"))
    {
        if (pressed) m_Flags &= ~uint32_t(FLAG_IDLE);
        if (released) m_Flags |= FLAG_IDLE;
    }
    return 1;
}

// ---- save, discard, reset and close ----

SGS_MessageBox* SGS_FaceEditor::FaceEditor_OpenBox(int32_t type)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return nullptr;
    // Both questions use the same box name and the same m_MessageBox, so an open box of either
    // type blocks the other.
    SGS_MessageBox* box =
        SGS_MessageBox::MessageBox_FindOrCreate(scene, MOS_StringTemp(u"facechanges"), this);
    m_MessageBox.Reference_Assign(box);
    if (!box) return nullptr;
    box->MessageBox_StartCentred(type);
    return box;
}

void SGS_FaceEditor::FaceEditor_DeleteBox()
{
    SGS_MessageBox* box = m_MessageBox.Get();
    // The reference is emptied before the node is deleted, so m_MessageBox never points to a
    // deleted box and the tests for an open box pass again at once.
    m_MessageBox.Reference_Assign(nullptr);
    if (!box) return;
    DAB_Node* node = box;
    if (auto* factory = static_cast<DAB_Factory*>(box->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}

// Makes the edited face the lasting one: it is applied with force, becomes the new m_BaseFace and
// is sent out as that same string. FLAG_SAVED then stops the destructor from putting m_StartFace
// back.
void SGS_FaceEditor::FaceEditor_Save(int32_t fromApply)
{
    FaceEditor_ApplyToUser(1);
    if (SGA_Face* face = m_Face.Get()) m_BaseFace = face->Face_ToString(MOS_StringTemp(m_InstanceName));
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence) presence->Presence_SendFace(m_BaseFace);
    m_Flags |= FLAG_SAVED;
    if (fromApply) m_Flags &= ~uint32_t(FLAG_CHANGED);
    // Until now the hat was only taken off the avatar here. Saving asks for the slot to be
    // unequipped as well, and the emptied name means there is nothing left to put back.
    if (!m_RemovedHat.StringMemory_IsEmpty())
    {
        if (presence) presence->Presence_RequestUnequipSlot(Text(u"hat"));
        m_RemovedHat = Text();
    }
    FaceEditor_HideAndDelete();
    // The close is announced now and not when the fade has ended. Clearing m_Announced keeps the
    // destructor from telling the hub a second time.
    if (m_Announced)
    {
        m_Announced = 0;
        if (SGS_TutorialAppState* hub = FaceHub()) hub->TutorialAppState_FaceEditorOnOff(0);
    }
}

// Connects before hiding, so that the hidden event cannot come too early to be heard. The test
// allows repeated calls during the fade without a second connection. FaceEditor_OnHidden does the
// deleting.
void SGS_FaceEditor::FaceEditor_HideAndDelete()
{
    if (!MemberHidden.Event_IsConnected(&m_Handlers[F_HIDDEN]))
        EVS_Connect(MemberHidden, this, this, m_Handlers[F_HIDDEN], &SGS_FaceEditor::FaceEditor_OnHidden);
    Menu_Hide(kFade, 0.0f);
}

// An empty name means that no hat was taken off. The name is cleared after use, so a second call
// changes nothing.
void SGS_FaceEditor::FaceEditor_PutHatBack()
{
    if (m_RemovedHat.StringMemory_IsEmpty()) return;
    if (SGS_User* user = m_User.Get())
        user->User_SetAttachment(MOS_StringTemp(u"hat"), MOS_StringTemp(), MOS_StringTemp(m_RemovedHat));
    m_RemovedHat = Text();
}

// A face string may leave elements out: those go back to the template's defaults, as at the start.
void SGS_FaceEditor::FaceEditor_LoadBaseFace()
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    face->Face_ResetInstance(MOS_StringTemp(m_InstanceName));
    face->Face_FromString(MOS_StringTemp(m_InstanceName), m_BaseFace);
}

void SGS_FaceEditor::FaceEditor_OnSaveAnswer(const EVS_RecordT<int32_t>& record)
{
    m_Handlers[F_SAVE_ANSWER].Handler_DisconnectAll();
    FaceEditor_DeleteBox();
    const int32_t button = record.Arg<0>();
    // 0 saves and 1 discards; any other answer only removes the box and leaves the editor open
    // with its changes. Discarding goes back to m_BaseFace and returns the hat before the window
    // fades.
    if (button == 0)
        FaceEditor_Save(0);
    else if (button == 1)
    {
        FaceEditor_LoadBaseFace();
        FaceEditor_ApplyToUser(0);
        FaceEditor_PutHatBack();
        FaceEditor_HideAndDelete();
    }
}

void SGS_FaceEditor::FaceEditor_OnResetAnswer(const EVS_RecordT<int32_t>& record)
{
    m_Handlers[F_RESET_ANSWER].Handler_DisconnectAll();
    FaceEditor_DeleteBox();
    // Only answer 0 resets. The editor stays open afterwards, and FLAG_CHANGED stays set, so
    // closing still asks whether to save.
    if (record.Arg<0>() != 0) return;
    FaceEditor_LoadBaseFace();
    FaceEditor_PutHatBack();
    FaceEditor_ApplyToUser(0);
    m_Flags |= FLAG_CHANGED;
    FaceEditor_UpdateShaperButtons();
}

// Deletes this editor through the factory that owns it. The delete has to remain the last
// statement, since no member may be touched after it.
void SGS_FaceEditor::FaceEditor_OnHidden(const EVS_RecordT<>&)
{
    m_Handlers[F_HIDDEN].Handler_DisconnectAll();
    DAB_Node* node = this;
    if (auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}

// ---- galleries ----

void SGS_FaceEditor::FaceEditor_ShowElementPage(int32_t page)
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    const int32_t n = FaceEditor_GetElementSlotCount();
    // The buttons are cleared before the helpers that served them are destroyed. A full set of
    // helpers is then made, so that slot i can always use helper i.
    m_Observer.ClearItemButtons(m_ElementWindow, n, Text(u"ItemE-"));
    m_ElementHelpers.clear();
    for (int32_t i = 0; i < kElementSlots; ++i) m_ElementHelpers.push_back(std::make_unique<ItemHelper>());
    // The last page counts from 0: 13 elements in 6 slots give 12 / 6 = 2, and 12 elements give 11
    // / 6 = 1. The test for n avoids a division by zero when there are no slots.
    const int32_t last = n > 0 && m_ElementCount > 0 ? (m_ElementCount - 1) / n : 0;
    m_ElementPage = std::clamp(page, 0, last);
    auto* group = dynamic_cast<USI_Node_Group*>(m_ElementWindow);
    int32_t counted = 0;
    const int64_t first = int64_t(m_ElementPage) * n;
    for (int32_t i = 0; i < n; ++i)
    {
        // The layout nests each button as the first child of a group for its slot; a slot built
        // otherwise is skipped. With a null group n is 0 and the loop does not run.
        auto* slot = dynamic_cast<USI_Node_Group*>(group->GetChild(i));
        USI_Node_Button* button =
            slot && slot->GetNumOfChildren() > 0 ? USI_Node_Button::DynamicCast(slot->GetChild(0)) : nullptr;
        if (!button) continue;
        const int64_t m = first + i;
        if (m < m_ElementCount)
        {
            const Text name = face->Face_GetEditorElementName(int32_t(m));
            const Text preview = FacePreviewName(face->Face_GetElementPreview(MOS_StringTemp(name)));
            if (preview.StringMemory_IsEmpty()) continue;
            m_ElementHelpers[size_t(i)]->ItemHelper_Set(this, int32_t(m), &m_Observer, preview, button, 0,
                                                        kPreviewRequestFlags);
            button->Enable();
            const Text* shown = face->Face_GetElementDisplayName(MOS_StringTemp(name));
            m_Observer.SetItemTexts(shown ? *shown : Text(), Text(), button, Text());
        }
        // Slots past the last element come here too and are switched off, since their number never
        // equals the selected one.
        FaceSetSwitch(button, u"SelectedSwitch", m == m_SelectedElement ? 1 : 0);
        ++counted;
    }
    FaceEditor_EnableNode(u"ElementPrevButton", first >= 1 ? 1 : 0);
    FaceEditor_EnableNode(u"ElementNextButton", first + counted < m_ElementCount ? 1 : 0);
}

void SGS_FaceEditor::FaceEditor_SelectElement(int32_t index)
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    // Keeps the index valid for m_ElementRecords, and gives 0 when there are no elements.
    m_SelectedElement = m_ElementCount > 0 ? std::clamp(index, 0, m_ElementCount - 1) : 0;
    const int32_t n = FaceEditor_GetElementSlotCount();
    for (int32_t i = 0; i < n; ++i)
        FaceSetSwitch(FaceButton(m_ElementWindow, FaceNumbered(u"ItemE-", i)), u"SelectedSwitch",
                      int64_t(m_ElementPage) * n + i == m_SelectedElement ? 1 : 0);
    if (m_Observer.GetItemsPerPage() > 0)
    {
        const int32_t count = std::max(face->Face_GetNumOfViews(MOS_StringTemp(FaceEditor_GetSelectedElementName())), 0);
        // Rounds up, so one view more than a full page makes a second page. The element's own page
        // is then restored, and both must be set before Gallery_FillActivePage, which reads the
        // current page.
        m_Observer.SetPageCount(count / kItemsPerPage + (count % kItemsPerPage ? 1 : 0));
        m_Observer.SetCurrentPage(m_ElementRecords.empty() ? 0 : m_ElementRecords[size_t(m_SelectedElement)].m_ItemPage);
    }
    Gallery_FillActivePage();
    // Has to come before the update of the shaper buttons. That call reads a colour back from this
    // bitmap and writes it to the selected element, so an old bitmap would give this element the
    // colours of the one before.
    FaceEditor_BuildColorBitmap();
    FaceEditor_UpdateShaperButtons();
    FaceEditor_UpdateDebugText(nullptr);
}

void SGS_FaceEditor::Gallery_FillActivePage()
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    Gallery_SetItemHelperCount(kItemsPerPage);
    const Text name = FaceEditor_GetSelectedElementName();
    const MOS_StringTemp element(name);
    const int32_t page = std::max(m_Observer.GetCurrentPage(), 0);
    const int64_t first = int64_t(page) * kItemsPerPage;
    const int64_t count = std::max(face->Face_GetNumOfViews(element), 0);
    // Stores the page with the element, so that coming back to it shows the same page, and so that
    // a click on "Item-" plus a slot number can be turned into a view index.
    if (!m_ElementRecords.empty()) m_ElementRecords[size_t(m_SelectedElement)].m_ItemPage = page;
    const int64_t last = std::min(first + kItemsPerPage, count);
    const Text* shown = face->Face_GetElementDisplayName(element);
    for (int64_t i = first; i < last; ++i)
    {
        USI_Node_Button* button = FaceButton(m_ItemWindow, FaceNumbered(u"Item-", i - first));
        SGA_Face::ElementView* view = face->Face_GetView(element, int32_t(i));
        const Text preview = view ? FacePreviewName(view->m_Preview) : Text();
        // A view without a preview gets no helper and no text; its slot keeps the state it had
        // after the last clearing.
        if (!button || preview.StringMemory_IsEmpty()) continue;
        m_ItemHelpers[size_t(i - first)]->ItemHelper_Set(this, int32_t(i), &m_Observer, preview, button, 0,
                                                          kPreviewRequestFlags);
        button->Enable();
        // The tip counts from 1: view 2 of an element shown as "Nose" reads "Nose 3".
        Text tip = shown ? *shown : Text();
        tip += u" ";
        tip += MOS_StringTemp(Text(std::to_string(i + 1).c_str()));
        m_Observer.SetItemTexts(tip, Text(), button, Text());
    }
    // The selection is read back from the instance, which also holds for an element whose view
    // came from the face string or was set through its partner.
    m_SelectedItem = face->Face_GetViewIndex(MOS_StringTemp(m_InstanceName), element);
    for (int32_t i = 0; i < kItemsPerPage; ++i)
        FaceSetSwitch(FaceButton(m_ItemWindow, FaceNumbered(u"Item-", i)), u"SelectedSwitch",
                      first + i == m_SelectedItem ? 1 : 0);
    FaceEditor_EnableNode(u"PrevButton", first >= 1 ? 1 : 0);
    FaceEditor_EnableNode(u"NextButton", last < count ? 1 : 0);
    m_Observer.ShowContent(1);
}

// Clamps the item to the element's views, sets it on the element and its partner, marks the button
// and applies the face. It does not refill the page, so the page has to be the one on show.
void SGS_FaceEditor::FaceEditor_SelectItem(int32_t item)
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    const int32_t count = face->Face_GetNumOfViews(MOS_StringTemp(FaceEditor_GetSelectedElementName()));
    item = count > 0 ? std::clamp(item, 0, count - 1) : 0;
    FaceEditor_SetElementItem(m_SelectedElement, item);
    m_SelectedItem = item;
    auto* group = dynamic_cast<USI_Node_Group*>(m_ItemWindow);
    const int64_t k = group ? group->GetNumOfChildren() : 0;
    const int64_t page = m_ElementRecords.empty() ? 0 : m_ElementRecords[size_t(m_SelectedElement)].m_ItemPage;
    for (int32_t i = 0; i < kItemsPerPage; ++i)
        FaceSetSwitch(FaceButton(m_ItemWindow, FaceNumbered(u"Item-", i)), u"SelectedSwitch",
                      page * k + i == item ? 1 : 0);
    FaceEditor_ApplyToUser(0);
}

void SGS_FaceEditor::FaceEditor_SetElementItem(int32_t element, int32_t item)
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    const Text name = face->Face_GetEditorElementName(element);
    const MOS_StringTemp instance(m_InstanceName);
    face->Face_SetViewIndex(instance, MOS_StringTemp(name), item);
    SGS_User* user = m_User.Get();
    // Choosing hair takes the hat off. Its name is stored before the attachment is cleared, for
    // FaceEditor_PutHatBack, and while a name is stored a further hair change does not look for a
    // hat again.
    if (user && FaceIs(MOS_StringTemp(name), u"hair") && m_RemovedHat.StringMemory_IsEmpty())
    {
        m_RemovedHat = user->User_GetAttachment(MOS_StringTemp(u"hat"));
        if (!m_RemovedHat.StringMemory_IsEmpty()) user->User_ClearAttachment(MOS_StringTemp(u"hat"));
    }
    const Text partner = face->Face_GetLinkedElement(element, 1);
    if (!partner.StringMemory_IsEmpty()) face->Face_SetViewIndex(instance, MOS_StringTemp(partner), item);
}

void SGS_FaceEditor::FaceEditor_OnFaceTexture(const EVS_RecordT<const Text*, DRE_Texture*, int32_t>&)
{
    FaceEditor_OnUserFaceUpdated();
}

void SGS_FaceEditor::FaceEditor_OnAttachment(const EVS_RecordT<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t>&)
{
    FaceEditor_OnUserFaceUpdated();
}

void SGS_FaceEditor::FaceEditor_OnUserFaceUpdated()
{
    // Either event ends the wait for both, so only the first one to arrive sets the button's
    // state.
    m_Handlers[F_FACE_TEXTURE].Handler_DisconnectAll();
    m_Handlers[F_ATTACHMENT].Handler_DisconnectAll();
    // Turns the view index back into a slot of the current page by taking off the items of all
    // pages before it.
    const int64_t slot = int64_t(m_SelectedItem) - int64_t(m_Observer.GetCurrentPage()) * kItemsPerPage;
    m_Observer.SetItemBitmapState(2, FaceButton(m_ItemWindow, FaceNumbered(u"Item-", slot)));
}

// ---- colour picker ----

void SGS_FaceEditor::FaceEditor_BuildColorBitmap()
{
    m_ColorBitmap.Reconstruct(kColorSize, kColorSize);
    // Starts from fully transparent pixels, which is what an element without a colour grid keeps.
    std::fill(m_ColorBitmap.Bitmap_GetPixels(), m_ColorBitmap.Bitmap_GetPixels() + kColorSize * kColorSize,
              PIG_Color::BGRA_U8{0, 0, 0, 0});
    SGA_Face* face = m_Face.Get();
    const SGA_Face::ColorGrid* grid =
        face ? face->Face_GetElementColors(MOS_StringTemp(FaceEditor_GetSelectedElementName())) : nullptr;
    if (grid)
        for (int32_t r = 0; r < kColorSize; ++r)
        {
            PIG_Color::BGRA_U8* row = m_ColorBitmap.Bitmap_GetRow(r);
            for (int32_t c = 0; c < kColorSize; ++c)
            {
                // Both coordinates run from 0 up to just below 1, as the last pixel is (kColorSize
                // - 1) / kColorSize. Row 0 samples at 0 in the second coordinate.
                const PIG_Color::RGBA_F32 colour =
                    grid->ColorGrid_Sample(float(c) / float(kColorSize), float(r) / float(kColorSize));
                // The grid colour is ordered RGBA and the pixel BGRA, so red and blue change
                // places.
                row[c] = {FaceByte(colour.b), FaceByte(colour.g), FaceByte(colour.r), FaceByte(colour.a)};
            }
        }
    if (USI_Node_Bitmap* bitmap = USI_Node_Bitmap::DynamicCast(Menu_FindNode(u"ColorBitmap")))
    {
        bitmap->FileName = MOS_FileName();
        // The node gets a pointer to the member, not a copy, so m_ColorBitmap must stay in place
        // while the node may use it. After new pixels are written, CreateResources is called
        // again.
        bitmap->SourceBitmap = &m_ColorBitmap;
        bitmap->SourceRegions = nullptr;
        bitmap->SourceSize = m_ColorBitmap.Bitmap_GetSize();
        bitmap->SourceOrigin = PIG_Point::GetStaticUndefined();
        bitmap->SourceFlag = 0;
        bitmap->CreateResources(0);
    }
}

// inPicker tells which space the point is in: 1 for the space of the marker's parent, 0 for a
// pointer position, which is first taken through the parent's inverse world transform. The marker
// always ends within the bitmap.
void SGS_FaceEditor::FaceEditor_SetColorMarker(const MAT_Vector2& point, int32_t inPicker)
{
    SGA_Face* face = m_Face.Get();
    USI_Node* marker = Menu_FindNode(u"ColorPicker");
    if (!face || !marker) return;
    float x = point.x;
    float y = point.y;
    if (!inPicker && marker->m_Parent)
    {
        MAT_CoordinateSystem toLocal;
        marker->m_Parent->GetInverseWorldTransform(toLocal);
        const MAT_Vector3 local = toLocal.CoordinateSystem_Transform(MAT_Vector3{x, y, 0.0f});
        x = local.x;
        y = local.y;
    }
    const int32_t w = kColorSize;
    const int32_t h = kColorSize;
    const SGA_Face::ColorGrid* grid = face->Face_GetElementColors(MOS_StringTemp(FaceEditor_GetSelectedElementName()));
    if (grid && (grid->m_Flags & SGA_Face::ColorGrid::SAMPLE_MASK) == SGA_Face::ColorGrid::SAMPLE_POINT &&
        grid->m_X > 0 && grid->m_Y > 0)
    {
        // Point-sampled grids snap to the middle of a cell. If kColorSize were 64 with 8 columns
        // and rows, cells would be 8 wide: x = 20 gives 21, column 2 and 2 * 8 + 4 = 20, while y =
        // 20 ends one lower at 19.
        const float cw = float(w) / float(grid->m_X);
        const float ch = float(h) / float(grid->m_Y);
        const int32_t x1 = std::clamp(FaceFloor(x + 1.5f), 0, w - 1);
        const int32_t y1 = std::clamp(FaceFloor(y + 1.5f), 0, h - 1);
        x = float(FaceFloor(float(int32_t(float(x1) / cw)) * cw + cw / 2.0f));
        y = float(FaceFloor(float(int32_t(float(y1) / ch)) * ch + ch / 2.0f) - 1);
    }
    else
    {
        // Other grids have no cells to snap to, so the point is rounded to the nearest pixel and
        // held inside the bitmap.
        x = float(std::clamp(FaceFloor(x + 0.5f), 0, w - 1));
        y = float(std::clamp(FaceFloor(y + 0.5f), 0, h - 1));
    }
    marker->m_Position = MAT_Vector3{x, y, 0.0f};
    // Remembered per element, because without cells to search this is how
    // FaceEditor_RestoreColorMarker finds the place again.
    if (!m_ElementRecords.empty()) m_ElementRecords[size_t(m_SelectedElement)].m_Marker = MAT_Vector2{x, y};
}

void SGS_FaceEditor::FaceEditor_ApplyPickedColor()
{
    USI_Node* marker = Menu_FindNode(u"ColorPicker");
    // Until FaceEditor_BuildColorBitmap has run, the bitmap does not have this size and there is
    // no pixel to read.
    if (!marker || m_ColorBitmap.Bitmap_GetSize().x != kColorSize) return;
    const float px = marker->m_Position.x;
    const float py = marker->m_Position.y;
    // Written as negated tests so that NaN fails as well, and made before the casts to int. Values
    // between -1 and 0 pass and are cut to 0.
    if (!(px > -1.0f && px < float(kColorSize)) || !(py > -1.0f && py < float(kColorSize))) return;
    const int32_t x = int32_t(px);
    // The marker's y grows upward while bitmap rows run downward, so y = 0 reads the last row and
    // y = kColorSize - 1 reads row 0.
    const int32_t row = kColorSize - 1 - int32_t(py);
    if (x < 0 || x >= kColorSize || row < 0 || row >= kColorSize) return;
    const PIG_Color::BGRA_U8 pixel = m_ColorBitmap.Bitmap_GetRow(row)[x];
    const float rgb[3] = {float(pixel.r) / 255.0f, float(pixel.g) / 255.0f, float(pixel.b) / 255.0f};
    if (USI_Node* colour = Menu_FindNode(u"Color")) colour->m_Color = {rgb[0], rgb[1], rgb[2], 1.0f};
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    // The alpha is fixed at 1 and the pixel's own alpha is not used. The colour comes from the
    // drawn 8-bit pixel, so each channel is a multiple of 1/255.
    const float fractions[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    const MOS_StringTemp instance(m_InstanceName);
    const Text element = FaceEditor_GetSelectedElementName();
    const Text partner = FaceEditor_GetPartnerName();
    for (int32_t k = 0; k < 4; ++k)
    {
        const MOS_StringTemp state(kColorStates[k]);
        face->Face_SetStateFraction(instance, MOS_StringTemp(element), state, fractions[k], 0);
        if (!partner.StringMemory_IsEmpty())
            face->Face_SetStateFraction(instance, MOS_StringTemp(partner), state, fractions[k], 0);
    }
    FaceEditor_ApplyToUser(0);
}

void SGS_FaceEditor::FaceEditor_RestoreColorMarker()
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    const Text element = FaceEditor_GetSelectedElementName();
    const SGA_Face::ColorGrid* grid = face->Face_GetElementColors(MOS_StringTemp(element));
    if (grid && (grid->m_Flags & SGA_Face::ColorGrid::SAMPLE_MASK) == SGA_Face::ColorGrid::SAMPLE_POINT &&
        grid->m_X > 0 && grid->m_Y > 0 && !grid->m_Colors.empty())
    {
        float current[4];
        for (int32_t k = 0; k < 4; ++k)
            current[k] = face->Face_GetStateFloat(MOS_StringTemp(m_InstanceName), MOS_StringTemp(element),
                                                  MOS_StringTemp(kColorStates[k]), 1.0f);
        const int64_t cells = int64_t(grid->m_X) * grid->m_Y;
        // The last cell stands if no colour matches.
        int64_t found = cells - 1;
        for (int64_t i = 0; i < cells; ++i)
        {
            // Cells are counted from the bottom row, as the marker's y is. In a grid of 4 columns
            // and 3 rows, i = 5 is column 1 and grid row 3 - 1 - 1 = 1.
            const PIG_Color::RGBA_F32& c = grid->ColorGrid_At(int32_t(i % grid->m_X), grid->m_Y - 1 - int32_t(i / grid->m_X));
            // The tolerance is needed because a picked colour has passed through 8-bit pixels,
            // which can shift a channel by nearly 1/255, about 0.004. The first match wins when
            // two cells have the same colour.
            if (std::fabs(c.r - current[0]) <= 0.01f && std::fabs(c.g - current[1]) <= 0.01f &&
                std::fabs(c.b - current[2]) <= 0.01f && std::fabs(c.a - current[3]) <= 0.01f)
            {
                found = i;
                break;
            }
        }
        const float cw = float(kColorSize) / float(grid->m_X);
        const float ch = float(kColorSize) / float(grid->m_Y);
        const MAT_Vector2 centre{float(found % grid->m_X) * cw + cw / 2.0f, float(found / grid->m_X) * ch + ch / 2.0f};
        FaceEditor_SetColorMarker(centre, 1);
    }
    else if (!m_ElementRecords.empty())
        FaceEditor_SetColorMarker(m_ElementRecords[size_t(m_SelectedElement)].m_Marker, 1);
    // Restoring is not just a matter of display: the colour under the marker is written to the
    // element and its partner, and the face is applied.
    FaceEditor_ApplyPickedColor();
}

void SGS_FaceEditor::FaceEditor_PickColorAt(const MAT_Vector2& position)
{
    FaceEditor_SetColorMarker(position, 0);
    FaceEditor_ApplyPickedColor();
    // Starts or continues a drag and marks the face as changed before the buttons are updated, so
    // ResetButton becomes enabled. FaceEditor_SetColorMarker has already stored the place that the
    // update restores.
    m_Flags = (m_Flags | FLAG_COLOR_DRAG | FLAG_CHANGED) & ~uint32_t(FLAG_IDLE);
    FaceEditor_UpdateShaperButtons();
}

int32_t SGS_FaceEditor::ProcessInputEvent(USI_InputEvent& event)
{
    switch (event.type)
    {
    case USI_InputEvent::LEFT_DOWN:
    {
        USI_Node* bitmap = Menu_FindNode(u"ColorBitmap");
        // A press outside the colour bitmap ends any drag, so later moves do not pick a colour.
        // The press still returns 0.
        if (bitmap && Menu_GetHandler().PickNode(bitmap, event.position, 0))
            FaceEditor_PickColorAt(event.position);
        else
            m_Flags = (m_Flags & ~uint32_t(FLAG_COLOR_DRAG)) | FLAG_IDLE;
        return 0;
    }
    case USI_InputEvent::LEFT_UP:
        m_Flags = (m_Flags & ~uint32_t(FLAG_COLOR_DRAG)) | FLAG_IDLE;
        return 0;
    case USI_InputEvent::POINTER_MOVED:
        if (m_Flags & FLAG_COLOR_DRAG)
        {
            // Checks that the left button is still down: a move without it ends the drag even if
            // the release was never seen here.
            if (event.buttons & 1u)
                FaceEditor_PickColorAt(event.position);
            else
                m_Flags &= ~uint32_t(FLAG_COLOR_DRAG);
        }
        return 0;
    default:
        return 1;
    }
}

// ---- transform buttons ----

void SGS_FaceEditor::FaceEditor_UpdateShaperButtons()
{
    SGA_Face* face = m_Face.Get();
    if (!face) return;
    const Text element = FaceEditor_GetSelectedElementName();
    // Asks with the same state and step that a press would use, so a button is disabled when its
    // step is not possible. Only the selected element is asked, not its partner.
    for (const ShaperButton& button : kShaperButtons)
        FaceEditor_EnableNode(button.m_Name,
                              face->Face_CanStepState(MOS_StringTemp(m_InstanceName), MOS_StringTemp(element),
                                                      MOS_StringTemp(button.m_State), button.m_Step, 1));
    FaceEditor_EnableNode(u"ResetButton", (m_Flags & FLAG_CHANGED) ? 1 : 0);
    // Runs on every update, so each caller of this method also writes the marker's colour and
    // applies the face.
    FaceEditor_RestoreColorMarker();
}
