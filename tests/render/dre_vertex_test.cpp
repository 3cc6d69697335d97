/*
 * Checks vertex formats through the DRE_Vertex interface: how a format is described, how its
 * components are read and written, and how one format is assigned to another. A table test takes
 * shared prototypes and compares code, component mask, sizes, offsets, text and exported bytes
 * with literal values. The other tests fill vertices of their own and look at the text, at the raw
 * data bytes or at single components. No test depends on another, but inside the assignment test
 * later steps reuse values left by earlier ones.
 */
#include "render/dre_bitmap.h"
#include "render/dre_debug.h"
#include "render/dre_mesh.h"
#include "render/dre_particle.h"
#include "render/dre_sky_box.h"
#include "render/mesh/msh_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Copies exactly the reported number of characters, so the result does not depend on a terminator
// and outlives the temporary that Vertex_ToString returns.
std::string VertexText(const MOS_StringT<24, 1>& s)
{
    return std::string(s.StringMemory_GetText(), s.StringMemory_GetText() + s.StringMemory_GetLength());
}

struct VertexClassCase
{
    const char* name;
    // Not owned; the test also compares this address, so it must be the shared prototype and not
    // an equal vertex.
    const DRE_Vertex* prototype;
    int32_t code;
    // Bit t is set when component t has a count above zero. P1C1N1 has components 0, 2 and 5,
    // giving 1 + 4 + 32 = 37.
    int32_t mask;
    int32_t dataSize;
    // count and offset of each component type, -1 offset for an absent one
    int32_t count[DRE_Vertex::C_NUMOF];
    int32_t offset[DRE_Vertex::C_NUMOF];
    const char* text; // of the prototype
};

TEST(DreVertex, FormatsOfTheDrawingClassesAndTheMeshAliases)
{
    // Short count lists are filled up with zeros by the language. The offsets have to be written
    // out in full, because 0 is a real offset and absence needs -1.
    const VertexClassCase cases[] = {
        {"base", &DRE_Vertex::GetStaticBase(), -1, 0, 0, {}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, ""},
        {"P1",
         DRE_SkyBox::Vertex_P1::GetStaticPrototype(),
         0,
         1,
         12,
         {1},
         {0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         "VertexPosition:v0:0.0,0.0,0.0;"},
        {"P1C1N1",
         DRE_Debug::Vertex_P1C1N1::GetStaticPrototype(),
         322,
         37,
         40,
         {1, 0, 1, 0, 0, 1},
         {0, -1, 28, -1, -1, 12, -1, -1, -1, -1},
         "VertexPosition:v0:0.0,0.0,0.0;VertexColor:v0:0.0,0.0,0.0,0.0;VertexNormal:v0:0.0,0.0,0.0;"},
        {"BI4",
         DRE_Bitmap::Vertex_BI4::GetStaticPrototype(),
         54,
         64,
         4,
         {0, 0, 0, 0, 0, 0, 4},
         {-1, -1, -1, -1, -1, -1, 0, -1, -1, -1},
         "VertexBoneIndex:v0:0,v1:0,v2:0,v3:0;"},
        {"S4",
         DRE_Particle::Vertex_S4::GetStaticPrototype(),
         57,
         512,
         8,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0},
         "VertexIndex:v0:0,v1:0,v2:0,v3:0;"},
        {"P1N1T2",
         MSH_Geometry::P1N1T2::GetStaticPrototype(),
         148,
         21,
         40,
         {1, 0, 1, 0, 2},
         {0, -1, 12, -1, 24, -1, -1, -1, -1, -1},
         "VertexPosition:v0:0.0,0.0,0.0;VertexNormal:v0:0.0,0.0,0.0;VertexTexture:v0:0.0,0.0,v1:0.0,0.0;"},
        {"Rigid",
         DRE_Mesh::MeshVertexRigid::GetStaticPrototype(),
         8404,
         29,
         52,
         {1, 0, 1, 1, 2},
         {0, -1, 12, 24, 36, -1, -1, -1, -1, -1},
         nullptr},
        {"Animated",
         DRE_Mesh::MeshVertexAnimated::GetStaticPrototype(),
         34426295,
         221,
         72,
         {1, 0, 1, 1, 2, 0, 4, 4},
         {0, -1, 12, 24, 36, -1, 52, 56, -1, -1},
         nullptr},
    };
    for (const VertexClassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DRE_Vertex& v = *c.prototype;
        EXPECT_EQ(v.Vertex_GetFormat(), c.code);
        // Preset to a value that no row expects, so a mask left unwritten cannot pass by chance.
        int32_t mask = -5;
        EXPECT_EQ(*v.Vertex_GetComponents(&mask), c.mask);
        EXPECT_EQ(v.Vertex_GetDataSize(), c.dataSize);
        EXPECT_GE(v.Vertex_GetObjectSize(), c.dataSize + static_cast<int32_t>(sizeof(void*)));
        EXPECT_LE(v.Vertex_GetObjectSize(), 255);
        EXPECT_EQ(v.Vertex_GetPrototype(), c.prototype);
        for (int32_t t = 0; t < DRE_Vertex::C_NUMOF; ++t)
        {
            SCOPED_TRACE(t);
            EXPECT_EQ(v.Vertex_GetCount(t), c.count[t]);
            EXPECT_EQ(v.Vertex_GetSize(t), c.count[t] * DRE_Vertex::GetElementSize(t));
            // Asking for set 1 tests the step between sets as well as the start: the texture sets
            // of P1N1T2 begin at 24, so set 1 lies at 24 + 8 = 32. The step is added even where
            // only one set exists, while an absent component gives 0.
            EXPECT_EQ(v.Vertex_GetComponentOffset(t, 1),
                      c.offset[t] < 0 ? 0 : c.offset[t] + DRE_Vertex::GetElementSize(t));
        }
        // Rows with a null text skip the comparison, since a std::string must not be compared with
        // a null pointer.
        if (c.text)
        {
            EXPECT_EQ(VertexText(v.Vertex_ToString()), c.text);
        }
        // Export writes the data bytes and nothing more.
        uint8_t out[80];
        // The fill value marks untouched bytes. The largest format here takes 72 of the 80 bytes;
        // a row of 80 or more would need a bigger buffer, as the byte just past the data is read
        // below.
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(v.Vertex_WriteData(out), out + c.dataSize);
        EXPECT_EQ(out[c.dataSize], 0xAB);
    }
    // The mesh vertices are the mesh file formats themselves.
    EXPECT_EQ(DRE_Mesh::MeshVertexRigid::GetStaticPrototype(), MSH_Geometry::P1N1TA1T2::GetStaticPrototype());
    EXPECT_EQ(DRE_Mesh::MeshVertexAnimated::GetStaticPrototype(),
              MSH_Geometry::P1N1TA1T2B4::GetStaticPrototype());
}

