/*
 * Shows text in two ways: by pushing one string into the text nodes of an included layout, and by
 * laying out characters itself and drawing them into a bitmap. For the second, Render calls
 * Layout, which links document, paragraph, line, style run and character elements from the pools,
 * and DrawTree then walks them. CurrentFont and the pen are shared state: style elements set the
 * font, lines and characters move the pen. The tree is rebuilt on each Render, so pointers into it
 * must not be kept between frames.
 */
#include "ui/usi_node_rich_text.h"

#include "files/rti_archive.h"
#include "picture/font/pig_font.h"
#include "picture/font/pig_text_output.h"
#include "ui/usi_device.h"
#include "ui/usi_node_text.h"
#include "ui/usi_renderer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_ComplexText, "USI_Node_ComplexText", USI_Node_Reference)
RTI_DEFINE_CLASS(USI_Node_ComplexText, "USI_Node_ComplexText", "USI_Node_Reference")
RTTI_DEFINE_CLASS(USI_Node_RichText, "USI_Node_RichText", USI_Node_Primitive)
RTI_DEFINE_CLASS(USI_Node_RichText, "USI_Node_RichText", "USI_Node_Primitive")

namespace
{
using Element = USI_Node_RichText::Element;

constexpr int32_t kPoolBlock = 1024;
// The font the rich text switches to at its fourth character.
constexpr const char* kSecondFont = "gui/font/garamond_18pt";

// Adds the child at the end of the parent's chain and keeps the rule for back: the parent for a
// first child, the previous sibling for a later one. The child's own children stay attached, but
// its next is cut, so it must be unlinked from any other chain beforehand.
void AppendChild(Element* parent, Element* child)
{
    child->next = nullptr;
    if (!parent->firstChild)
    {
        parent->firstChild = child;
        child->back = parent;
        return;
    }
    Element* last = parent->firstChild;
    while (last->next) last = last->next;
    last->next = child;
    child->back = last;
}

void InsertAfter(Element* sibling, Element* element)
{
    element->next = sibling->next;
    element->back = sibling;
    if (sibling->next) sibling->next->back = element;
    sibling->next = element;
}

void Unlink(Element* element)
{
    Element* back = element->back;
    if (back)
    {
        // back may be the previous sibling or the parent; whichever of its pointers names the
        // element tells which, and that pointer is moved on.
        if (back->next == element)
            back->next = element->next;
        else if (back->firstChild == element)
            back->firstChild = element->next;
    }
    if (element->next) element->next->back = back;
    element->back = element->next = nullptr;
}

void MoveInto(Element* element, Element* parent)
{
    Unlink(element);
    AppendChild(parent, element);
}

PIG_Font* FindFont(const MOS_FileName& name)
{
    PIG_FontManager* manager = PIG_FontManager::FontManager_GetInstance();
    return manager ? manager->GetFont(name, 0) : nullptr;
}

// The character's glyph, or the space's when the font has none.
int32_t FindGlyph(PIG_Font* font, char16_t character, const PIG_FontGlyphSet::Glyph** glyph, PIG_Bitmap16** strip)
{
    return font->GetGlyph(character, glyph, strip) || font->GetGlyph(u' ', glyph, strip);
}
} // namespace

// ---- complex text ----

int32_t USI_Node_ComplexText::ReplaceTextsVisitor::VisitPrimitive(USI_Node_Primitive* node)
{
    if (USI_Node_Text* text = USI_Node_Text::DynamicCast(node))
    {
        text->Text = m_Text;
        text->CreateResources(0);
    }
    return 1;
}

USI_Fields<USI_Node_ComplexText> USI_Node_ComplexText::Fields()
{
    static constexpr USI_Field<USI_Node_ComplexText> fields[] = {
        {u"Text", &USI_Node_ComplexText::Text, USI_FieldKind::TEXT},
    };
    return fields;
}

void USI_Node_ComplexText::CreateResources(int32_t flag)
{
    // The base call may replace the whole included tree, so the text goes in afterwards; in the
    // other order, freshly loaded text nodes would keep the text from their file.
    USI_Node_Reference::CreateResources(flag);
    ReplaceTextsVisitor visitor(Text);
    VisitSubtree(visitor, 1);
}

// ---- rich text ----

USI_Node_RichText::LayoutPools::LayoutPools()
{
    elements.Reset(kPoolBlock, kPoolBlock);
    lines.Reset(kPoolBlock, kPoolBlock);
    styles.Reset(0, 16);
    characters.Reset(kPoolBlock, kPoolBlock);
}

void USI_Node_RichText::LayoutPools::Reset(int32_t count, int32_t step)
{
    elements.Reset(count, step);
    lines.Reset(count, step);
    styles.Reset(count, step);
    characters.Reset(count, step);
}

