// The UI label: a leaf that lays one text out with a glyph-set font inside its text area, draws it
// once into a 16-bit bitmap, uploads that to the GPU and draws it every frame with an optional drop
// shadow and outline. It reads underline and colour tags, turns words that look like addresses into
// links and reports the pointer entering, leaving and clicking them. Links are only reported: the
// node never opens or runs one. Without a render device the text is still laid out (positions,
// sizes, commands); only the upload is skipped. CreateResources only records what to lay out: the
// layout runs when a result is first needed (drawing, the accessors below, picks, extents, links),
// from the settings as they were at that CreateResources. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/font/pig_text_output.h"
#include "picture/pig_bitmap.h"
#include "ui/usi_node_primitive.h"
#include "ui/usi_renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

class USI_Node_Text : public USI_Node_Primitive
{
    RTTI_DECLARE_CLASS(USI_Node_Text)
    RTI_DECLARE_CLASS(USI_Node_Text)

public:
    using CommandList = std::vector<std::unique_ptr<PIG_TextOutput::Command>>;

    USI_Node_Text();
    ~USI_Node_Text() override;

    // The node as a text node, or null when it is none (or null).
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Text>;

    // Runs the markup and link pass over the text: the text without its tags (with renderBB) and the
    // tag and link commands in the pass's order, positions in the returned text. One sweep.
    // The values of "Alignment": "Left", "Right", "Center".
    static const USI_Property::PropertyEnum::ValueList& GetAlignmentValues();

    static MOS_StringT<24, 1> ParseMarkup(const MOS_StringTemp& text, int32_t renderBB, int32_t renderURI,
                                          CommandList& commands);

    // Deletes the commands added by code.
    void ClearCommands();
    // Takes the command; it goes after the commands at the same or a lower position.
    void AddCommand(PIG_TextOutput::Command* command);
    // The recorded position of the character (the first for a negative index, the last past the end).
    MAT_Vector2 GetCharacterPosition(int32_t index);
    // Lays out; a single text lower than the area is then centred by VerticalOffset and laid out again.
    void CenterVertically();
    // Sets the text and lays it out; a single line wider than the area is cut at its end, with an
    // ellipsis after what is kept, so that it fits. Answers 1 when the text was cut.
    int32_t FitToArea(const MOS_StringT<24, 1>& text);
    // 1 when the character index lies inside a link, whose characters HoveredLink then holds.
    int32_t IsLinkAt(int32_t index);

    // Draws shadow, outline and text; recreates the bitmaps first when TextDirty is set.
    void Render() override;
    // Text nodes add nothing to bounding boxes.
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem&, GEO_Box&) override { return 0; }
    // Link events with a handler and RenderURI; then the node's default.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // The primitive's, then the text's properties.
    void DefineProperties(USI_PropertyList& list) override;
    // Asks for the text to be laid out and drawn into its bitmaps with the settings as they are now;
    // the flag is ignored.
    void CreateResources(int32_t flag) override;
    // The font, the area, the alignment and the outline thickness, reported in that order.
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Text"; }
    void ReleaseResources() override;
    // The laid-out text's rectangle from the -y edge of the area, edges included.
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    // The bitmap's rectangle by the alignment; always 1.
    int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size) override;
    // The primitive's record, the text ID and the text's settings.
    void RTI_Serialize(RTI_Archive& archive) override;

    // Runs the layout that the last CreateResources asked for, when it has not run yet.
    void UpdateLayout()
    {
        if (m_LayoutPending) RunPendingLayout();
    }
    // 1 while a layout asked for has not run.
    int32_t IsLayoutPending() const { return m_LayoutPending; }

    // Results of the last layout; each runs a pending layout first.
    const PIG_TextPositions& GetLayout() { return UpdateLayout(), Layout; }
    MAT_Vector2 GetTextSize() { return UpdateLayout(), TextSize; }
    int32_t GetTextWidth() { return UpdateLayout(), TextWidth; }
    int32_t GetTextHeight() { return UpdateLayout(), TextHeight; }
    int32_t GetFontHeight() { return UpdateLayout(), FontHeight; }
    int32_t GetMissingGlyph() { return UpdateLayout(), MissingGlyph; }
    PIG_Point GetBitmapSize() { return UpdateLayout(), BitmapSize; }
    PIG_Point GetOutlineBitmapSize() { return UpdateLayout(), OutlineBitmapSize; }
    const USI_Renderer::BitmapRef& GetTextBitmap() { return UpdateLayout(), TextBitmap; }
    const USI_Renderer::BitmapRef& GetOutlineBitmap() { return UpdateLayout(), OutlineBitmap; }
    const CommandList& GetMarkupCommands() { return UpdateLayout(), MarkupCommands; }
    // The text handed to the text output by the last layout (tags removed).
    const MOS_StringT<24, 1>& GetOutputText() { return UpdateLayout(), OutputText; }

    // First, beside the node's transform, the fields that every render walk reads (the layout's
    // bitmap and its size among them).
    int32_t TextDirty = 0;
    int32_t Alignment = 0; // 0 left, 1 right, 2 centre
    MAT_Vector2 ShadowOffset{0.0f, 0.0f};
    int32_t OutlineThickness = 0;

