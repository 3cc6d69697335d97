/*
 * Checks the material property model: how its members are read, written and copied, how derived
 * values are rebuilt from them, and how texture slots load and choose blending. Documents are
 * built as JSON or DES text by small helpers, fed to a fresh properties object, and the stored
 * values and result codes are compared. Most tests need no device; those on the device fixture
 * load real pictures written to a temporary folder. That folder is the process's current directory
 * while it lives, and class log switches are process state too, so tests that use them depend on
 * setup order.
 */
#include "render/material/dre_material.h"
#include "render/material/dre_material_properties.h"

#include "data/des_file.h"
#include "data/des_test_util.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "render/dre_color.h"
#include "render/dre_resource_manager.h"
#include "render/dre_substitution.h"
#include "render/render_painter.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using Str = MOS_StringT<24, 1>;
using PF = DRE_MaterialProperty::PROPERTY_FLAG;
using BM = DRE_MaterialBase::BLENDING_MODE;
using TF = DRE_MaterialTexture::TEXTURE_FLAG;

// Casts each 16-bit unit to char, so the result is faithful for ASCII text, which is what the
// names and log lines here hold.
std::string MaterialNarrow(const Str& s)
{
    std::string out;
    for (int32_t i = 0; i < s.StringMemory_GetLength(); ++i) out += char(s.StringMemory_GetText()[i]);
    return out;
}

// Widens char by char with no UTF-8 decoding, so the input has to be ASCII.
std::u16string MaterialWiden(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// A JSON document read from text.
struct MaterialJson
{
    explicit MaterialJson(const std::string& text)
    {
        // The parser takes a view, so the wide text needs a name that keeps it alive through the
        // call; a temporary inside the view would be gone too early.
        const std::u16string wide = MaterialWiden(text);
        ok = doc.Json_ReadFromString(JSN_View(wide.data(), int32_t(wide.size())), 0);
    }
    JSN_Json doc;
    int ok = 0;
};

// Turns the class's log on at the levels given ("w", "e", ...).
void MaterialEnableLog(RTTI_Class* cls, const char* levels)
{
    SwitchTable table;
    // The switch is keyed by a dash and the class name. It has to be in the table before the class
    // reads its switches on the next line, and the table is still in scope then.
    table.m_Values["-" + MaterialNarrow(cls->Class_GetName())] = levels;
    cls->Class_ReadLogSwitch();
}

// A DES section "M" read from the text of its items.
struct MaterialDes
{
    explicit MaterialDes(const std::string& items)
    {
        // The closing brace follows the items directly, so they must end in a newline.
        // "RenderOrder = 2.5\n" becomes "[M]\n{\nRenderOrder = 2.5\n}\n".
        const std::string text = "[M]\n{\n" + items + "}\n";
        DES_Section top;
        // Both steps must succeed for a result of 1. The section lookup is skipped when the load
        // fails, which leaves root as it was constructed.
        ok = file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"m.des", &top, 0) &&
             top.Section_FindSection(u"M", root, 0);
    }
    // Declared before root, so root is destroyed first and the file outlives the section found in
    // it.
    DES_File file;
    DES_Section root;
    int32_t ok = 0;
};