TEST(DreVertex, TextsOfFilledVertices)
{
    DRE_Debug::Vertex_P1C1N1 debug;
    debug.Vertex_SetPosition(MAT_Vector3{1, 2.5f, 0});
    debug.Vertex_SetColor(MAT_Vector4{1, 1, 1, 1});
    debug.Vertex_SetNormal(MAT_Vector3{0, 0, 1});
    // The chosen values are exact at one decimal place, so the expected text involves no rounding.
    EXPECT_EQ(VertexText(debug.Vertex_ToString()),
              "VertexPosition:v0:1.0,2.5,0.0;VertexColor:v0:1.0,1.0,1.0,1.0;"
              "VertexNormal:v0:0.0,0.0,1.0;");
    DRE_Bitmap::Vertex_BI4 corner;
    // Without a set number the index goes to set 0; the other three still read 0.
    corner.Vertex_SetBoneIndex(3);
    EXPECT_EQ(VertexText(corner.Vertex_ToString()), "VertexBoneIndex:v0:3,v1:0,v2:0,v3:0;");
}

TEST(DreVertex, AbsentSetsReadDefaultsAndTakeWritesInScratch)
{
    MSH_Geometry::P1N1T1 one;
    one.Vertex_SetTexture(MAT_Vector2{0.25f, 0.75f});
    // The format has one texture set, so sets 2 and -1 read the default 0.5 and are not clamped to
    // set 0, which holds 0.25.
    EXPECT_EQ(one.Vertex_GetTexture(2).x, 0.5f);
    EXPECT_EQ(one.Vertex_GetTexture(2).y, 0.5f);
    EXPECT_EQ(one.Vertex_GetTexture(-1).x, 0.5f);
    EXPECT_EQ(one.Vertex_GetTexture(0).x, 0.25f);

    // Writes through the accessors of a component the format lacks land in no vertex.
    DRE_Debug::Vertex_P1C1N1 coloured;
    coloured.Vertex_SetColor(MAT_Vector4{0.1f, 0.2f, 0.3f, 0.4f});
    MSH_Geometry::P1N1T0 plain;
    plain.Vertex_SetPosition(MAT_Vector3{1, 2, 3});
    // Vertex_WriteData is given no length, so each buffer must match its format: 12 + 12 bytes for
    // position and normal, 40 with the colour.
    uint8_t before[24], colouredBefore[40];
    plain.Vertex_WriteData(before);
    coloured.Vertex_WriteData(colouredBefore);
    *plain.Vertex_ColorRef() = MAT_Vector4{9, 9, 9, 9};
    *plain.Vertex_ColorRef(3) = MAT_Vector4{8, 8, 8, 8};
    *plain.Vertex_MutableColor() = MAT_Vector4{7, 7, 7, 7};
    *coloured.Vertex_ColorRef(1) = MAT_Vector4{6, 6, 6, 6};
    uint8_t after[24], colouredAfter[40];
    plain.Vertex_WriteData(after);
    coloured.Vertex_WriteData(colouredAfter);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(std::memcmp(colouredBefore, colouredAfter, sizeof colouredBefore), 0);
    // The colour still reads 0 after 9, 8 and 7 were written through the references, so reads of
    // an absent component do not return what was written to scratch.
    EXPECT_EQ(plain.Vertex_GetColor().x, 0.0f);
    // The present component is written in place through either pair.
    coloured.Vertex_ColorRef()->w = 1.0f;
    coloured.Vertex_MutableColor(0)->x = 0.5f;
    EXPECT_EQ(coloured.Vertex_GetColor().w, 1.0f);
    EXPECT_EQ(coloured.Vertex_GetColor().x, 0.5f);
}

