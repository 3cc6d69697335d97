// The face editor: a gallery window in which users reshape the face of their own avatar. The
// element gallery lists the face's elements, the item gallery the chosen element's items twelve
// to a page; eight buttons move, turn and scale the element one step and a picker colours it from
// the element's colour table. Linked pairs follow each other. Every change shows at once on the
// avatar; "ApplyButton" sends the face to the presence server, any other close puts back the face
// the avatar had. Main thread only.
#pragma once

#include "asset/kinds/sga_face.h"
#include "picture/pig_bitmap.h"
#include "windows/mainmenu/sgs_gallery_base.h"

#include <cstdint>
#include <memory>
#include <vector>

class DRE_Texture;
class SGD_Visual;
class SGS_MessageBox;
class SGS_User;
class SGS_Visual;

class SGS_FaceEditor : public SGS_GalleryBase
{
    RTTI_DECLARE_CLASS(SGS_FaceEditor)

public:
    enum FACE_EDITOR_FLAG : uint32_t
    {
        FLAG_COLOR_DRAG = 1,
        FLAG_IDLE = 2,
        FLAG_CHANGED = 4,
        FLAG_SAVED = 8,
    };

    // What the editor keeps of each listed element while it exists.
    struct ElementRecord
    {
        MAT_Vector2 m_Marker{0.0f, 0.0f};
        int32_t m_ItemPage = 0;
    };

    // One transform button: the state it steps and the steps of the element and of its partner.
    struct ShaperButton
    {
        const char16_t* m_Name;
        const char16_t* m_State;
        int32_t m_Step;
        int32_t m_PartnerStep;
    };
    static const ShaperButton kShaperButtons[8];

    static constexpr int32_t kItemsPerPage = 12;
    static constexpr int32_t kElementSlots = 6;
    static constexpr int32_t kColorSize = 64;
    static constexpr float kFade = 0.2f;
    static constexpr int32_t kBoxSaveChanges = 13;
    static constexpr int32_t kBoxReset = 14;

    SGS_FaceEditor();
    ~SGS_FaceEditor() override;

    // ---- run ----
    void FaceEditor_Start(SGS_Member* avatar);
    void FaceEditor_BuildWindows();
    void FaceEditor_ApplyToUser(int32_t force);
    void FaceEditor_UpdateDebugText(const SGA_Face::StateValue* state);
    int32_t FaceEditor_IsIdle() const { return (m_Flags & FLAG_IDLE) ? 1 : 0; }
    int32_t Menu_HasNoWindow() override { return FaceEditor_IsIdle(); }

    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // ---- galleries ----
    void FaceEditor_ShowElementPage(int32_t page);
    void FaceEditor_SelectElement(int32_t index);
    void FaceEditor_SelectItem(int32_t item);
    void FaceEditor_SetElementItem(int32_t element, int32_t item);
    void Gallery_FillActivePage() override;
    void Gallery_HandleItemSelection(int32_t) override {}

    // ---- colour picker and transform buttons ----
    void FaceEditor_BuildColorBitmap();
    void FaceEditor_SetColorMarker(const MAT_Vector2& point, int32_t inPicker);
    void FaceEditor_ApplyPickedColor();
    void FaceEditor_UpdateShaperButtons();

    // ---- handlers ----
    void FaceEditor_OnFaceAssetEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void FaceEditor_OnSaveAnswer(const EVS_RecordT<int32_t>& record);
    void FaceEditor_OnResetAnswer(const EVS_RecordT<int32_t>& record);
    void FaceEditor_OnHidden(const EVS_RecordT<>& record);
    void FaceEditor_OnUserFaceUpdated();
    void FaceEditor_OnFaceTexture(const EVS_RecordT<const Text*, DRE_Texture*, int32_t>& record);
    void FaceEditor_OnAttachment(const EVS_RecordT<SGS_Visual*, SGA_Asset::ASSET_EVENT, int32_t>& record);

    // ---- state ----
    uint32_t FaceEditor_GetFlags() const { return m_Flags; }
    SGS_User* FaceEditor_GetUser() const;
    SGA_Face* FaceEditor_GetFace() const;
    SGS_MessageBox* FaceEditor_GetMessageBox() const;
    int32_t FaceEditor_GetElementCount() const { return m_ElementCount; }
    int32_t FaceEditor_GetElementPage() const { return m_ElementPage; }
    int32_t FaceEditor_GetSelectedElement() const { return m_SelectedElement; }
    int32_t FaceEditor_GetSelectedItem() const { return m_SelectedItem; }
    const std::vector<ElementRecord>& FaceEditor_GetElementRecords() const { return m_ElementRecords; }
    const PIG_Bitmap32& FaceEditor_GetColorBitmap() const { return m_ColorBitmap; }
    const Text& FaceEditor_GetStartFace() const { return m_StartFace; }
    const Text& FaceEditor_GetBaseFace() const { return m_BaseFace; }
    const Text& FaceEditor_GetRemovedHat() const { return m_RemovedHat; }
    static const char16_t* FaceEditor_GetInstanceName() { return u"editor"; }

private:
    enum HANDLER : int32_t
    {
        F_FACE_ASSET,
        F_SAVE_ANSWER,
        F_RESET_ANSWER,
        F_HIDDEN,
        F_FACE_TEXTURE,
        F_ATTACHMENT,
        F_COUNT,
    };

    SGD_Visual* FaceEditor_GetVisualData() const;
    Text FaceEditor_GetSelectedElementName() const;
    Text FaceEditor_GetPartnerName() const;
    int32_t FaceEditor_GetElementSlotCount() const;
    void FaceEditor_EnableNode(const char16_t* name, int32_t enable) const;
    void FaceEditor_Save(int32_t fromApply);
    void FaceEditor_HideAndDelete();
    void FaceEditor_PutHatBack();
    void FaceEditor_LoadBaseFace();
    void FaceEditor_RestoreColorMarker();
    // Finds or makes the "facechanges" box and starts it with the type; null when none could be made.
    SGS_MessageBox* FaceEditor_OpenBox(int32_t type);
    void FaceEditor_DeleteBox();
    void FaceEditor_PickColorAt(const MAT_Vector2& position);

    EVS_HandlerTemplate<SGS_FaceEditor> m_Handlers[F_COUNT];
    uint32_t m_Flags = FLAG_IDLE;
    RTTI_Reference<SGS_User> m_User;
    RTTI_Reference<SGA_Face> m_Face;
    RTTI_Reference<SGS_MessageBox> m_MessageBox;
    USI_Node* m_ElementWindow = nullptr; // nodes of the own layout
    USI_Node* m_ItemWindow = nullptr;
    USI_Node* m_ShaperWindow = nullptr;
    int32_t m_ElementCount = 0;
    int32_t m_ElementPage = 0;
    int32_t m_SelectedElement = 0;
    std::vector<ElementRecord> m_ElementRecords;
    int32_t m_SelectedItem = 0;
    PIG_Bitmap32 m_ColorBitmap;
    Text m_InstanceName = Text(u"editor");
    Text m_StartFace;
    Text m_BaseFace;
    std::vector<std::unique_ptr<ItemHelper>> m_ElementHelpers;
    Text m_RemovedHat;
    int32_t m_InstanceMade = 0;
    // 1 between the hub's open and close announcements.
    int32_t m_Announced = 0;
};