// A folder with small picture files, made the current directory while it lives.
struct MaterialTextureFolder
{
    MaterialTextureFolder()
    {
        // Must be read before the switch below, as the destructor returns to it. The random number
        // in the folder name keeps test processes running side by side apart.
        m_Previous = std::filesystem::current_path();
        m_Path = std::filesystem::temp_directory_path() / ("material_test_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_Path);
        std::filesystem::current_path(m_Path);
    }
    ~MaterialTextureFolder()
    {
        // Leaves the folder before deleting it, since Windows refuses to remove a current
        // directory. The error code overload keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::current_path(m_Previous);
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    // Writes three letters, not a picture. That is enough for a test that only looks for the file,
    // and it serves as a picture that cannot be decoded.
    void Add(const std::string& name)
    {
        // The name may carry folders, as in "base/inbase.png"; they are created first because
        // opening an output stream does not create them.
        std::filesystem::create_directories((m_Path / name).parent_path());
        std::ofstream(m_Path / name) << "png";
    }
    // A 4 x 4 PNG whose alpha is the given value, or runs from 0 to 255 when negative.
    void AddPicture(const std::string& name, int alpha)
    {
        std::filesystem::create_directories((m_Path / name).parent_path());
        PIG_Bitmap32 bitmap;
        bitmap.Reconstruct(4, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
            {
                PIG_Color::BGRA_U8& p = bitmap.Bitmap_At(x, y);
                p.b = uint8_t(40 * x), p.g = uint8_t(40 * y), p.r = 200;
                // A negative alpha gives a ramp over the 16 pixels: index 4 * y + x runs from 0 to
                // 15, and 17 * 15 = 255, so both fully clear and fully opaque pixels occur.
                p.a = uint8_t(alpha < 0 ? 17 * (4 * y + x) : alpha);
            }
        // A fatal failure here returns from this method and not from the calling test, which then
        // goes on without the picture.
        ASSERT_EQ(PIG_SaveBitmapToFile(MOS_FileName((m_Path / name).c_str()), bitmap, 0, MOS_StringTemp(), 95), 1);
    }
    std::filesystem::path m_Previous, m_Path;
};

TEST(MaterialModel, DefaultsOfEveryBlock)
{
    DRE_MaterialProperties p;
    const DRE_MaterialBase& b = p.Base.m_Value;
    EXPECT_EQ(b.BaseMaterialVersion.m_Value, 4u);
    // Bits 0 and 1, which the key reads below show to be DepthRead and DepthWrite. Other tests
    // build on this 3 when they expect sums such as 3 | 4 or 3 | 512.
    EXPECT_EQ(b.BaseFlags.m_Value, 3u);
    // The largest int32_t. The key reads use it to recognise a member that was left alone.
    EXPECT_EQ(b.BaseRenderOrder.m_Value, 2147483647);
    EXPECT_EQ(b.BaseShaderType.m_Value.m_Value, 0);
    EXPECT_FLOAT_EQ(b.BaseShaderGamma.m_Value, 2.2f);
    EXPECT_EQ(b.BaseShaderExposure.m_Value, 0.0f);
    EXPECT_EQ(b.BaseShaderAmbientFactor.m_Value, 1.0f);
    EXPECT_EQ(b.BaseShaderLightFactor.m_Value, 3.0f);
    EXPECT_EQ(b.BaseShaderGlassFactor.m_Value, 1.0f);
    // Value 3 is Undefined, the mode that the diffuse update later replaces with a definite one.
    EXPECT_EQ(b.BaseBlendingMode.m_Value.m_Value, 3);
    EXPECT_FLOAT_EQ(b.BaseShowHideDuration.m_Value, 0.1f);
    const DRE_MaterialDiffuse& d = p.Diffuse.m_Value;
    // Comparing the four as one vector of ints shows them all as numbers on a failure.
    EXPECT_EQ((std::vector<int>{d.DiffuseAlphaThresholdOpaque.m_Value, d.DiffuseAlphaOffsetOpaque.m_Value,
                                d.DiffuseAlphaThresholdTransparent.m_Value, d.DiffuseAlphaOffsetTransparent.m_Value}),
              (std::vector<int>{244, 96, 1, 0}));
    EXPECT_EQ(d.DiffuseColor.m_Value.a, 1.0f);
    EXPECT_EQ(p.Occlusion.m_Value.OcclusionAmount.m_Value, 0.5f);
    DRE_MaterialLegacy legacy;
    EXPECT_EQ(MaterialNarrow(legacy.LegacyVertexShaderName.m_Value), "default");
    EXPECT_EQ(MaterialNarrow(legacy.LegacyPixelShaderName.m_Value), "default");
    EXPECT_EQ(MaterialNarrow(legacy.LegacyBlendMode.m_Value), "Opaque");
    // Slot 14 carries its own index as purpose, although the purpose table has no text for 14.
    EXPECT_EQ(legacy.m_Textures[14].TexturePurpose.m_Value.m_Value, 14);

    // Flags of each block: disabled; specular and reflective Blinn-Phong only, metalness and
    // roughness PBR only.
    struct Row
    {
        const DRE_MaterialProperty* block;
        uint32_t flags;
    };
    // Bit 0 is IsEnabled, bit 1 admits Blinn-Phong and bit 2 PBR. A disabled block for both
    // shaders therefore has 2 + 4 = 6, and one limited to a single shader has 4 or 2.
    const Row rows[] = {{&p.Base.m_Value, 6},     {&p.Diffuse.m_Value, 6},   {&p.Occlusion.m_Value, 6},
                        {&p.Emissive.m_Value, 6}, {&p.Normal.m_Value, 6},    {&p.Metalness.m_Value, 4},
                        {&p.Roughness.m_Value, 4}, {&p.Specular.m_Value, 2}, {&p.Reflective.m_Value, 2}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.block->PropertyFlags.m_Value, r.flags);
        EXPECT_EQ(r.block->Property_IsFlagMissing(PF::IsEnabled), 1);
    }
    DRE_MaterialBase::MATERIAL_FLAG flag;
    // The enum holds a bit number and not a mask: the text gives 9, and 1 << 9 = 512 is what
    // appears in BaseFlags.
    ASSERT_TRUE(flag.StaticEnumBase_FromString(u"IsAutoGenerated"));
    EXPECT_EQ(1u << flag.m_Value, 512u);
    // The suffix begins with a space, so it can be appended to a name as it is.
    EXPECT_EQ(MaterialNarrow(DRE_MaterialBase::GetStaticAutoGeneratedSuffix()), " (auto-generated)");
    EXPECT_EQ(std::string(p.Diffuse.Member_GetTypeName()), "DRE_MaterialDiffuse");
    EXPECT_EQ(std::string(b.BaseBlendingMode.Member_GetClassName()), "BaseBlendingMode");
}

// A slot's IsEnabled counts only when every enclosing block is enabled too.
TEST(MaterialModel, FlagRuleLooksThroughEnclosingBlocks)
{
    DRE_MaterialProperties p;
    DRE_MaterialTexture& slot = p.Diffuse.m_Value.DiffuseTexture.m_Value;
    // Sets the slot's own bit while its Diffuse block is still disabled, so the slot must still
    // count as disabled.
    slot.PropertyFlags.m_Value |= 1;
    EXPECT_EQ(slot.Property_IsFlagMissing(PF::IsEnabled), 1);
    EXPECT_EQ(slot.Property_IsFlagSet(PF::IsEnabled), 0);
    // Only the block changes here, yet the slot's answer turns: the rule is evaluated on each
    // question and not stored in the slot.
    p.Diffuse.m_Value.PropertyFlags.m_Value |= 1;
    EXPECT_EQ(slot.Property_IsFlagSet(PF::IsEnabled), 1);
    // A slot constructed on its own has no enclosing block, so its own bit decides alone.
    DRE_MaterialTexture plain(0);
    plain.PropertyFlags.m_Value |= 1;
    EXPECT_EQ(plain.Property_IsFlagMissing(PF::IsEnabled), 0);
}

// Reads of single members by key, JSON and DES, with their result codes and stored values.
TEST(MaterialModel, KeyReads)
{
    struct Case
    {
        const char* name;
        bool json;
        std::string text; // the group the member reads from
        // Picks the member under test out of the properties object made for the case, so one table
        // can cover members of different blocks and types.
        std::function<DRE_MaterialMember&(DRE_MaterialProperties&)> member;
        // The code the read returns. 3 means a value was stored; 2 means the key was found but its
        // value is no item of the enum; 1 means the key is absent or its value is of a kind the
        // member does not take. With 1 and 2 the old value stays.
        int result;
        std::function<void(DRE_MaterialProperties&)> check;
    };
    auto renderOrder = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& { return p.Base.m_Value.BaseRenderOrder; };
    auto thres = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& {
        return p.Diffuse.m_Value.DiffuseAlphaThresholdOpaque;
    };
    auto blend = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& { return p.Base.m_Value.BaseBlendingMode; };
    auto flags = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& { return p.Base.m_Value.BaseFlags; };
    auto color = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& { return p.Diffuse.m_Value.DiffuseColor; };
    auto tiling = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& {
        return p.Diffuse.m_Value.DiffuseTexture.m_Value.TextureTranslation;
    };
    auto shader = [](DRE_MaterialProperties& p) -> DRE_MaterialMember& { return p.Base.m_Value.BaseShaderType; };
    // The same input can differ by format: 2.5 for an integer is passed over in JSON but cut to 2
    // in DES. A byte keeps the low eight bits, so 300 becomes 300 - 256 = 44. Flags change bit by
    // bit from the default 3: DepthRead 256 clears bit 0 and DoubleSided 2 sets bit 2, giving 6.
    // When "Flags" is a number and not a group, the flag keys are looked up beside it, so
    // DepthWrite false turns 3 into 1. Enum texts are case-sensitive: "PBR" is taken, "pbr" is
    // not.
    const std::vector<Case> cases = {
        {"json real s32", true, R"({"RenderOrder": 2.5})", renderOrder, 1,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseRenderOrder.m_Value, 2147483647); }},
        {"des real s32", false, "RenderOrder = 2.5\n", renderOrder, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseRenderOrder.m_Value, 2); }},
        {"u8 low bits", true, R"({"AlphaThresOpaque": 300})", thres, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Diffuse.m_Value.DiffuseAlphaThresholdOpaque.m_Value, 44); }},
        {"u8 boolean", true, R"({"AlphaThresOpaque": true})", thres, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Diffuse.m_Value.DiffuseAlphaThresholdOpaque.m_Value, 1); }},
        {"enum text", true, R"({"BlendMode": "Alpha"})", blend, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseBlendingMode.m_Value.m_Value, BM::Alpha); }},
        {"enum number out of range", true, R"({"BlendMode": 7})", blend, 2,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 3); }},
        {"enum unknown text des", false, "BlendMode = \"Mix\"\n", blend, 2,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 3); }},
        {"shader PBR", true, R"({"ShaderType": "PBR"})", shader, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseShaderType.m_Value.m_Value, 1); }},
        {"shader pbr", true, R"({"ShaderType": "pbr"})", shader, 2,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseShaderType.m_Value.m_Value, 0); }},
        {"flag 256 clears", true, R"({"Flags": {"DepthRead": 256, "DoubleSided": 2}})", flags, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseFlags.m_Value, 2u | 4u); }},
        {"flags from the enclosing group", true, R"({"Flags": 3, "DepthWrite": false})", flags, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseFlags.m_Value, 1u); }},
        {"des flags section", false, "[Flags]\n{\nDepthRead = 1\nIsAutoGenerated = 1\n}\n", flags, 3,
         [](DRE_MaterialProperties& p) { EXPECT_EQ(p.Base.m_Value.BaseFlags.m_Value, 3u | 512u); }},
        {"colour limited", true, R"({"Color": [2e38, 0, 0, 1]})", color, 3,
         [](DRE_MaterialProperties& p)
         {
             const PIG_Color::RGBA_F32& c = p.Diffuse.m_Value.DiffuseColor.m_Value;
             // Compared by bits because the limit is the float just below 2 to the power of 123,
             // which a rounded decimal could miss. The input 2e38 lies above it and is cut down to
             // it.
             EXPECT_EQ(std::bit_cast<uint32_t>(c.r), 0x7CFFFFFFu); // 1.0633823e37
             EXPECT_EQ(c.g, 0.0f);
             EXPECT_EQ(c.a, 1.0f);
         }},
        {"vector skips texts", true, R"({"Translation": ["a", 2]})", tiling, 3,
         [](DRE_MaterialProperties& p)
         {
             // The text takes up no component: 2 is the first number and lands in x, while y keeps
             // its 0.
             const MAT_Vector2& v = p.Diffuse.m_Value.DiffuseTexture.m_Value.TextureTranslation.m_Value;
             EXPECT_EQ(v.x, 2.0f);
             EXPECT_EQ(v.y, 0.0f);
         }},
        {"absent", false, "Other = 1\n", renderOrder, 1, [](DRE_MaterialProperties&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so an unchanged member is seen at its default and no case
        // affects the next.
        DRE_MaterialProperties p;
        // Not one of the codes in the table, so a result that was not assigned cannot pass.
        int result = -1;
        if (c.json)
        {
            MaterialJson j(c.text);
            ASSERT_EQ(j.ok, 1);
            result = c.member(p).Member_ReadJson(&j.doc, MOS_StringTemp());
        }
        else
        {
            MaterialDes d(c.text);
            ASSERT_EQ(d.ok, 1);
            result = c.member(p).Member_ReadDes(d.root, MOS_StringTemp());
        }
        EXPECT_EQ(result, c.result);
        c.check(p);
    }
}