private:
    int32_t m_LayoutPending = 0;

protected:
    PIG_Point BitmapSize{0, 0};
    USI_Renderer::BitmapRef TextBitmap;

public:
    MOS_StringT<24, 1> Text;
    MOS_FileName FontName;
    MAT_Vector2 TextAreaSize{0.0f, 0.0f};
    int32_t WrapText = 0;
    int32_t RenderURI = 1;
    int32_t RenderBB = 0;
    PIG_Color::RGBA_F32 TextColor{1.0f, 1.0f, 1.0f, 1.0f};
    PIG_Color::RGBA_F32 ShadowColor{0.0f, 0.0f, 0.0f, 0.0f};
    PIG_Color::RGBA_F32 OutlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t HiddenText = 0; // a secret: the debug log shows bullets in place of the text
    int32_t HorizontalOffset = 0;
    int32_t VerticalOffset = 0;
    CommandList ExtraCommands; // kept ordered by position
    int32_t LinkHovered = 0;
    MOS_StringT<24, 1> HoveredLink;

private:
    // The settings a layout reads, as they were when it was asked for.
    struct LayoutInput
    {
        MOS_StringT<24, 1> text;
        MOS_FileName fontName;
        MAT_Vector2 areaSize{0.0f, 0.0f};
        int32_t alignment = 0;
        int32_t wrapText = 0;
        int32_t renderURI = 1;
        int32_t renderBB = 0;
        PIG_Color::RGBA_F32 textColor{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t outlineThickness = 0;
        int32_t horizontalOffset = 0;
        int32_t verticalOffset = 0;
        int32_t hiddenText = 0;
    };

    void RunPendingLayout();
    // Lays the text out, draws it and uploads the bitmaps.
    void LayOut(const LayoutInput& input);
    // Releases both bitmaps (logged at debug level 2).
    void ReleaseBitmaps(const LayoutInput& input);
    void MakeOutline(const PIG_Bitmap16& text, int32_t width, int32_t height, int32_t thickness);

protected:
    // Results of the last layout (BitmapSize and TextBitmap are above).
    PIG_TextPositions Layout;
    MAT_Vector2 TextSize{0.0f, 0.0f};
    PIG_Point OutlineBitmapSize{0, 0};
    USI_Renderer::BitmapRef OutlineBitmap;
    int32_t MissingGlyph = 0;
    int32_t FontHeight = 0;
    int32_t TextHeight = 0;
    int32_t TextWidth = 0;
    CommandList MarkupCommands; // in the pass's order
    MOS_StringT<24, 1> OutputText;

private:
    LayoutInput m_PendingInput;
    // ReleaseResources came after the pending CreateResources: the layout's bitmaps go again.
    int32_t m_PendingRelease = 0;
};