void USI_Node_RichText::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Primitive::DefineProperties(list);
    list.AddProperty(u"Text", new USI_Property::PropertyText(&Text));
    list.AddProperty(u"FontName", new USI_Property::PropertyDirectory(&FontName));
    list.AddProperty(u"TextAreaSize", new USI_Property::PropertyVector2(&TextAreaSize));
    auto* alignment = new USI_Property::PropertyEnum(&Alignment);
    alignment->SetValueArray(USI_Node_Text::GetAlignmentValues());
    list.AddProperty(u"Alignment", alignment);
    list.AddProperty(u"WrapText", new USI_Property::PropertyBool(&WrapText));
}

USI_Node* USI_Node_RichText::Clone()
{
    return USI_CloneNode<USI_Node_Primitive>(this, [this](USI_Node_RichText* text)
    {
        CloneText(text, u"Text", text->Text, Text);
        text->FontName = FontName;
        text->TextAreaSize = TextAreaSize;
        text->Alignment = Alignment;
        text->WrapText = WrapText;
    });
}

USI_Node_RichText::Element* USI_Node_RichText::NewElement(int32_t kind, void* data)
{
    Element* element = Pools.elements.Take();
    if (!element) return nullptr;
    *element = Element{kind, nullptr, nullptr, nullptr, data};
    return element;
}

USI_Node_RichText::LineRecord* USI_Node_RichText::NewLine(int32_t height)
{
    LineRecord* line = Pools.lines.Take();
    if (line) *line = LineRecord{height, 0};
    return line;
}

USI_Node_RichText::StyleRecord* USI_Node_RichText::NewStyle(const MOS_FileName& fontName)
{
    StyleRecord* style = Pools.styles.Take();
    if (!style) return nullptr;
    style->fontName = fontName;
    style->colour = PIG_Color::BGRA_U8{255, 255, 255, 255};
    return style;
}

void USI_Node_RichText::Layout()
{
    // The previous tree lives in these pools, so the root is cleared together with them. If an
    // early return follows, DrawTree finds a null root and draws nothing.
    Pools.Reset(kPoolBlock, kPoolBlock);
    DocumentRoot = nullptr;
    CurrentFont = FindFont(FontName);
    if (!CurrentFont) return;
    Element* document = NewElement(KIND_DOCUMENT, nullptr);
    Element* paragraph = NewElement(KIND_PARAGRAPH, nullptr);
    Element* line = NewElement(KIND_LINE, NewLine(CurrentFont->GetHeight()));
    Element* style = NewElement(KIND_STYLE, NewStyle(FontName));
    if (!document || !paragraph || !line || !style) return;
    // The root is set once the four fixed elements exist. A later return on an exhausted pool
    // leaves a shorter but still connected tree.
    DocumentRoot = document;
    AppendChild(document, paragraph);
    AppendChild(paragraph, line);
    AppendChild(line, style);
    if (uint32_t(Alignment) > 1u) return; // a centred rich text has no characters
    int32_t x = 0;
    for (int32_t i = 0; i < Text.StringMemory_GetLength(); ++i)
    {
        const char16_t unit = Text.StringMemory_GetText()[i];
        CharacterRecord* record = Pools.characters.Take();
        Element* character = record ? NewElement(KIND_CHARACTER, record) : nullptr;
        if (!character) return;
        *record = CharacterRecord{unit, i, 0};
        AppendChild(style, character);
        if (i == 3)
        {
            Element* run = NewElement(KIND_STYLE, NewStyle(MOS_FileName(kSecondFont)));
            if (!run) return;
            InsertAfter(style, run);
            FontName = MOS_FileName(kSecondFont);
            CurrentFont = FindFont(FontName);
            if (!CurrentFont) return;
            MoveInto(character, run);
            static_cast<LineRecord*>(line->data)->height = CurrentFont->GetHeight();
            style = run;
        }
        const PIG_FontGlyphSet::Glyph* glyph = nullptr;
        PIG_Bitmap16* strip = nullptr;
        // The step to the next character includes the space on both sides: left 1, width 8 and
        // right 1 give 10. When the font lacks even a space glyph, it is 0.
        const int32_t advance =
            FindGlyph(CurrentFont, unit, &glyph, &strip) ? glyph->left + glyph->width + glyph->right : 0;
        record->advance = advance;
        // Breaks before the character that would cross the width, without regard to words. At
        // width 100 and advance 10, x 90 gives exactly 100 and stays; x 95 gives 105, so the
        // character opens a new line and x becomes 10.
        if (float(x + advance) > TextAreaSize.x)
        {
            Element* next = NewElement(KIND_LINE, NewLine(CurrentFont->GetHeight()));
            // The continued run points to the same StyleRecord as the run it continues, so a
            // change to that record affects both lines.
            Element* run = NewElement(KIND_STYLE, style->data);
            if (!next || !run) return;
            InsertAfter(line, next);
            AppendChild(next, run);
            MoveInto(character, run);
            line = next;
            style = run;
            x = 0;
        }
        x += advance;
    }
}