TEST(MaterialModel, EnumTablesAndTheirWarnings)
{
    // Both classes must have warnings on before the refused calls below, or the capture would stay
    // empty.
    MaterialEnableLog(DRE_MaterialBase::BASE_FLAG::GetStaticEnumByString()->GetClass(), "w");
    MaterialEnableLog(DRE_MaterialBase::SHADER_TYPE::GetStaticEnumByString()->GetClass(), "w");
    LogCapture log;
    DRE_MaterialBase::BLENDING_MODE mode;
    // 4 lies past the last item, Undefined, which is 3. The call reports the refusal through its
    // result.
    EXPECT_FALSE(mode.StaticEnumBase_SetValue(4));
    mode.m_Value = 3;
    EXPECT_EQ(MaterialNarrow(mode.StaticEnumBase_ToString()), "Undefined");
    // This table has a single entry, so index 1 is out of range: the result is -1 and a warning is
    // logged.
    EXPECT_EQ(DRE_MaterialBase::BASE_FLAG::GetStaticEnumByString()->EnumByString_GetEnumIndex(1), -1);
    // Adding the same text for the same item again is accepted without a warning. The next line
    // differs in case alone and is refused.
    EXPECT_TRUE(DRE_MaterialBase::SHADER_TYPE::GetStaticEnumByString()->EnumByString_SetString(1, u"PBR"));
    EXPECT_FALSE(DRE_MaterialBase::SHADER_TYPE::GetStaticEnumByString()->EnumByString_SetString(1, u"Pbr"));
    const std::vector<std::string> expected = {
        "[WARN]  CON_EnumByString<enum DRE_MaterialBase::BASE_FLAG::ITEM,1>::EnumByString_GetEnumIndex() - "
        "enum does not fit range (num): 1",
        "[WARN]  CON_EnumByString<enum DRE_MaterialBase::SHADER_TYPE::ITEM,3>::EnumByString_SetString() - "
        "enum already added with different string (enum/string): 1/PBR",
    };
    // Compares the whole log, so it also shows that the accepted second "PBR" left no line between
    // the two refusals.
    EXPECT_EQ(log.m_Lines, expected);
    std::vector<std::string> filters, purposes;
    for (uint32_t i = 0; i < 5; ++i)
        filters.push_back(
            MaterialNarrow(DRE_MaterialTexture::TEXTURE_FILTER::GetStaticEnumByString()->EnumByString_GetString(i)));
    EXPECT_EQ(filters, (std::vector<std::string>{"Point", "Bilinear", "Trilinear", "Anisotrophic", "PercentageClosest"}));
    for (uint32_t i = 0; i < 15; ++i)
        purposes.push_back(
            MaterialNarrow(DRE_MaterialTexture::TEXTURE_PURPOSE::GetStaticEnumByString()->EnumByString_GetString(i)));
    EXPECT_EQ(purposes[4], "Bump");
    EXPECT_EQ(purposes[13], "Undefined");
    EXPECT_EQ(purposes[14], "");
}