// Assignment works component by component and set by set: what both formats have is copied, and
// what only the receiver has stays.
TEST(DreVertex, AssignmentBetweenFormats)
{
    using M = MSH_Geometry;
    // Two texture sets into one: position, normal and the first set.
    M::P1N1T2 two;
    two.Vertex_SetPosition(MAT_Vector3{1, 2, 3});
    two.Vertex_SetNormal(MAT_Vector3{0, 1, 0});
    two.Vertex_SetTexture(0, MAT_Vector2{0.1f, 0.2f});
    two.Vertex_SetTexture(1, MAT_Vector2{0.3f, 0.4f});
    M::P1N1T1 one;
    one.Vertex_Assign(two);
    EXPECT_EQ(one.Vertex_GetPosition().y, 2.0f);
    EXPECT_EQ(one.Vertex_GetNormal().y, 1.0f);
    // Exact comparison is right here because the float is copied without arithmetic.
    EXPECT_EQ(one.Vertex_GetTexture(0).x, 0.1f);
    // The reverse keeps the receiver's second set.
    one.Vertex_SetTexture(MAT_Vector2{0.7f, 0.8f});
    two.Vertex_Assign(one);
    EXPECT_EQ(two.Vertex_GetTexture(0).x, 0.7f);
    EXPECT_EQ(two.Vertex_GetTexture(1).x, 0.3f);

    // Only bone indices reach the bitmap vertex; a format without them changes nothing.
    M::P1N1T1B4 skinned;
    skinned.Vertex_SetBoneIndex(2, 9);
    DRE_Bitmap::Vertex_BI4 corner;
    // A non-zero start value shows that the assignment also copies zeros: v0 goes from 1 back to
    // 0.
    corner.Vertex_SetBoneIndex(0, 1);
    corner.Vertex_Assign(skinned);
    EXPECT_EQ(VertexText(corner.Vertex_ToString()), "VertexBoneIndex:v0:0,v1:0,v2:9,v3:0;");
    // Set again because the assignment above cleared it; otherwise an unchanged value could not be
    // told from a zeroed one.
    corner.Vertex_SetBoneIndex(0, 1);
    corner.Vertex_Assign(one);
    EXPECT_EQ(corner.Vertex_GetBoneIndex(0), 1);

    // Colour is carried only by the debug vertex: it keeps its colour, takes position and normal.
    DRE_Debug::Vertex_P1C1N1 debug;
    debug.Vertex_SetColor(MAT_Vector4{0.5f, 0.5f, 0.5f, 1});
    debug.Vertex_Assign(two);
    // Still 3 after the assignment from the one-set vertex, which had itself received this
    // position earlier.
    EXPECT_EQ(debug.Vertex_GetPosition().z, 3.0f);
    EXPECT_EQ(debug.Vertex_GetNormal().y, 1.0f);
    EXPECT_EQ(debug.Vertex_GetColor().x, 0.5f);
    DRE_Debug::Vertex_P1C1N1 other;
    other.Vertex_Assign(debug); // same code: a straight copy, colour included
    EXPECT_EQ(other.Vertex_GetColor().w, 1.0f);

    // Equal codes copy the 52 data bytes straight.
    DRE_Mesh::MeshVertexRigid rigid;
    M::P1N1TA1T2 file;
    file.Vertex_SetTangent(MAT_Vector3{4, 5, 6});
    file.Vertex_SetTexture(1, MAT_Vector2{0.9f, 0.25f});
    rigid.Vertex_Assign(file);
    // Compares only the data bytes, not the whole objects, and so includes components that were
    // never set here.
    EXPECT_EQ(std::memcmp(rigid.Vertex_GetDataPointer(), file.Vertex_GetDataPointer(), 52), 0);

    // Particle values: index 4 and -1 change nothing; a fresh vertex reads 0 until reset.
    DRE_Particle::Vertex_S4 particle;
    // Valid indices run from 0 to 3, so these two calls try the first value past each end.
    particle.Vertex_SetIndex(4, 7);
    particle.Vertex_SetIndex(-1, 7);
    EXPECT_EQ(particle.Vertex_GetIndex(3), 0);
    particle.Vertex_ResetComponents();
    EXPECT_EQ(particle.Vertex_GetIndex(3), 0xFFFF);
    // The caller owns the new vertex, hence the unique_ptr. It holds the reset value 0xFFFF, not
    // the 0 of a freshly declared one.
    std::unique_ptr<DRE_Vertex> copy(particle.Vertex_New(1));
    EXPECT_EQ(copy->Vertex_GetIndex(0), 0xFFFF);
}

} // namespace
