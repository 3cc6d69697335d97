// The edit field: a control that takes the keyboard focus and edits its text while it holds it. It
// shows its text (or a dimmed placeholder while empty) through the text nodes of its display, a row
// of bullets in place of a one-line password, the selection as inverted cells and a cursor node at
// the insertion point, scrolling the display to keep the cursor inside. It types, deletes, moves by
// characters, words and lines, selects with keys and the pointer, exchanges text with the clipboard
// and keeps at most MaxChars characters. Every change goes to the window's observers and to the
// edit's own events; the handler hears about the pointer shape, the cursor's screen position and
// the start and end of editing. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_visitor.h"

#include <cstdint>
#include <string>

class USI_Node_Text;

namespace EVS_Tag
{
struct TextChanged;
struct ShowContextMenu;
struct EnterPressed;
struct EditFinished;
} // namespace EVS_Tag

class USI_Node_Edit : public USI_NodeWithFields<USI_Node_Edit, USI_Node_Control>
{
    RTTI_DECLARE_CLASS(USI_Node_Edit)
    RTI_DECLARE_CLASS(USI_Node_Edit)

public:
    // Hands the shown text to every text node of the display and remembers the first. With a mask,
    // the nodes after the first show the mask (the first gets its bullets from the edit itself).
    class ReplaceTextsVisitor : public USI_Visitor
    {
    public:
        explicit ReplaceTextsVisitor(const MOS_StringT<24, 1>& text) : text(text) {}
        int32_t VisitPrimitive(USI_Node_Primitive* node) override;

        MOS_StringT<24, 1> text;
        MOS_StringT<24, 1> mask;
        int32_t masked = 0;
        USI_Node_Text* first = nullptr;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Edit> m_CountedInstance;

    // The node as an edit, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Edit>;

    // Keeps the first MaxChars characters; the flag puts the cursor at the end. Reports nothing.
    void SetText(const MOS_StringTemp& text, int32_t cursorToEnd);
    void SetCursorPosition(int32_t index);
    // Whether typing may insert the character (AllowedCharacters).
    bool IsAllowedCharacter(char16_t c) const;
    // Places the cursor node at CursorIndex and scrolls the display to keep it inside; the flag
    // makes its x the goal that Up and Down keep.
    void UpdateCursor(int32_t storeGoal);
    void BeginEditing();
    void EndEditing(int32_t cancel);
    // copyCut: not blind and a non-empty selection; hasText: the text is not empty.
    void QueryClipboardActions(int32_t& copyCut, int32_t& hasText) const;
    // Inserts before the character at the index and keeps the first MaxChars characters; 1.
    int32_t InsertText(const MOS_StringTemp& text, int32_t index);
    void DeleteSelection();
    void SetSelection(int32_t a, int32_t b);
    void ExtendSelectionToWord(int32_t index);
    // The next word start (+1) or the start of this or the previous word (-1); other directions
    // answer the index.
    int32_t FindWordBoundary(int32_t index, int32_t direction) const;
    static int32_t IsWordSeparator(char16_t c);
    // The character index nearest to a UI point; CursorIndex when there is no display text.
    int32_t GetIndexAtPoint(const MAT_Vector3& point);
    void SetCursorFromPoint(const MAT_Vector3& point, int32_t storeGoal);
    void ApplyShiftSelection();

    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Edit> Fields();
    // The group's resources, then the display: shown text, selection, alpha, bullets, wrapping.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Edit"; }
    void CollectStates(StateList& list) override;
    void Activate() override;
    void Deactivate(int32_t force) override;
    int32_t AcceptsFocus() override { return 1; }
    // Gaining the focus begins editing, losing it commits; a disabled edit answers 0.
    int32_t OnFocusChanged(int32_t gained) override;

    EVS_Event1<MOS_StringT<24, 1>, USI_Node_Edit, EVS_Tag::TextChanged> TextChanged;
    EVS_Event0<USI_Node_Edit, EVS_Tag::ShowContextMenu> ShowContextMenu;
    EVS_Event1<MOS_StringT<24, 1>, USI_Node_Edit, EVS_Tag::EnterPressed> EnterPressed;
    EVS_Event1<MOS_StringT<24, 1>, USI_Node_Edit, EVS_Tag::EditFinished> EditFinished;
    MOS_StringT<24, 1> Text;
    MOS_StringT<24, 1> ClickArea;
    MOS_StringT<24, 1> TextDisplay;
    MOS_StringT<24, 1> TextEmpty;
    MOS_StringT<24, 1> Cursor;
    int32_t EditOnActivate = 0;
    int32_t ReadOnly = 0;
    int32_t MaxChars = 256; // a negative value counts as 0
    // Set by code: the characters that typing may insert; empty allows every character.
    MOS_StringT<24, 1> AllowedCharacters;
    int32_t Multiline = 0;
    int32_t BlindMode = 0;
    int32_t IsEditing = 0;
    int32_t CursorIndex = 0;
    MOS_StringT<24, 1> SavedText;
    RTI_Pointer<USI_Node> CursorNode;
    // The cursor's place in the display text's own space; the cursor node stands there, carried into
    // its parent's space (the display may sit inside the field's padding).
    MAT_Vector2 CursorAt{0.0f, 0.0f};
    float GoalX = 0.0f;
    RTI_Pointer<USI_Node_Text> DisplayText;
    int32_t SelectionStart = -1;
    int32_t SelectionEnd = -1;
    int32_t DragMoved = 0;
    int32_t Dragging = 0;
    int32_t RightPressed = 0;
    float LastClickTime = 0.0f;
    MAT_Vector2 LastClickPos{0.0f, 0.0f};
    int32_t WordAnchor = -1;
    int32_t ClickAnchor = -1;
    int32_t PointerShapeSet = 0;

private:
    int32_t Length() const { return Text.StringMemory_GetLength(); }
    int32_t Limit() const { return MaxChars > 0 ? MaxChars : 0; }
    std::u16string Units() const;
    int32_t HasSelection() const { return SelectionStart != -1 && SelectionEnd != -1; }
    void UnsetSelection();
    // The selected characters (ends limited to the text).
    std::u16string SelectedText() const;
    void EnterState(const char16_t* left, const char16_t* entered);
    // The index at a point of the display text's own space, carried through the screen.
    int32_t IndexAtDisplayPoint(float x, float y);
    // Steps 3 to 7 of a placement: the cursor node at the index's position; answers its x in the
    // display text's space.
    float PlaceCursor(int32_t storeGoal);
    void PointerPress(const USI_InputEvent& event);
    void HandleEditingEvent(USI_InputEvent& event, int32_t& answer, int32_t& done);
};