// Every block enabled, texture slots set: JSON and DES each read back what was written.
TEST(MaterialModel, RoundTripThroughJsonAndDes)
{
    DRE_MaterialProperties a;
    // The quotes inside the name check that both formats escape text on writing and undo it on
    // reading.
    a.Base.m_Value.BaseMaterialName.m_Value = Str("wood \"dark\"");
    // Differs from the default 3 in both directions: DepthWrite is off while bits 2 and 9 are on.
    // A read that merely left the default, or added bits to it, would be noticed.
    a.Base.m_Value.BaseFlags.m_Value = 1u | 4u | 512u;
    a.Base.m_Value.BaseShaderType.m_Value.m_Value = 1;
    a.Base.m_Value.BaseBlendingMode.m_Value.m_Value = 2;
    a.Base.m_Value.BaseHideFromTop.m_Value = 45.0f;
    a.Diffuse.m_Value.DiffuseColor.m_Value = {0.25f, 0.5f, 0.75f, 0.5f};
    a.Diffuse.m_Value.DiffuseAlphaOffsetOpaque.m_Value = 7;
    a.Reflective.m_Value.ReflectiveFlags.m_Value = 1;
    a.Normal.m_Value.NormalFlags.m_Value = 1u | 8u;
    a.Normal.m_Value.NormalHasMirroredTangentSpace.m_Value = 1;
    // The order must match the array in expectEqual, because the two are compared index by index.
    DRE_MaterialProperty* blocks[] = {&a.Base.m_Value,     &a.Diffuse.m_Value,   &a.Occlusion.m_Value,
                                      &a.Emissive.m_Value, &a.Normal.m_Value,    &a.Metalness.m_Value,
                                      &a.Roughness.m_Value, &a.Specular.m_Value, &a.Reflective.m_Value};
    for (DRE_MaterialProperty* b : blocks) b->PropertyFlags.m_Value |= 1;
    CON_Array1D<DRE_MaterialTexture*> slots;
    // The array receives pointers into a, so the loop below changes a itself. This export runs
    // before the loop sets the slots' own bits and still yields all eight.
    a.MaterialProperties_ExportTextures(slots, 0);
    ASSERT_EQ(slots.Array_GetCount(), 8);
    for (int32_t i = 0; i < slots.Array_GetCount(); ++i)
    {
        DRE_MaterialTexture& s = *slots[i];
        s.PropertyFlags.m_Value |= 1;
        // Gives each slot values derived from its index, so slots swapped by a reader or writer
        // would show up. The fractions are multiples of a quarter, which a float holds exactly, so
        // the comparisons need no tolerance.
        s.TextureFileName.m_Value = Str(("tex" + std::to_string(i) + ".png").c_str());
        s.TextureFlags.m_Value = uint32_t(i) & 31u;
        s.TextureChannel.m_Value = i;
        s.TextureTiling.m_Value = {float(i) + 0.5f, 2.0f};
        s.TextureRotation.m_Value = 0.25f * float(i);
        s.TextureMeta.m_Value.TextureFileName.m_Value = Str("meta.png");
    }

    // Compares b with a, and where possible with literals, so that a change to a by the writers
    // would not go unnoticed. It serves the JSON, DES and copied objects alike. A fatal failure
    // inside returns from the lambda, not from the test.
    auto expectEqual = [&](DRE_MaterialProperties& b)
    {
        EXPECT_EQ(MaterialNarrow(b.Base.m_Value.BaseMaterialName.m_Value), "wood \"dark\"");
        EXPECT_EQ(b.Base.m_Value.BaseFlags.m_Value, a.Base.m_Value.BaseFlags.m_Value);
        EXPECT_EQ(b.Base.m_Value.BaseShaderType.m_Value.m_Value, 1);
        EXPECT_EQ(b.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 2);
        EXPECT_EQ(b.Base.m_Value.BaseHideFromTop.m_Value, 45.0f);
        EXPECT_EQ(b.Diffuse.m_Value.DiffuseColor.m_Value.b, 0.75f);
        EXPECT_EQ(b.Diffuse.m_Value.DiffuseAlphaOffsetOpaque.m_Value, 7);
        EXPECT_EQ(b.Reflective.m_Value.ReflectiveFlags.m_Value, 1u);
        EXPECT_EQ(b.Normal.m_Value.NormalFlags.m_Value, 9u);
        EXPECT_EQ(b.Normal.m_Value.NormalHasMirroredTangentSpace.m_Value, 1);
        DRE_MaterialProperty* read[] = {&b.Base.m_Value,     &b.Diffuse.m_Value,   &b.Occlusion.m_Value,
                                        &b.Emissive.m_Value, &b.Normal.m_Value,    &b.Metalness.m_Value,
                                        &b.Roughness.m_Value, &b.Specular.m_Value, &b.Reflective.m_Value};
        // The flags of all nine blocks must come back, because a block read as disabled would also
        // disable its slots.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(read[i]->PropertyFlags.m_Value, blocks[i]->PropertyFlags.m_Value);
        CON_Array1D<DRE_MaterialTexture*> readSlots;
        // Exported with 1 this time, when every block and slot has been read back as enabled; the
        // order must be the same as in slots.
        b.MaterialProperties_ExportTextures(readSlots, 1);
        ASSERT_EQ(readSlots.Array_GetCount(), 8);
        for (int32_t i = 0; i < 8; ++i)
        {
            const DRE_MaterialTexture &s = *readSlots[i], &o = *slots[i];
            EXPECT_EQ(MaterialNarrow(s.TextureFileName.m_Value), MaterialNarrow(o.TextureFileName.m_Value));
            EXPECT_EQ(s.TextureFlags.m_Value, o.TextureFlags.m_Value);
            EXPECT_EQ(s.TextureChannel.m_Value, i);
            EXPECT_EQ(s.TextureFilter.m_Value.m_Value, o.TextureFilter.m_Value.m_Value);
            EXPECT_EQ(s.TextureTiling.m_Value.x, o.TextureTiling.m_Value.x);
            EXPECT_EQ(s.TextureRotation.m_Value, o.TextureRotation.m_Value);
            EXPECT_EQ(MaterialNarrow(s.TextureMeta.m_Value.TextureFileName.m_Value), "meta.png");
        }
    };

    JSN_Json json;
    ASSERT_EQ(a.MaterialProperties_WriteJson(&json), 1);
    // Goes through text and a second document, so the JSON writer and parser are part of the round
    // trip.
    const JSN_String text = json.Json_WriteToString(1);
    JSN_Json again;
    ASSERT_EQ(again.Json_ReadFromString(MOS_StringTemp(text), 0), 1);
    DRE_MaterialProperties fromJson;
    ASSERT_EQ(fromJson.MaterialProperties_ReadJson(&again, nullptr), 1);
    expectEqual(fromJson);

    DesTempDir dir;
    DES_Writer writer;
    ASSERT_EQ(writer.Writer_Open(dir.File("m.des"), 0, 1), 1);
    ASSERT_EQ(a.MaterialProperties_WriteDes(writer), 1);
    // The file has to be closed before it is loaded below, so that everything written has reached
    // it.
    ASSERT_EQ(writer.Writer_Close(), 1);
    DES_File file;
    DES_Section root;
    ASSERT_EQ(file.Load(dir.File("m.des"), &root, 0, 1), 1);
    DRE_MaterialProperties fromDes;
    ASSERT_EQ(fromDes.MaterialProperties_ReadDes(root), 1);
    expectEqual(fromDes);

    // Copying carries the values and the flags.
    DRE_MaterialProperties copy;
    // Assigned to an existing object and not initialised from a, so that the assignment operator
    // is what runs.
    copy = a;
    expectEqual(copy);
}

TEST(MaterialModel, IgnoreListAndWriteProtection)
{
    MaterialJson j(R"({"Base": {"MaterialName": "new", "Flags": {"DoubleSided": true}},
                       "Normal": {"HasMirroredTangentSpace": 0}, "Dimension": {"DimensionIsValid": 1}})");
    ASSERT_EQ(j.ok, 1);
    // The entry names block and member joined by a dot. It is in lower case while the document has
    // "Base" and "MaterialName", so the match ignores case.
    MaterialJson ignore(R"({"ignore": ["base.materialname"]})");
    DRE_MaterialProperties p;
    p.Base.m_Value.BaseMaterialName.m_Value = Str("old");
    // Set by hand before the read. The document's 0 must not replace this 1, whereas in the round
    // trip a new object takes the value from its file.
    p.Properties_SetHasMirroredTangentSpace(1);
    ASSERT_EQ(p.MaterialProperties_ReadJson(&j.doc, ignore.doc.Section_LookupArray(u"ignore", 0)), 1);
    EXPECT_EQ(MaterialNarrow(p.Base.m_Value.BaseMaterialName.m_Value), "old");
    // DoubleSided is not on the ignore list, so its bit 2 is added to the default 3; the list
    // holds back the named member and not the whole Base block.
    EXPECT_EQ(p.Base.m_Value.BaseFlags.m_Value, 3u | 4u);
    EXPECT_EQ(p.Normal.m_Value.NormalHasMirroredTangentSpace.m_Value, 1);
    // The document says 1 but the member stays 0: validity is not taken from the document here.
    // Dimension_Measure sets it after measuring a mesh.
    EXPECT_EQ(p.Dimension.m_Value.DimensionIsValid.m_Value, 0);
    // The counterpart without an ignore list: the name now arrives, so it was the list that kept
    // "old" above.
    DRE_MaterialProperties q;
    ASSERT_EQ(q.MaterialProperties_ReadJson(&j.doc, nullptr), 1);
    EXPECT_EQ(MaterialNarrow(q.Base.m_Value.BaseMaterialName.m_Value), "new");
}

