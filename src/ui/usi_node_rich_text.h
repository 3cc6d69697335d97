// Two further text nodes. The complex text is a reference whose every text node below it shows the
// complex text's one "Text" once resources are created. The rich text lays its text out as a tree
// of paragraphs, lines, style runs and characters in four element pools, and draws the glyphs of
// that tree into a fresh GPU bitmap every frame. Main thread only.
#pragma once

#include "base/con_pool.h"
#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_primitive.h"
#include "ui/usi_node_reference.h"
#include "ui/usi_visitor.h"

#include <cstdint>

class PIG_Font;

class USI_Node_ComplexText : public USI_NodeWithFields<USI_Node_ComplexText, USI_Node_Reference>
{
    RTTI_DECLARE_CLASS(USI_Node_ComplexText)
    RTI_DECLARE_CLASS(USI_Node_ComplexText)

public:
    // Gives every text node it visits the held text and lays it out at once.
    class ReplaceTextsVisitor : public USI_Visitor
    {
    public:
        explicit ReplaceTextsVisitor(const MOS_StringT<24, 1>& text) : m_Text(text) {}
        int32_t VisitPrimitive(USI_Node_Primitive* node) override;

        MOS_StringT<24, 1> m_Text;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_ComplexText> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_ComplexText>;

    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_ComplexText> Fields();
    // The reference's work, then the text goes into every text node below.
    void CreateResources(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"ComplexText"; }

    MOS_StringT<24, 1> Text;
};

class USI_Node_RichText : public USI_Node_Primitive
{
    RTTI_DECLARE_CLASS(USI_Node_RichText)
    RTI_DECLARE_CLASS(USI_Node_RichText)

public:
    enum ElementKind : int32_t
    {
        KIND_DOCUMENT = 1,
        KIND_PARAGRAPH = 2,
        KIND_LINE = 3,
        KIND_STYLE = 4,
        KIND_CHARACTER = 5,
    };
    // A node of the layout tree: back is the previous sibling, or the parent of a first child.
    struct Element
    {
        int32_t kind = 0;
        Element* back = nullptr;
        Element* next = nullptr;
        Element* firstChild = nullptr;
        void* data = nullptr;
    };
    struct LineRecord
    {
        int32_t height = 0;
        int32_t reserved = 0;
    };
    struct StyleRecord
    {
        MOS_FileName fontName;
        PIG_Color::BGRA_U8 colour{255, 255, 255, 255};
    };
    struct CharacterRecord
    {
        char16_t character = 0;
        int32_t index = 0;
        int32_t advance = 0;
    };
    struct LayoutPools
    {
        LayoutPools();
        // Every pool to one block of count elements growing by step.
        void Reset(int32_t count, int32_t step);

        CON_PoolD<Element> elements;
        CON_PoolD<LineRecord> lines;
        CON_PoolD<StyleRecord> styles;
        CON_PoolD<CharacterRecord> characters;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_RichText> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_RichText>;

    // Lays the text out, then draws it into this frame's bitmap.
    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem&, GEO_Box&) override { return 0; }
    void DefineProperties(USI_PropertyList& list) override;
    void CreateResources(int32_t) override {}
    int32_t Validate(int32_t) override { return 1; }
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"RichText"; }
    void ReleaseResources() override {}
    // The text area, placed as the text node places its bitmap.
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    int32_t GetExtent(MAT_Vector2&, MAT_Vector2&) override { return 0; }

    // Builds the layout tree from the text; without a font nothing is built.
    void Layout();
    // Draws the tree's glyphs into the picture.
    void DrawTree(PIG_Bitmap16& target);

    LayoutPools Pools;
    Element* DocumentRoot = nullptr;
    MOS_StringT<24, 1> Text;
    MOS_FileName FontName;
    MAT_Vector2 TextAreaSize{0.0f, 0.0f};
    int32_t Alignment = 0;
    int32_t WrapText = 1;
    int32_t GlyphTop = 0;
    int32_t PenX = 0;
    int32_t PenY = 0;
    PIG_Font* CurrentFont = nullptr;
    PIG_Color::BGRA_U8 CurrentColor{255, 255, 255, 255};

private:
    Element* NewElement(int32_t kind, void* data);
    LineRecord* NewLine(int32_t height);
    StyleRecord* NewStyle(const MOS_FileName& fontName);
    void DrawCharacter(const CharacterRecord& character, PIG_Bitmap16& target);
};