void USI_Node_RichText::DrawCharacter(const CharacterRecord& character, PIG_Bitmap16& target)
{
    const PIG_FontGlyphSet::Glyph* glyph = nullptr;
    PIG_Bitmap16* strip = nullptr;
    if (CurrentFont && FindGlyph(CurrentFont, character.character, &glyph, &strip))
    {
        PIG_Rectangle destination;
        destination.left = PenX + glyph->left;
        // PenY is the bottom of the line, since DrawTree adds the line height before it reaches
        // the characters. With GlyphTop 0, PenY 20 and a font height of 18, the top is 2.
        destination.top = PenY - GlyphTop - CurrentFont->GetHeight();
        destination.right = destination.left + glyph->width;
        destination.bottom = destination.top + strip->Bitmap_GetHeight();
        PIG_Rectangle source{glyph->x, 0, glyph->x + glyph->width, strip->Bitmap_GetHeight()};
        // Clip to the picture, moving the source with the destination.
        if (destination.left < 0) source.left -= destination.left, destination.left = 0;
        if (destination.top < 0) source.top -= destination.top, destination.top = 0;
        const int32_t w = target.Bitmap_GetWidth(), h = target.Bitmap_GetHeight();
        // A glyph from 95 to 105 in a picture 100 wide loses 5 columns from both rectangles, which
        // keeps them the same size. The emptiness test below is for glyphs that lie wholly
        // outside.
        if (destination.right > w) source.right -= destination.right - w, destination.right = w;
        if (destination.bottom > h) source.bottom -= destination.bottom - h, destination.bottom = h;
        if (!destination.Rectangle_IsEmpty() && !source.Rectangle_IsEmpty())
            PIG_BlitGlyph16(*strip, target, source, destination, CurrentColor);
    }
    // The pen moves even when nothing was drawn, by the advance measured in Layout, so drawing
    // keeps to the line breaks made there.
    PenX += character.advance;
}

void USI_Node_RichText::DrawTree(PIG_Bitmap16& target)
{
    // Depth first: an element, its children, then its next siblings. The tree is five levels deep.
    auto walk = [&](auto&& self, Element* element) -> void
    {
        for (; element; element = element->next)
        {
            switch (element->kind)
            {
            case KIND_DOCUMENT:
                PenX = PenY = 0;
                break;
            case KIND_LINE:
                PenX = 0;
                PenY += static_cast<LineRecord*>(element->data)->height;
                break;
            case KIND_STYLE:
            {
                const auto* style = static_cast<StyleRecord*>(element->data);
                // Stays in force for the characters of this run. It has to be looked up again
                // because Layout left CurrentFont at the font of its last run.
                CurrentFont = FindFont(style->fontName);
                CurrentColor = style->colour;
                break;
            }
            case KIND_CHARACTER:
                DrawCharacter(*static_cast<CharacterRecord*>(element->data), target);
                break;
            default:
                break;
            }
            self(self, element->firstChild);
        }
    };
    walk(walk, DocumentRoot);
}

void USI_Node_RichText::Render()
{
    Layout();
    const int32_t width = int32_t(TextAreaSize.x), height = int32_t(TextAreaSize.y);
    if (width <= 0 || height <= 0) return;
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    // A GPU bitmap for this frame only.
    USI_Renderer::BitmapRef record = renderer->LoadBitmapRef({width, height}, MOS_FileName());
    if (USI_Renderer::Picture* picture = renderer->LockBitmap(record, USI_Renderer::PIXEL_4444))
    {
        PIG_Bitmap16& pixels = picture->pixels16;
        for (int32_t y = 0; y < pixels.Bitmap_GetHeight(); ++y)
            std::fill_n(pixels.Bitmap_GetRow(y), pixels.Bitmap_GetWidth(), uint16_t(0));
        // Tested after Layout, which may have changed FontName. Without a font the bitmap is still
        // unlocked and released, but not drawn.
        const bool hasFont = FindFont(FontName) != nullptr;
        if (hasFont) DrawTree(picture->pixels16);
        renderer->UnlockBitmap(record, nullptr);
        if (hasFont)
        {
            MAT_CoordinateSystem local;
            GetLocalTransform(local);
            local.axes.row[1] = local.axes.row[1] * -1.0f;
            renderer->PushState(local, m_Color);
            renderer->DrawPrimitive(this, record, 1);
            renderer->PopState();
        }
    }
    // Reached whether or not the lock succeeded, so the reference loaded above is given back on
    // both paths.
    renderer->ReleaseBitmapRef(record);
}

USI_Node* USI_Node_RichText::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    if (!flags && !PerformHitTest) return nullptr;
    const float w = TextAreaSize.x, h = TextAreaSize.y, eps = 0x1p-20f;
    // Shifts the point so that the area runs from 0 to w and from 0 to h. For w 200, h 40 and
    // alignment 1, the point (-50, 10) becomes (150, 30), a hit; alignment 0 leaves u at -50, a
    // miss.
    const float u = Alignment == 0 ? point.x : Alignment == 1 ? point.x + w : point.x + w * 0.5f;
    const float v = point.y + h * 0.5f;
    // The tolerance of 2^-20 lets points on the edge count. A NaN coordinate fails its comparisons
    // and picks nothing.
    return -u <= eps && u - w <= eps && -v <= eps && v - h <= eps ? this : nullptr;
}