TEST(MaterialModel, AutoGeneratedNaming)
{
    DRE_MaterialBase b;
    b.BaseMaterialName.m_Value = Str("wood");
    b.Base_SetAutoGenerated(1);
    // The second call must change nothing. Otherwise the suffix would be added twice, or the saved
    // name would be overwritten with the suffixed one and "wood" lost.
    b.Base_SetAutoGenerated(1);
    EXPECT_EQ(MaterialNarrow(b.BaseMaterialName.m_Value), "wood (auto-generated)");
    EXPECT_EQ(MaterialNarrow(b.m_SavedName), "wood");
    EXPECT_EQ(b.BaseFlags.m_Value, 3u | 512u);
    b.Base_SetAutoGenerated(0);
    EXPECT_EQ(MaterialNarrow(b.BaseMaterialName.m_Value), "wood");
    EXPECT_EQ(b.m_SavedName.StringMemory_GetLength(), 0);
    // The saved name is already empty at this point, so a second switch-off must not restore it
    // over "wood".
    b.Base_SetAutoGenerated(0);
    EXPECT_EQ(MaterialNarrow(b.BaseMaterialName.m_Value), "wood");
}

TEST(MaterialModel, HidePlanesAndOcclusionCurve)
{
    DRE_MaterialProperties p;
    DRE_MaterialBase& b = p.Base.m_Value;
    b.BaseHideFromFront.m_Value = 90.0f;
    // The planes are derived from the angles when the block is told of a change; setting the angle
    // alone does not rebuild them.
    b.Property_OnModified(0, p);
    GEO_AxisPyramids expected;
    // Front is axis 2, so the block must yield the same four planes as the pyramid set directly,
    // and mask bit 1 << 2 = 4.
    expected.AxisPyramids_SetAngle(2, 90.0f);
    EXPECT_EQ(b.m_Hide.mask, 1 << 2);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(b.m_Hide.planes[2][k].nx, expected.planes[2][k].nx);
        EXPECT_EQ(b.m_Hide.planes[2][k].ny, expected.planes[2][k].ny);
        EXPECT_EQ(b.m_Hide.planes[2][k].nz, expected.planes[2][k].nz);
    }
    bool sawHalfAngle = false;
    // A check that does not rely on the pyramid class used for the expected planes: an opening of
    // 90 degrees tilts the sides by half of it, and the sine and cosine of 45 degrees are
    // 0.70710677.
    for (int k = 0; k < 4; ++k)
        sawHalfAngle = sawHalfAngle || std::fabs(std::fabs(b.m_Hide.planes[2][k].nx) - 0.70710677f) < 1e-6f ||
                       std::fabs(std::fabs(b.m_Hide.planes[2][k].ny) - 0.70710677f) < 1e-6f;
    EXPECT_TRUE(sawHalfAngle);
    b.BaseHideFromFront.m_Value = 0.0f;
    b.Property_OnModified(0, p);
    // An angle of 0 switches the direction off: its bit leaves the mask.
    EXPECT_EQ(b.m_Hide.mask, 0);

    EXPECT_NEAR(DRE_MaterialOcclusion::Occlusion_GetStrength(0.0f), 0.0f, 1e-6f);
    // The default amount of 0.5 gives a strength close to 1. The curve is steep above it: the full
    // amount gives about 17 times as much.
    EXPECT_NEAR(DRE_MaterialOcclusion::Occlusion_GetStrength(0.5f), 0.99609f, 1e-5f);
    EXPECT_NEAR(DRE_MaterialOcclusion::Occlusion_GetStrength(1.0f), 16.93f, 1e-2f);
    EXPECT_EQ(DRE_MaterialOcclusion::GetStaticCurveFactor(), 0.0625f);
}

TEST(MaterialModel, TextureSlotFlagsAndTransform)
{
    DRE_MaterialTexture slot(0);
    EXPECT_EQ(slot.TextureFlags.m_Value, 2u);
    EXPECT_EQ(slot.TextureFilter.m_Value.m_Value, 1);
    // The default filter depends on the purpose given to the constructor: purpose 4, Bump, starts
    // with Trilinear (2) where purpose 0 has Bilinear (1).
    EXPECT_EQ(DRE_MaterialTexture(4).TextureFilter.m_Value.m_Value, 2);
    // The creation flags always include 8 in these cases; slot bit 1 adds 4 and slot bit 0,
    // clamping, adds 1. The default slot flags 2 thus give 12, and 2 | 1 gives 13.
    EXPECT_EQ(slot.MaterialTexture_GetCreationFlags(), 12u);
    slot.TextureFlags.m_Value = 2u | 1u;
    EXPECT_EQ(slot.MaterialTexture_GetCreationFlags(), 13u);
    slot.TextureFlags.m_Value = 1u;
    EXPECT_EQ(slot.MaterialTexture_GetCreationFlags(), 9u);
    slot.TextureFlags.m_Value = 0u;
    EXPECT_EQ(slot.MaterialTexture_GetCreationFlags(), 8u);

    struct Case
    {
        MAT_Vector2 tiling;
        float theta;
        uint32_t flags;
        MAT_Vector2 translation;
        // The 2 x 2 matrix row by row: for a plain rotation cos, -sin, sin, cos.
        float m[4];
        float offset0;
    };
    const float q = float(M_PI / 2);
    // The first row shows tiling on the diagonal and a translation that tiling does not scale: 0.5
    // stays 0.5 with a tiling of 2. At a quarter turn mirroring changes the sign of m[2] and of
    // the x offset, and flipping that of m[1].
    const Case cases[] = {
        {{2, 1}, 0, 0, {0.5f, 0.25f}, {2, 0, 0, 1}, 0.5f},
        {{1, 1}, q, 0, {0, 0}, {0, -1, 1, 0}, 0},
        {{1, 1}, q, 1u << TF::TF_MIRROR, {0.5f, 0}, {0, -1, -1, 0}, -0.5f},
        {{1, 1}, q, 1u << TF::TF_FLIP, {0, 0}, {0, 1, 1, 0}, 0},
    };
    for (const Case& c : cases)
    {
        DRE_MaterialTexture s(0);
        s.TextureTiling.m_Value = c.tiling;
        s.TextureRotation.m_Value = c.theta;
        s.TextureFlags.m_Value = c.flags;
        s.TextureTranslation.m_Value = c.translation;
        // The matrix and offset are computed from the members at this call, so it has to come
        // after all four assignments.
        s.MaterialTexture_UpdateTransform();
        // Needs a tolerance because the cosine of the float nearest to a quarter turn is a tiny
        // number and not zero.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.m_Matrix[i], c.m[i], 1e-6f) << i;
        EXPECT_EQ(s.m_Offset[0], c.offset0);
    }
}

TEST(MaterialModel, NormalBlockValues)
{
    using NF = DRE_MaterialNormal::NORMAL_FLAG;
    struct Case
    {
        uint32_t flags;
        int32_t mirrored;
        float theta;
        uint32_t slotFlags;
        // Signs for x, y and z, then 1 when x and y are to be swapped.
        float flipSwap[4];
        float rotation[4];
    };
    const float q = float(M_PI / 2);
    const uint32_t follow = 1u << NF::FollowRotation;
    // FlipY and a mirrored tangent space both negate y, so together they cancel to 1 and mirroring
    // alone gives -1. The slot's rotation reaches the result only with FollowRotation; without it
    // the matrix stays the identity, even at a quarter turn.
    const Case cases[] = {
        {follow, 0, 0, 0, {1, 1, 1, 0}, {1, 0, 0, 1}},
        {follow | 1u << NF::FlipY, 1, 0, 0, {1, 1, 1, 0}, {1, 0, 0, 1}},
        {follow, 1, 0, 0, {1, -1, 1, 0}, {1, 0, 0, 1}},
        {1u << NF::FlipX | 1u << NF::FlipZ | 1u << NF::SwapXY, 0, 0, 0, {-1, 1, -1, 1}, {1, 0, 0, 1}},
        {follow, 0, q, 0, {1, 1, 1, 0}, {0, -1, 1, 0}},
        {0, 0, q, 0, {1, 1, 1, 0}, {1, 0, 0, 1}},
        {follow, 0, q, 1u << TF::TF_MIRROR, {1, 1, 1, 0}, {0, -1, -1, 0}},
        {follow, 0, q, 1u << TF::TF_FLIP, {1, 1, 1, 0}, {0, 1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        DRE_MaterialProperties p;
        DRE_MaterialNormal& n = p.Normal.m_Value;
        // The slot is created with the Bump purpose, hence Trilinear and not the Bilinear of a
        // plain slot.
        EXPECT_EQ(n.NormalTexture.m_Value.TextureFilter.m_Value.m_Value, 2);
        n.NormalFlags.m_Value = c.flags;
        n.NormalHasMirroredTangentSpace.m_Value = c.mirrored;
        n.NormalTexture.m_Value.TextureRotation.m_Value = c.theta;
        n.NormalTexture.m_Value.TextureFlags.m_Value = c.slotFlags;
        // A tiling other than 1 shows that scale stays out of m_Rotation, which must hold a pure
        // rotation with possible sign changes.
        n.NormalTexture.m_Value.TextureTiling.m_Value = {3.0f, 3.0f};
        n.Property_OnModified(0, p);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(n.m_FlipSwap[i], c.flipSwap[i]) << i;
            EXPECT_NEAR(n.m_Rotation[i], c.rotation[i], 1e-6f) << i;
        }
    }
}

TEST(MaterialModel, SubstitutionEvents)
{
    struct Listener : RTTI_Node
    {
        void On(const EVS_RecordT<int, const Str*, DRE_Resource*>& r)
        {
            // The record carries a pointer to the name, so the text is copied for a comparison
            // made after the list is gone.
            events.push_back({r.Arg<0>(), MaterialNarrow(*r.Arg<1>()), r.Arg<2>()});
        }
        struct Event
        {
            int code;
            std::string name;
            DRE_Resource* resource;
            // Lets the whole event sequence be compared at once. Resources are compared by
            // address, so the event must name the very object that was set.
            bool operator==(const Event& o) const { return code == o.code && name == o.name && resource == o.resource; }
        };
        std::vector<Event> events;
        EVS_HandlerTemplate<Listener> handler;
    } listener;
    // The resources and the listener are declared outside the inner block, so they outlive the
    // list, which still sends events while it is destroyed.
    DRE_Texture a(Str("a")), b(Str("b"));
    DRE_Color gray(Str("gray"));
    // A node that is no resource. The list accepts it, but its event carries null and the texture
    // lookup finds nothing.
    RTTI_Node notResource;
    {
        DRE_Substitution list;
        EVS_Connect(list.SubstitutionModified, &list, &listener, listener.handler, &Listener::On);
        list.Substitution_Set(Str("face"), &a);
        list.Substitution_Set(Str("face"), &a); // equal: nothing
        list.Substitution_Set(Str("face"), &b);
        list.Substitution_Set(Str("wood"), &gray);
        list.Substitution_Set(Str("odd"), &notResource);
        EXPECT_EQ(list.Substitution_FindTexture(Str("face")), &b);
        // The entry exists but holds a colour; a lookup by the wrong type gives null and not a
        // cast pointer.
        EXPECT_EQ(list.Substitution_FindTexture(Str("wood")), nullptr);
        EXPECT_EQ(list.Substitution_FindColor(Str("wood")), &gray);
        EXPECT_EQ(list.Substitution_FindColor(Str()), nullptr);
        EXPECT_EQ(list.Substitution_FindTexture(Str("odd")), nullptr);
        EXPECT_EQ(list.Substitution_Remove(Str("face")), 1);
        // Nothing is left under this name, so the result is 0 and no event is sent.
        EXPECT_EQ(list.Substitution_Remove(Str("face")), 0);
    }
    using E = Listener::Event;
    // Code 1 is a set and 0 a removal. Replacing a by b sends one set event and no removal. The
    // last two entries have no call of their own: they come from the list's destruction at the end
    // of the block, in the order in which the names were added.
    const std::vector<E> expected = {{1, "face", &a},  {1, "face", &b},     {1, "wood", &gray}, {1, "odd", nullptr},
                                     {0, "face", &b},  {0, "wood", &gray}, {0, "odd", nullptr}};
    EXPECT_EQ(listener.events, expected);
}

TEST(MaterialModel, TextureResolution)
{
    MaterialTextureFolder folder;
    folder.Add("here.png");
    folder.Add("base/inbase.png");
    folder.Add("loc2/second.png");
    DRE_TextureResources::Locations locations;
    // "loc1" does not exist on disk; the search has to pass over it and go on to "loc2".
    locations.Locations_Add(Str("loc1"));
    locations.Locations_Add(Str("loc2"));
    DRE_TextureResources r;
    r.m_BaseFolder = Str("base");
    // The resources hold a pointer to the locations, which are therefore declared first and
    // outlive them.
    r.m_Locations = &locations;
    r.m_NamesToReject = DRE_TextureResources::GetStaticNamesToReject();
    struct Case
    {
        const char* name;
        // 0 for an empty name, 1 for a name on the reject list, 2 when found and 3 when not found
        // or not a plain relative name.
        int32_t outcome;
        const char* folder; // of the out name when found
    };
    // Rejection ignores case, as "Boy_Face.png" shows, but a name that merely contains "skin",
    // such as "girl_skin_base.png", gets past it and fails as not found. Names with a root, a
    // drive, a share or a step up end with 3, and this holds for both kinds of slash.
    const Case cases[] = {
        {"", 0, ""},
        {"girl_face.png", 1, ""},
        {"Boy_Face.png", 1, ""},
        {"skin.png", 1, ""},
        {"girl_skin_base.png", 3, ""},
        {"here.png", 2, nullptr},
        {"inbase.png", 2, "base\\"},
        {"second.png", 2, "loc2\\"},
        {"nowhere.png", 3, ""},
        {"/etc/x.png", 3, ""},
        {"\\x.png", 3, ""},
        {"..\\x.png", 3, ""},
        {"../x.png", 3, ""},
        {"a/../../x.png", 3, ""},
        {"\\\\host\\share\\x.png", 3, ""},
        {"C:x.png", 3, ""},
    };
    MaterialEnableLog(DRE_Texture::GetStaticClass(), "e");
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MOS_FileName out;
        EXPECT_EQ(DRE_TextureResources::TextureResources_Resolve(MOS_FileName(c.name), out, &r), c.outcome);
        // A null folder leaves the directory of "here.png" unchecked, as it is found in the
        // current directory itself.
        if (c.outcome == 2 && c.folder)
        {
            EXPECT_EQ(MaterialNarrow(out.FileName_GetDirectory()), c.folder);
        }
    }
    // Seven of the nine names with outcome 3 are not plain relative names, and the count matches
    // those. "girl_skin_base.png" and "nowhere.png" are ordinary misses and add no line.
    EXPECT_EQ(log.m_Lines.size(), 7u);
    // Two dots count as a step up only when they are a whole path part; inside "..b" or "c..png"
    // they belong to the name.
    EXPECT_EQ(DRE_TextureResources::TextureResources_IsPlainRelativeName(u"a/..b/c..png"), 1);
    MOS_StringArray all;
    // Both locations are returned, including the one with no folder on disk.
    EXPECT_EQ(locations.Locations_GetAll(all), 2);
}

// A render device on an offscreen window, with a folder of pictures as the current directory.
class MaterialDevice : public render_test::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Create();
    }
    DRE_ResourceManager* Manager() { return m_Device->Device_GetResourceManager(); }

    // As a member it is constructed before SetUp runs, so the device is already created with this
    // folder as the current directory, and it stays until after TearDown.
    MaterialTextureFolder m_Folder;
};

TEST_F(MaterialDevice, SlotLoadingAndSharing)
{
    // Two files with the same last name in different folders: they must yield two textures, so
    // sharing cannot go by the last name alone.
    m_Folder.AddPicture("a/wood.png", 255);
    m_Folder.AddPicture("b/wood.png", 255);
    m_Folder.AddPicture("bump.png", 255);
    m_Folder.Add("bad.png");
    DRE_MaterialProperties one, two;
    for (DRE_MaterialProperties* p : {&one, &two})
    {
        // Both the block's bit and the slot's are needed, as a slot in a disabled block counts as
        // disabled.
        p->Diffuse.m_Value.PropertyFlags.m_Value |= 1;
        DRE_MaterialTexture& slot = p->Diffuse.m_Value.DiffuseTexture.m_Value;
        slot.PropertyFlags.m_Value |= 1;
        slot.TextureFlags.m_Value |= 1u << TF::TF_CAN_BE_SHARED;
    }
    one.Diffuse.m_Value.DiffuseTexture.m_Value.TextureFileName.m_Value = Str("a/wood.png");
    two.Diffuse.m_Value.DiffuseTexture.m_Value.TextureFileName.m_Value = Str("b/wood.png");
    // Clamping is set before the first allocation, so it goes into the new texture: its creation
    // flags are 13 where the other has 12.
    two.Diffuse.m_Value.DiffuseTexture.m_Value.TextureFlags.m_Value |= 1u << TF::TF_CLAMP;
    one.MaterialProperties_AllocateResources(nullptr, Manager());
    two.MaterialProperties_AllocateResources(nullptr, Manager());
    DRE_Texture* ta = one.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetTexture();
    DRE_Texture* tb = two.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetTexture();
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    EXPECT_NE(ta, tb);
    const uint32_t creation = DRE_Texture::FLAG_CLAMP | DRE_Texture::FLAG_COARSENABLE | DRE_Texture::FLAG_POWER_OF_TWO;
    // The mask drops the state bits that loading adds, such as FLAG_LOADED, and leaves what was
    // asked for at creation.
    EXPECT_EQ(ta->m_Flags & creation, 12u);
    EXPECT_EQ(tb->m_Flags & creation, 13u);
    EXPECT_TRUE(ta->m_Flags & DRE_Texture::FLAG_LOADED);
    EXPECT_EQ(ta->Texture_GetSourceFormat(), 2);

    // The same file again shares the texture as it was made, whatever the new slot's flags; an
    // unchanged slot keeps its texture.
    DRE_MaterialProperties three;
    three = one;
    // Asks for clamping on a texture that already exists without it. The shared one is returned
    // with its flags still 12, since changing it would alter the first material too.
    three.Diffuse.m_Value.DiffuseTexture.m_Value.TextureFlags.m_Value |= 1u << TF::TF_CLAMP;
    three.MaterialProperties_AllocateResources(nullptr, Manager());
    EXPECT_EQ(three.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetTexture(), ta);
    EXPECT_EQ(ta->m_Flags & creation, 12u);
    one.MaterialProperties_AllocateResources(nullptr, Manager());
    EXPECT_EQ(one.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetTexture(), ta);

    // The normal block's slot hands its purpose to the texture it creates.
    DRE_MaterialProperties bumpy;
    bumpy.Normal.m_Value.PropertyFlags.m_Value |= 1;
    DRE_MaterialTexture& bump = bumpy.Normal.m_Value.NormalTexture.m_Value;
    bump.PropertyFlags.m_Value |= 1;
    bump.TextureFileName.m_Value = Str("bump.png");
    bumpy.MaterialProperties_AllocateResources(nullptr, Manager());
    ASSERT_NE(bump.MaterialTexture_GetTexture(), nullptr);
    EXPECT_EQ(bump.MaterialTexture_GetTexture()->m_Purpose, DRE_MaterialTexture::TEXTURE_PURPOSE::Bump);

    // A file that is no picture: the creation fails and the slot holds nothing.
    DRE_MaterialProperties bad;
    bad = one;
    bad.Diffuse.m_Value.DiffuseTexture.m_Value.TextureFileName.m_Value = Str("bad.png");
    bad.MaterialProperties_AllocateResources(nullptr, Manager());
    EXPECT_EQ(bad.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetTexture(), nullptr);
    // A failed load must also clear the resolved name, so that the slot does not appear to hold a
    // file.
    EXPECT_TRUE(bad.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetResolvedName().FileName_GetFullName()
                    .StringMemory_IsEmpty());

    // Disabling the block releases the texture.
    one.Diffuse.m_Value.PropertyFlags.m_Value &= ~1u;
    one.MaterialProperties_AllocateResources(nullptr, Manager());
    EXPECT_EQ(one.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_GetTexture(), nullptr);
    EXPECT_EQ(one.Diffuse.m_Value.DiffuseTexture.m_Value.Property_RestoreResources(), 0);
}

TEST_F(MaterialDevice, DrawColourAndBlending)
{
    m_Folder.AddPicture("fade.png", -1);
    m_Folder.AddPicture("solid.png", 255);
    DRE_Material material(Str("wood"));
    DRE_MaterialProperties& m = material.m_Properties;
    m.Base.m_Value.BaseMaterialName.m_Value = Str("wood");
    m.Diffuse.m_Value.PropertyFlags.m_Value |= 1;
    DRE_Substitution list;
    DRE_Color gray(Str("gray"));
    gray.m_Color = {0.5f, 0.5f, 0.5f, 1.0f};
    // The key equals the material name set above, and that is how the colour is found when
    // drawing.
    list.Substitution_Set(Str("wood"), &gray);
    REN_Visual::RenderParameters params;
    params.m_Color = {1.0f, 1.0f, 1.0f, 0.5f};
    params.m_Substitution = &list;
    float c[4];
    int32_t blending = -1;
    ASSERT_EQ(m.Diffuse.m_Value.Diffuse_GetDrawColor(m, &params, 1.0f, c, &blending), 1);
    // The gray replaces the diffuse colour and is multiplied by the parameters' colour: 0.5 * 1
    // for each channel and 1 * 0.5 for alpha. An alpha of 0.5 is not opaque, so the mode becomes
    // Alpha.
    EXPECT_EQ((std::vector<float>(c, c + 4)), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(blending, BM::Alpha);

    struct Case
    {
        float alpha;
        int32_t mode;
        int32_t draw;
        // Checked only when draw is 1, so the entry in the row that draws nothing has no effect.
        int32_t blending;
    };
    // One step below opaque, 254 / 255, already turns Solid into Alpha, but Add is kept. An alpha
    // of 1.9 / 255 is too faint to draw and gives 0. A fully opaque colour changes nothing, not
    // even Undefined.
    const Case cases[] = {
        {254.0f / 255.0f, BM::Solid, 1, BM::Alpha}, {254.0f / 255.0f, BM::Add, 1, BM::Add},
        {1.9f / 255.0f, BM::Solid, 0, BM::Solid},   {1.0f, BM::Solid, 1, BM::Solid},
        {1.0f, BM::Undefined, 1, BM::Undefined},
    };
    for (const Case& k : cases)
    {
        m.Base.m_Value.BaseBlendingMode.m_Value.m_Value = k.mode;
        m.Diffuse.m_Value.DiffuseColor.m_Value = {1.0f, 1.0f, 1.0f, k.alpha};
        // Reset for each case, so a mode left from the previous call cannot pass for a new one.
        blending = -1;
        EXPECT_EQ(m.Diffuse.m_Value.Diffuse_GetDrawColor(m, nullptr, 1.0f, c, &blending), k.draw) << k.alpha;
        if (k.draw)
        {
            EXPECT_EQ(blending, k.blending) << k.alpha;
        }
    }

    // An opaque colour with a texture whose alpha varies: Undefined becomes Alpha, Solid stays.
    DRE_MaterialTexture& slot = m.Diffuse.m_Value.DiffuseTexture.m_Value;
    slot.PropertyFlags.m_Value |= 1;
    slot.TextureFileName.m_Value = Str("fade.png");
    // Loads through the slot directly, without allocating the other slots; the file name must be
    // set before it.
    ASSERT_EQ(slot.MaterialTexture_LoadTexture(nullptr, Manager()), 1);
    m.Diffuse.m_Value.DiffuseColor.m_Value = {1.0f, 1.0f, 1.0f, 1.0f};
    m.Base.m_Value.BaseBlendingMode.m_Value.m_Value = BM::Undefined;
    m.Diffuse.m_Value.Diffuse_GetDrawColor(m, nullptr, 1.0f, c, &blending);
    EXPECT_EQ(blending, BM::Alpha);
    m.Base.m_Value.BaseBlendingMode.m_Value.m_Value = BM::Solid;
    m.Diffuse.m_Value.Diffuse_GetDrawColor(m, nullptr, 1.0f, c, &blending);
    EXPECT_EQ(blending, BM::Solid);
    REN_Visual::RenderParameters withList;
    withList.m_Substitution = &list;
    // The same Solid material and texture as in the call before, now with the list: the named
    // colour is substituted, and the mode comes out as Alpha.
    m.Diffuse.m_Value.Diffuse_GetDrawColor(m, &withList, 1.0f, c, &blending);
    EXPECT_EQ(blending, BM::Alpha);

    // The update resolves Undefined from the texture's alpha, then from the colour.
    struct Listener : RTTI_Node
    {
        void On(const EVS_RecordT<Str*, int>& r) { codes.push_back(r.Arg<1>()); }
        std::vector<int> codes;
        EVS_HandlerTemplate<Listener> handler;
    } listener;
    // Connected after the draw colour checks, so the list of codes holds just what the updates
    // below send.
    EVS_Connect(material.MaterialModified, &material, &listener, listener.handler, &Listener::On);
    m.Base.m_Value.BaseBlendingMode.m_Value.m_Value = BM::Undefined;
    // Unlike the calls above, which hand a mode back through a parameter, this one stores its
    // choice in the Base block, where it replaces Undefined.
    m.Diffuse.m_Value.Diffuse_Update(m);
    EXPECT_EQ(m.Base.m_Value.BaseBlendingMode.m_Value.m_Value, BM::Alpha);
    slot.TextureFileName.m_Value = Str("solid.png");
    ASSERT_EQ(slot.MaterialTexture_LoadTexture(nullptr, Manager()), 1);
    m.Base.m_Value.BaseBlendingMode.m_Value.m_Value = BM::Undefined;
    m.Diffuse.m_Value.Diffuse_Update(m);
    // The texture is fully opaque and so is the colour set earlier, which leaves Solid.
    EXPECT_EQ(m.Base.m_Value.BaseBlendingMode.m_Value.m_Value, BM::Solid);
    m.Base.m_Value.BaseBlendingMode.m_Value.m_Value = BM::Add;
    m.Diffuse.m_Value.Diffuse_Update(m);
    // A mode chosen explicitly is kept; the update resolves Undefined and nothing else here.
    EXPECT_EQ(m.Base.m_Value.BaseBlendingMode.m_Value.m_Value, BM::Add);
    // One event with code 1 for each of the three updates, even the last, which left the mode as
    // it was.
    EXPECT_EQ(listener.codes, (std::vector<int>{1, 1, 1}));
}

TEST(MaterialModel, DimensionMeasure)
{
    DRE_MaterialProperties p;
    // Three triangles, of which one counts: 0, 0, 1 has no area, and 0, 1, 9 refers to a vertex
    // beyond the three given and has to be skipped without reading it.
    const uint32_t indices[] = {0, 1, 2, 0, 0, 1, 0, 1, 9};
    const MAT_Vector3 positions[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    // Two coordinate sets interleaved by vertex, so the first set of vertex i is at 2 * i. The (9,
    // 9) entries belong to the second set and would spoil the area if the stride were ignored.
    const MAT_Vector2 coords[] = {{0, 0}, {9, 9}, {1, 0}, {9, 9}, {0, 1}, {9, 9}};
    DRE_MaterialDimension::MeshData mesh;
    mesh.indices = indices;
    mesh.triangleCount = 3;
    mesh.positions = positions;
    mesh.vertexCount = 3;
    mesh.coords = coords;
    mesh.coordSets = 2;
    DRE_MaterialDimension& d = p.Dimension.m_Value;
    EXPECT_EQ(DRE_MaterialDimension::Dimension_Measure(d, p.Diffuse.m_Value, mesh), 1);
    EXPECT_EQ(d.DimensionIsValid.m_Value, 1);
    // The first set spans (0, 0), (1, 0), (0, 1), which is half of a unit square.
    EXPECT_FLOAT_EQ(d.DimensionAreaTexel.m_Value, 0.5f);
    // The legs are 2 long, so the area is 2 * 2 / 2 = 2.
    EXPECT_FLOAT_EQ(d.DimensionAreaModel.m_Value, 2.0f);
    // The distance from (2, 0, 0) to (0, 2, 0) is sqrt(4 + 4), which is both the longest edge and
    // the diagonal of the bounding box.
    EXPECT_FLOAT_EQ(d.DimensionSizeModel.m_Value, std::sqrt(8.0f));
}
} // namespace
