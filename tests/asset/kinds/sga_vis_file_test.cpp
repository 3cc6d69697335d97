/*
 * Writes small descriptions into a temporary folder, loads them with SGA_VisFile and compares the
 * outcome with expected texts and values. VisLoadText does the writing and loading without a
 * resource manager, and VisDescribe turns the members into texts that a table can list. The later
 * tests build a three-part mesh with VisMesh, let the description change it and read the materials
 * back. Some state belongs to the process and outlasts a test: the log switch, the default face
 * strings and the list of names without shadows.
 */
#include "asset/kinds/sga_vis_file.h"

#include "asset/kinds/sga_default_animations.h"
#include "asset/kinds/sga_face.h"
#include "data/des_file.h"
#include "base/geo_box.h"
#include "picture/picture_test_util.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/material/dre_material.h"
#include "render/mesh/mesh_parts.h"
#include "render/material/dob_illumination.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace
{
using Vis = SGA_VisFile;

// Eight significant digits, enough to show the colour limit as 1.0633823e+37. Negative zero
// compares equal to 0.0f, so the assignment replaces it with positive zero and the text never
// reads "-0".
std::string VisFloat(float f)
{
    if (f == 0.0f) f = 0.0f; // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8g", double(f));
    return buf;
}

// Rounds to three decimals so that rotation leftovers vanish. The cosine of 90 degrees comes out
// near -0.00000004 in float; times 1000 it rounds to -0, and VisFloat prints that as "0".
std::string VisRound(float f)
{
    const float r = std::round(f * 1000.0f) / 1000.0f;
    return VisFloat(r);
}

// Lower-case digits without padding, as the tables write them. The longest text, "0xffffffff",
// takes 11 characters with its terminator.
std::string VisHex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// The members as "key=value" texts; absent members give "-".
std::vector<std::string> VisDescribe(const Vis& vis)
{
    // The order of the texts matters: HostileDescriptions reads the system text by its index, 6.
    // Append new members at the end or change that index too.
    std::vector<std::string> out;
    out.push_back("flags=" + VisHex(vis.m_Flags));
    out.push_back("order=" + std::to_string(vis.m_RenderOrder));
    out.push_back("axis=" + std::to_string(vis.m_MagnetAxis));
    out.push_back("meta=" + (vis.m_Meta ? Narrow(*vis.m_Meta) : std::string("-")));
    out.push_back("skin=" + (vis.m_SkinningModifier ? Narrow(*vis.m_SkinningModifier) : std::string("-")));
    std::string slots = "-";
    if (vis.m_CoveredSlots)
    {
        // A list that exists but is empty gives "slots=", which differs from "slots=-" for an
        // absent list.
        slots.clear();
        for (const auto& s : *vis.m_CoveredSlots) slots += (slots.empty() ? "" : ",") + Narrow(s);
    }
    out.push_back("slots=" + slots);
    std::string system = "-";
    if (const MAT_CoordinateSystem* c = vis.m_ModelTransformation.get())
    {
        system.clear();
        // The origin comes first, then the three axis rows, so a plain translation by 1, 2, 3
        // reads (1,2,3)(1,0,0)(0,1,0)(0,0,1).
        for (const MAT_Vector3& v : {c->origin, c->axes.row[0], c->axes.row[1], c->axes.row[2]})
            system += "(" + VisRound(v.x) + "," + VisRound(v.y) + "," + VisRound(v.z) + ")";
    }
    out.push_back("system=" + system);
    std::string entries = "-";
    if (vis.m_Materials)
    {
        entries.clear();
        // Inside the brackets stand name, blending mode, flags, whether shadow keys were given,
        // and the four colour values. An unnamed entry therefore starts with "[|".
        for (const Vis::MaterialEntry& e : *vis.m_Materials)
            entries += "[" + Narrow(e.m_Name) + "|" + std::to_string(e.m_BlendingMode) + "|" + VisHex(e.m_Flags) + "|" +
                       std::to_string(e.m_ShadowKeysGiven) + "|" + VisFloat(e.m_Color[0]) + "," +
                       VisFloat(e.m_Color[1]) + "," + VisFloat(e.m_Color[2]) + "," + VisFloat(e.m_Color[3]) + "]";
    }
    out.push_back("entries=" + entries);
    return out;
}

// Writes the text as a ".vis" file and loads it without a resource manager.
int32_t VisLoadText(Vis& vis, const TempFolder& dir, const std::string& text, const char* name = "object.vis")
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // Tests that load several texts from one folder reuse the default name, so each load replaces
    // the previous file. Tests that look for the file name in a log line pass a name of their own.
    dir.Write(name, bytes);
    return vis.VisFile_Load(dir.Name(name), nullptr);
}

// The description's ERROR lines are on for this program (the switch is read once).
void VisEnableErrors()
{
    SwitchTable switches;
    switches.m_Values["-SGA_VisFile"] = "e";
    // The class reads its switch here, while the table that holds it is still in scope.
    Vis::GetStaticClass()->Class_ReadLogSwitch();
}

// Matches a part of a line, so tests need not repeat whatever the log puts around the message.
bool VisHasLine(const LogCapture& log, const std::string& part)
{
    for (const auto& line : log.m_Lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}
} // namespace

// The flags are one bit per key, in the order that FlagTableAndDefaults lists. The default 0x41 is
// bit 0 (isobstacle) and bit 6 (fitscene). The long flags case clears both and sets bits 1 to 5, 8
// and 9: 0x3e + 0x300 = 0x33e. With disabledresscode, bit 7, the default becomes 0x41 + 0x80 =
// 0xc1.
TEST(VisFile, DescriptionsAsTable)
{
    const std::string white = "1,1,1,1";
    // In an entry's flags 0x1 is depth read, 0x2 depth write, 0x4 double-sided, 0x8
    // self-illuminated, 0x10 no shadow caster and 0x40 sole shadow receiver. The shadow key case
    // adds up to 0x3 + 0x8 + 0x10 + 0x40 = 0x5b; its values 3 and 2 show that a nonzero number
    // other than 1 also sets a flag.
    const struct
    {
        // Names the case in failure output through SCOPED_TRACE.
        const char* what;
        // For meta, the text between "<{" and "}>" is wrapped in braces unless it already has
        // both. So "a":1 and {"a":1} give the same result, while {"a":1 with only its opening
        // brace gets another pair and ends up as {{"a":1}.
        const char* text;
        // Lists only the texts a case cares about; members left out are not checked. The key
        // "solid" does not map straight to the blending mode: 0 gives 1 (Alpha), 1 gives 0
        // (Solid), 2 gives 2 (Add), 7 falls back to Solid, and a missing key leaves 4.
        std::vector<std::string> expect;
    } cases[] = {
        {"no sections",
         "// nothing\n[other]\n{\n}\n",
         {"flags=0x41", "order=0", "axis=2", "meta=-", "skin=-", "slots=-", "system=-", "entries=-"}},
        {"empty visual", "[visual]\n{\n}\n", {"flags=0x41", "entries=[|4|0x3|0|1,1,1,1]"}},
        {"render order, axis, flags cleared and set",
         "[visual]\n{\nrenderorder = 5\nmagnetaxis = 1\nisobstacle = 0\nfitscene = 0\nnotpickable = 1\n"
         "neverpickable = 1\nnovoxel = 1\nnoflooroffset = 1\nnoshadowboundingbox = 1\nautounequip = 1\n"
         "isfacetocamera = 1\n}\n",
         {"flags=0x33e", "order=5", "axis=1"}},
        {"covered slots and the dress code",
         "[coveredslots]\n{\nslot0 = \"hat\"\nslot1 = \"shoes\"\nslot3 = \"gap\"\ndisabledresscode = 1\n}\n",
         {"flags=0xc1", "slots=hat,shoes", "entries=-"}},
        {"covered slots without slots", "[coveredslots]\n{\ndisabledresscode = 0\n}\n", {"slots=-", "flags=0x41"}},
        {"one entry stops at the first missing name",
         "[visual]\n{\nmaterial0 = \"wood\"\nsolid0 = 1\nsolid1 = 0\n}\n",
         {"entries=[wood|0|0x3|0|1,1,1,1]"}},
        {"the unindexed key wins for entry 0", "[visual]\n{\ndoublesided = 0\ndoublesided0 = 1\n}\n",
         {"entries=[|4|0x3|0|1,1,1,1]"}},
        {"indexed key for entry 0 when the plain one is missing", "[visual]\n{\ndoublesided0 = 1\n}\n",
         {"entries=[|4|0x7|0|1,1,1,1]"}},
        {"solid 0 is Alpha", "[visual]\n{\nsolid = 0\n}\n", {"entries=[|1|0x3|0|1,1,1,1]"}},
        {"solid 1 is Solid", "[visual]\n{\nsolid = 1\n}\n", {"entries=[|0|0x3|0|1,1,1,1]"}},
        {"solid 2 is Add without depth write", "[visual]\n{\nsolid = 2\n}\n", {"entries=[|2|0x1|0|1,1,1,1]"}},
        {"solid 7 is Solid", "[visual]\n{\nsolid = 7\n}\n", {"entries=[|0|0x3|0|1,1,1,1]"}},
        {"depth keys", "[visual]\n{\nsolid = 2\ndepthread = 0\ndepthwrite = 1\n}\n", {"entries=[|2|0x2|0|1,1,1,1]"}},
        {"shadow keys and self illumination",
         "[visual]\n{\nselfilluminated = 3\nsoleshadowreceiver = 1\nnoshadowreceiver = 0\nnoshadowcaster = 2\n}\n",
         {"entries=[|4|0x5b|1|1,1,1,1]"}},
        {"colour clamped", "[visual]\n{\ncolor = 200000000000000000000000000000000000000.0, -200000000000000000000000000000000000000.0, 0.5, 0.25\n}\n",
         {"entries=[|4|0x3|0|1.0633823e+37,-1.0633823e+37,0.5,0.25]"}},
        {"sub-section values, overridden by the named entry's own keys",
         "[visual]\n{\nmaterial0 = \"a\"\nmaterial1 = \"b\"\nsolid1 = 2\n[material1]\n{\nsolid1 = 0\ndoublesided1 = 1\n}\n}\n",
         {"entries=[a|4|0x3|0|1,1,1,1][b|2|0x5|0|1,1,1,1]"}},
        {"a sub-section alone makes no entry", "[visual]\n{\n[material1]\n{\nsolid1 = 0\n}\n}\n",
         {"entries=[|4|0x3|0|1,1,1,1]"}},
        {"meta empty", "[visual]\n{\nmeta = \"\"\n}\n", {"meta={}"}},
        {"meta without braces", "[visual]\n{\nmeta = <{\"a\":1}>\n}\n", {"meta={\"a\":1}"}},
        {"meta kept", "[visual]\n{\nmeta = <{{\"a\":1}}>\n}\n", {"meta={\"a\":1}"}},
        {"meta with an opening brace only", "[visual]\n{\nmeta = <{{\"a\":1}>\n}\n", {"meta={{\"a\":1}"}},
        {"translation", "[visual]\n{\ntrans = 1, 2, 3\n}\n", {"system=(1,2,3)(1,0,0)(0,1,0)(0,0,1)"}},
        {"rotation of 90 degrees about z", "[visual]\n{\nrot = 0, 0, 90\n}\n",
         {"system=(0,0,0)(0,1,0)(-1,0,0)(0,0,1)"}},
        {"a tiny rotation counts as none", "[visual]\n{\nrot = 0, 0, 0.00005\n}\n", {"system=-"}},
        {"identity leaves the member absent", "[visual]\n{\ntrans = 0, 0, 0\nrot = 0, 0, 0\nscale = 1, 1, 1\n}\n",
         {"system=-"}},
        {"scale", "[visual]\n{\nscale = 2, 3, 4\n}\n", {"system=(0,0,0)(2,0,0)(0,3,0)(0,0,4)"}},
        {"skinning modifier", "[visual]\n{\nskinningmodifier = \"tall\"\n}\n", {"skin=tall"}},
        {"a number where a text belongs is missing", "[visual]\n{\nskinningmodifier = 3\nmeta = 4\n}\n",
         {"skin=-", "meta=-"}},
    };
    // The sub-section case shows the precedence. Entry "b" has solid1 = 2 outside and solid1 = 0
    // inside [material1], and the outer key wins with mode 2. The inner doublesided1 has no outer
    // rival, so it counts: 0x1 for Add without depth write plus 0x4 gives 0x5.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder and a new description for each case keep results from carrying over.
        TempFolder dir;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, c.text), 1);
        const std::vector<std::string> got = VisDescribe(vis);
        // Looks for the whole text, not a part of it, so "order=5" would not match "order=50".
        for (const std::string& e : c.expect)
            EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
    }
}

// The enum value is the bit number in m_Flags, so reordering the names would change what every
// flag case of the table above expects.
TEST(VisFile, FlagTableAndDefaults)
{
    const char* keys[] = {"isobstacle",          "notpickable", "neverpickable",    "novoxel",     "noflooroffset",
                          "noshadowboundingbox", "fitscene",    "disabledresscode", "autounequip", "isfacetocamera"};
    Vis::VISUAL_FLAG flag;
    for (int32_t i = 0; i < 10; ++i)
    {
        flag.m_Value = i;
        EXPECT_EQ(Narrow(flag.StaticEnumBase_ToString()), keys[i]);
    }
    // Names are matched with their case, so capitals make the lookup fail.
    EXPECT_FALSE(flag.StaticEnumBase_FromString(MOS_StringTemp(u"IsObstacle")));
    const Vis& empty = Vis::VisFile_GetDefault();
    EXPECT_EQ(empty.m_Flags, 0x41u);
    EXPECT_EQ(empty.m_MagnetAxis, 2);
    // The default is one shared object, not a new one for each call.
    EXPECT_EQ(&empty, &Vis::VisFile_GetDefault());
    const auto& names = Vis::VisFile_GetSpecialTextureNames();
    // The position of a name is the index used for m_SpecialTextures: face, skin, picture, color.
    EXPECT_EQ(Narrow(names[0]) + Narrow(names[1]) + Narrow(names[2]) + Narrow(names[3]), "faceskinpicturecolor");
}

// Each block loads its own text from the same folder. Loading a face also changes the default
// strings kept in SGA_Face, which are static, so they are checked right after the load that set
// them.
TEST(VisFile, DefaultFaceAndAnimations)
{
    VisEnableErrors();
    TempFolder dir;
    {
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[face]\n{\ndefault = \"face-template-boy-01;e;Head;b;3\"\n}\n"), 1);
        ASSERT_TRUE(vis.m_DefaultFace);
        // This boy template is replaced by the built-in boy face, which is far longer than the
        // text in the file.
        EXPECT_EQ(Narrow(*vis.m_DefaultFace), Narrow(Vis::VisFile_GetDefaultBoyFace()));
        EXPECT_EQ(vis.m_DefaultFace->StringMemory_GetLength(), 448);
        EXPECT_EQ(Narrow(SGA_Face::GetStaticDefaultBoyFaceString()), Narrow(Vis::VisFile_GetDefaultBoyFace()));
        EXPECT_EQ(Vis::VisFile_GetDefaultGirlFace().StringMemory_GetLength(), 451);
    }
    {
        Vis vis;
        const std::string girl = "face-template-girl-02;e;Head;b;1";
        ASSERT_EQ(VisLoadText(vis, dir, "[face]\n{\ndefault = \"" + girl + "\"\n}\n"), 1);
        ASSERT_TRUE(vis.m_DefaultFace);
        // This template text is kept as written and also becomes the default face string of
        // SGA_Face.
        EXPECT_EQ(Narrow(*vis.m_DefaultFace), girl);
        EXPECT_EQ(Narrow(SGA_Face::GetStaticDefaultFaceString()), girl);
    }
    {
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[face]\n{\ndefault = \"hat-01\"\n}\n"), 1);
        // A text that names no face template falls back to the built-in girl face instead of
        // failing.
        EXPECT_EQ(Narrow(*vis.m_DefaultFace), Narrow(Vis::VisFile_GetDefaultGirlFace()));
    }
    {
        Vis vis;
        // A [face] section without the key "default" fails the whole load, unlike a [lighting]
        // section with a missing key.
        EXPECT_EQ(VisLoadText(vis, dir, "[face]\n{\nother = \"x\"\n}\n"), 0);
    }
    {
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[animation]\n{\nwalk = \"w\"\n}\n"), 1);
        ASSERT_TRUE(vis.m_DefaultAnimations);
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET target;
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE type;
        // Type 1 with the untouched default target is where the "walk" entry is expected.
        type.m_Value = 1;
        EXPECT_NE(vis.m_DefaultAnimations->DefaultAnimations_GetTypeList(target, type), nullptr);
        Vis none;
        ASSERT_EQ(VisLoadText(none, dir, "[visual]\n{\n}\n"), 1);
        EXPECT_FALSE(none.m_DefaultAnimations);
    }
}

// A complete [lighting] section makes one ambient and one parallel light. The ambient red of 2e38
// is far above the colour limit and has to come out as 1.0633823e+37, like the clamped colour in
// the table.
TEST(VisFile, Lighting)
{
    TempFolder dir;
    const std::string complete = "ambient = 200000000000000000000000000000000000000.0, 0.2, 0.1\nparallel_front = 0.5, 0.6, 0.7\nparallel_back = 0.2, 0.3, 0.4\n"
                                 "parallel_rotation = 5\nparallel_a = 90\nparallel_b = 30\n";
    Vis vis;
    ASSERT_EQ(VisLoadText(vis, dir, "[lighting]\n{\n" + complete + "}\n"), 1);
    ASSERT_TRUE(vis.m_Illumination);
    DOB_Illumination& set = *vis.m_Illumination;
    // Both light kinds used here allow one light each; the third maximum is the largest int32_t,
    // which amounts to no limit.
    EXPECT_EQ(set.Illumination_GetMaximum(0), 1);
    EXPECT_EQ(set.Illumination_GetMaximum(1), 1);
    EXPECT_EQ(set.Illumination_GetMaximum(2), 2147483647);
    // Enabled lights within the set's maxima are active at once; none stays inactive.
    auto light = [&](int kind) -> DOB_Light*
    {
        EXPECT_EQ(set.Illumination_GetList(kind, DOB_Illumination::LIST_INACTIVE).ListDLL_GetCount(), 0);
        // A light may be found in either list, so both are searched and the first one found is
        // returned. Null means that the kind has no light, which the ASSERT_TRUE below catches
        // before anything is read.
        for (int list : {DOB_Illumination::LIST_ENABLED, DOB_Illumination::LIST_ACTIVE})
            if (auto* node = set.Illumination_GetList(kind, list).ListDLL_GetFirst()) return node->Node_GetItem();
        return nullptr;
    };
    auto* ambient = static_cast<DOB_LightAmbient*>(light(DOB_Light::KIND_AMBIENT));
    auto* parallel = static_cast<DOB_LightParallel*>(light(DOB_Light::KIND_PARALLEL));
    ASSERT_TRUE(ambient && parallel);
    EXPECT_FLOAT_EQ(ambient->m_Color.x, 1.0633823e37f);
    EXPECT_FLOAT_EQ(ambient->m_Color.z, 0.1f);
    // Index 0 holds parallel_front and index 1 parallel_back.
    EXPECT_FLOAT_EQ(parallel->m_Color[0].y, 0.6f);
    EXPECT_FLOAT_EQ(parallel->m_Color[1].z, 0.4f);
    // (-sin a cos b, cos a cos b, sin b) with a = 90, b = 30 degrees.
    EXPECT_NEAR(parallel->m_Direction.x, -0.8660254f, 1e-6);
    EXPECT_NEAR(parallel->m_Direction.y, 0.0f, 1e-6);
    EXPECT_NEAR(parallel->m_Direction.z, 0.5f, 1e-6);
    // The file says 5, but the mode becomes 1: the key works as a yes or no.
    EXPECT_EQ(parallel->m_RotationMode, 1);

    // Only parallel_b is missing. That drops the illumination as a whole, yet the load still
    // returns 1.
    Vis without;
    ASSERT_EQ(VisLoadText(without, dir,
                          "[lighting]\n{\nambient = 1, 1, 1\nparallel_front = 1, 1, 1\nparallel_back = 1, 1, 1\n"
                          "parallel_rotation = 0\nparallel_a = 10\n}\n"),
              1);
    EXPECT_FALSE(without.m_Illumination);
}

// Downloaded descriptions never reach the fatal stop: what they break is dropped with an ERROR line.
TEST(VisFile, HostileDescriptions)
{
    // Needed before the first load, as the blocks below look for ERROR lines.
    VisEnableErrors();
    TempFolder dir;
    {
        LogCapture log;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[visual]\n{\ntrans = 1, 2, 3\nscale = 0, 0, 0\n}\n", "zero.vis"), 1);
        ASSERT_TRUE(vis.m_ModelTransformation);
        // The zero scale is ignored while the translation from the same section is kept, so the
        // axes stay at unit length.
        EXPECT_EQ(VisDescribe(vis)[6], "system=(1,2,3)(1,0,0)(0,1,0)(0,0,1)");
        EXPECT_TRUE(VisHasLine(log, "Scaling to zero-vector is not allowed! zero.vis")) << log.m_Lines.size();
    }
    {
        LogCapture log;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir,
                              "[lighting]\n{\nambient = 1, 1, 1\nparallel_front = 1, 1, 1\nparallel_back = 1, 1, 1\n"
                              "parallel_a = 10\nparallel_b = 10\n}\n[visual]\n{\nrenderorder = 3\n}\n",
                              "light.vis"),
                  1);
        EXPECT_FALSE(vis.m_Illumination);
        // The visual section comes after the broken lighting section and is still read.
        EXPECT_EQ(vis.m_RenderOrder, 3);
        EXPECT_TRUE(VisHasLine(log, "\"parallel_rotation\" not found. light.vis"));
    }
    {
        LogCapture log;
        Vis vis;
        // After C++ unescaping the file contains doubled backslashes. One name climbs out of the
        // folder and the other starts at the root; both are refused, and the load still returns 1.
        ASSERT_EQ(VisLoadText(vis, dir, "[visual]\n{\nskybox = \"..\\\\..\\\\x\"\nenvmap = \"/etc/x\"\n}\n"), 1);
        EXPECT_FALSE(vis.m_SkyBox);
        EXPECT_FALSE(vis.m_EnvironmentMap);
        EXPECT_TRUE(VisHasLine(log, "\"skybox\" is not a relative file name"));
        EXPECT_TRUE(VisHasLine(log, "\"envmap\" is not a relative file name"));
    }
    {
        LogCapture log;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir,
                              "[specialtexture]\n{\nskin = \"s.png\"\n}\n[texturevariation]\n{\nskin0 = \"C:\\\\x.png\"\n"
                              "skin1 = \"ok.png\"\n}\n"),
                  1);
        ASSERT_TRUE(vis.m_SpecialTextures);
        // The refused skin0 costs the skin all of its variations, including the valid skin1, while
        // the special texture entry itself stays.
        EXPECT_FALSE((*vis.m_SpecialTextures)[Vis::ST_SKIN].m_Variations);
        EXPECT_TRUE(VisHasLine(log, "\"texturevariation\" is not a relative file name"));
    }
}

namespace
{
// A mesh of three parts "wood", "glass", "face" (x from 0 to 2, y from 0 to 1) whose first slot
// textures are "wood.png", "skin.png" and "face.png"; every material starts with flags 0x180 and blending "Undefined".
DRE_Mesh* VisMesh(DRE_ResourceManager& manager, bool unitSquare = false)
{
    MSH_Mesh file(u"chair");
    // The vertex count decides the shape of the bounding box: with two vertices per part it passes
    // VisFile_IsUnitSquare, with three it is 2 wide and does not. ShadowDefaults checks this for
    // each of its cases.
    const int32_t vertices = unitSquare ? 2 : 3;
    mesh_parts::AddParts(file, mesh_parts::Part(u"wood", vertices, 1), mesh_parts::Part(u"glass", vertices, 1),
                         mesh_parts::Part(u"face", vertices, 1));
    const char16_t* textures[] = {u"wood.png", u"skin.png", u"face.png"};
    for (int32_t i = 0; i < 3; ++i)
    {
        DRE_MaterialProperties& m = (*file.m_Fragments)[size_t(i)]->m_Material.m_Properties;
        m.Diffuse.m_Value.DiffuseTexture.m_Value.TextureFileName.m_Value = textures[i];
        m.Diffuse.m_Value.DiffuseTexture.m_Value.PropertyFlags.m_Value |= 1;
        m.Diffuse.m_Value.PropertyFlags.m_Value |= 1;
        // These two bits lie outside the ones that entries set, so they must survive: an entry
        // with flags 0x3 gives 0x183, not 0x3.
        m.Base.m_Value.BaseFlags.m_Value = 0x180;
    }
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(u"chair", 0);
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(mesh->Mesh_Create(file, nullptr), 1);
    // The blending mode is set on the created mesh, so a part that no entry touches still shows 3
    // afterwards.
    for (int32_t i = 0; i < mesh->Mesh_GetMaterialCount(); ++i)
        mesh->Mesh_GetMaterial(i)->m_Properties.Base.m_Value.BaseBlendingMode.m_Value.m_Value = 3;
    return mesh;
}

// "blend flags r,g,b,a" of a mesh part's material.
std::string VisMaterial(DRE_Mesh* mesh, int32_t part)
{
    const DRE_MaterialProperties& m = mesh->Mesh_GetMaterial(part)->m_Properties;
    const PIG_Color::RGBA_F32& c = m.Diffuse.m_Value.DiffuseColor.m_Value;
    return std::to_string(m.Base.m_Value.BaseBlendingMode.m_Value.m_Value) + " " + VisHex(m.Base.m_Value.BaseFlags.m_Value) +
           " " + VisFloat(c.r) + "," + VisFloat(c.g) + "," + VisFloat(c.b) + "," + VisFloat(c.a);
}
} // namespace

TEST(VisFile, ApplyingToAMesh)
{
    TempFolder dir;
    DRE_ResourceManager manager;
    const std::string untouched = "3 0x180 1,1,1,1";
    // In the third case both entries lead to part 0: "x" is unknown and goes by its index, "wood"
    // by name. The named one wins: mode 1 and 0x180 + 0x3 + 0x4 = 0x187. "glass" stays untouched
    // although it has index 1. In the last case entry "a" gives no blending and changes nothing;
    // "b" gives 0x180 + 0x1 for Add, plus 0x30 from the shadow defaults for Add, so 0x1b1.
    const struct
    {
        const char* what;
        const char* text;
        std::string parts[3];
    } cases[] = {
        {"blending not given changes nothing", "[visual]\n{\ndoublesided = 1\ncolor = 0, 0, 0, 0\n}\n",
         {untouched, untouched, untouched}},
        {"an unnamed entry on every part", "[visual]\n{\nsolid = 1\nnoshadowcaster = 0\ncolor = 0.5, 0.25, 0, 1\n}\n",
         {"0 0x183 0.5,0.25,0,1", "0 0x183 0.5,0.25,0,1", "0 0x183 0.5,0.25,0,1"}},
        {"by name, and by part index when the name is unknown",
         "[visual]\n{\nmaterial0 = \"x\"\nmaterial1 = \"wood\"\nsolid0 = 2\nsolid1 = 0\nnoshadowcaster0 = 0\n"
         "noshadowcaster1 = 0\ndoublesided1 = 1\n}\n",
         {"1 0x187 1,1,1,1", untouched, untouched}},
        {"by part index", "[visual]\n{\nmaterial0 = \"a\"\nmaterial1 = \"b\"\nsolid1 = 2\n}\n",
         {untouched, "2 0x1b1 1,1,1,1", untouched}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, c.text), 1);
        // The cases share one manager and the mesh name "chair", so VisMesh has to restore the
        // starting values: the third case expects two untouched parts that the second case
        // changed.
        DRE_Mesh* mesh = VisMesh(manager);
        EXPECT_EQ(vis.VisFile_ApplyMaterials(MOS_StringTemp(u"chair"), mesh), 1);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(VisMaterial(mesh, i), c.parts[i]) << i;
    }
    // A missing mesh is accepted and reported as success, here with an empty description.
    Vis vis;
    EXPECT_EQ(vis.VisFile_ApplyMaterials(MOS_StringTemp(u"chair"), nullptr), 1);
}

// There is no [visual] section, so the changes come from the special textures alone. Each one
// finds its part by the file name of the diffuse texture: "face.png" is part 2, "skin.png" part 1
// and "wood.png" part 0.
TEST(VisFile, SpecialTexturesOnAMesh)
{
    TempFolder dir;
    DRE_ResourceManager manager;
    Vis vis;
    ASSERT_EQ(VisLoadText(vis, dir,
                          "[specialtexture]\n{\nface = \"face.png\"\nskin = \"skin.png\"\npicture = \"wood.png\"\n"
                          "color = \"\"\n}\n"),
              1);
    DRE_Mesh* mesh = VisMesh(manager);
    // Starting from 1 (Alpha) makes the skin's switch to 0 (Solid) visible, and shows that face
    // and picture keep their mode.
    for (int32_t i = 0; i < 3; ++i) mesh->Mesh_GetMaterial(i)->m_Properties.Base.m_Value.BaseBlendingMode.m_Value.m_Value = 1;
    vis.VisFile_ApplyMaterials(MOS_StringTemp(u"chair"), mesh);
    const DRE_MaterialProperties& wood = mesh->Mesh_GetMaterial(0)->m_Properties;
    const DRE_MaterialProperties& glass = mesh->Mesh_GetMaterial(1)->m_Properties;
    const DRE_MaterialProperties& face = mesh->Mesh_GetMaterial(2)->m_Properties;
    EXPECT_EQ(face.Base.m_Value.BaseRenderOrder.m_Value, -1);
    EXPECT_EQ(face.Diffuse.m_Value.DiffuseAlphaThresholdTransparent.m_Value, 4);
    EXPECT_EQ(face.Diffuse.m_Value.DiffuseAlphaOffsetTransparent.m_Value, 0);
    // The starting 0x180 plus 0x10: a face casts no shadow.
    EXPECT_EQ(face.Base.m_Value.BaseFlags.m_Value, 0x190u);
    EXPECT_EQ(face.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 1);
    EXPECT_EQ(glass.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 0);
    // The skin part becomes solid and gets the largest int32_t as its render order, whereas the
    // face part gets -1.
    EXPECT_EQ(glass.Base.m_Value.BaseRenderOrder.m_Value, 2147483647);
    EXPECT_EQ(wood.Diffuse.m_Value.DiffuseAlphaThresholdTransparent.m_Value, 4);
    EXPECT_EQ(wood.Base.m_Value.BaseBlendingMode.m_Value.m_Value, 1);
    // A picture changes only the alpha threshold among the values checked here; its flags stay as
    // they were.
    EXPECT_EQ(wood.Base.m_Value.BaseFlags.m_Value, 0x180u);
}

// A special texture's target names a mesh texture as the mesh names it, with or without extension;
// the texture given for the target is the one drawn on the part that the target found, whose own
// texture was loaded from the picture file.
TEST(VisFile, TheTextureForASpecialTextureIsDrawnOnThePartItFinds)
{
    TempFolder dir;
    DRE_ResourceManager manager;
    // The cases cover a target with an extension, one without, and one with a second dot in its
    // name, where cutting at the first dot would leave only "face".
    const struct
    {
        const char* target;
        const char16_t* meshTexture;
        const char16_t* loadedFrom;
    } cases[] = {
        {"skin-tone.png", u"skin-tone.png", u"avatar\\worldling\\skin-tone.png"},
        {"head-tone", u"head-tone", u"visual\\worldhead\\head-tone.png"},
        {"face.v2.png", u"face.v2.png", u"visual\\tones\\face.v2.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, std::string("[specialtexture]\n{\nface = \"") + c.target + "\"\n}\n"), 1);
        DRE_Mesh* mesh = VisMesh(manager);
        DRE_MaterialProperties& part = mesh->Mesh_GetMaterial(2)->m_Properties;
        DRE_MaterialTexture& slot = part.Diffuse.m_Value.DiffuseTexture.m_Value;
        // Replaces the "face.png" that VisMesh set, before the materials are applied, because the
        // search compares this name with the target.
        slot.TextureFileName.m_Value = c.meshTexture;
        vis.VisFile_ApplyMaterials(MOS_StringTemp(u"chair"), mesh);
        EXPECT_EQ(part.Base.m_Value.BaseRenderOrder.m_Value, -1); // the face part was found

        DRE_Texture own{Vis::Text(c.loadedFrom)};
        ASSERT_EQ(own.Texture_CreateEmpty(nullptr), 0);
        // The slot now holds a texture whose own name includes folders, unlike the target in the
        // description.
        slot.MaterialTexture_SetTexture(&own);
        DRE_Texture composed{Vis::Text(u"composed")};
        DRE_Substitution list;
        // Registers the composed texture under the special texture's substitution name.
        // Diffuse_GetTexture must find it for this slot and prefer it to the slot's own texture.
        list.Substitution_Set((*vis.m_SpecialTextures)[Vis::ST_FACE].SpecialTextures_GetSubstitutionName(), &composed);
        EXPECT_EQ(part.Diffuse.m_Value.Diffuse_GetTexture(&list), &composed);
        // The texture is a local of this iteration while the mesh belongs to the longer-lived
        // manager, so the slot must let go of it before it is destroyed.
        slot.MaterialTexture_SetTexture(nullptr);
    }
}

TEST(VisFile, ShadowDefaults)
{
    // The list is filled once per process; the name rule below relies on "lamp".
    TempFolder dir;
    const std::string setup = "[noshadowcaster]\n{\nn0 = \"lamp\"\nn1 = \"bush\"\n}\n";
    dir.Write("shadow-setup.des", std::vector<uint8_t>(setup.begin(), setup.end()));
    ASSERT_EQ(Vis::VisFile_LoadNoShadowCasters(dir.Name("shadow-setup.des")), 1);
    // If something else in the process filled the list first, the names written above may not be
    // in it. The cases that need "lamp" are then skipped.
    const bool lampListed = [] {
        for (const auto& n : *Vis::VisFile_GetNoShadowCasters())
            if (Narrow(n) == "lamp") return true;
        return false;
    }();
    // The Add case gets both bits, 0x10 + 0x20 = 0x30. A listed name counts wherever it occurs in
    // the asset name, as "lamp" does in "big-lamp-01". Giving either shadow key stops all
    // defaults: in the last case the unit-square box would add 0x10, but only the 0x20 asked for
    // remains.
    const struct
    {
        const char* what;
        const char* keys;
        const char16_t* asset;
        bool unitSquare;
        uint32_t shadowBits; // NoShadowCaster 0x10, NoShadowReceiver 0x20
    } cases[] = {
        {"nothing applies", "", u"chair", false, 0},
        {"a unit-square box", "", u"chair", true, 0x10},
        {"a listed name", "", u"big-lamp-01", false, 0x10},
        {"names are case-sensitive", "", u"LAMP", false, 0},
        {"self-illuminated", "selfilluminated = 1\n", u"chair", false, 0x20},
        {"Add", "solid = 2\n", u"chair", false, 0x30},
        {"alpha below one half", "color = 1, 1, 1, 0.49\n", u"chair", false, 0x10},
        {"alpha of one half", "color = 1, 1, 1, 0.5\n", u"chair", false, 0},
        {"noshadowboundingbox", "noshadowboundingbox = 1\n", u"chair", false, 0x30},
        {"noshadowcaster 0 stops every default", "noshadowcaster = 0\nsolid = 2\nnoshadowboundingbox = 1\n",
         u"lamp", true, 0},
        {"noshadowreceiver given", "noshadowreceiver = 1\n", u"chair", true, 0x20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The search is case-sensitive, so "LAMP" is not skipped; it expects no bits whether or
        // not the list holds "lamp".
        if (std::u16string_view(c.asset).find(u"lamp") != std::u16string_view::npos && !lampListed) continue;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, std::string("[visual]\n{\n") + c.keys + "}\n"), 1);
        DRE_ResourceManager manager;
        DRE_Mesh* mesh = VisMesh(manager, c.unitSquare);
        // Confirms that the mesh has the box the case relies on before the defaults are applied.
        EXPECT_EQ(Vis::VisFile_IsUnitSquare(mesh->Mesh_GetBoundingBox()), c.unitSquare ? 1 : 0);
        vis.VisFile_ApplyShadowDefaults(MOS_StringTemp(c.asset), mesh);
        // Holds even for the case without keys, because an empty [visual] section still makes one
        // unnamed entry.
        ASSERT_TRUE(vis.m_Materials);
        // The defaults are written into the description's own entry, not just the mesh; the mask
        // leaves out the depth and other bits.
        EXPECT_EQ((*vis.m_Materials)[0].m_Flags & 0x30u, c.shadowBits);
    }
    GEO_Box box;
    // A side may be off by 0.001 but not by 0.0015 or 0.002, in either direction.
    for (const auto& [dx, dy, square] : {std::tuple{1.001f, 0.999f, 1}, std::tuple{1.0015f, 1.0f, 0}, std::tuple{1.0f, 0.998f, 0}})
    {
        // The box lies away from the origin and is 5 high, so only its extent in x and y can
        // decide.
        box.minimum = {2.0f, -1.0f, 0.0f};
        box.maximum = {2.0f + dx, -1.0f + dy, 5.0f};
        EXPECT_EQ(Vis::VisFile_IsUnitSquare(box), square) << dx << " " << dy;
    }
}

// Variations are resolved beside the description (any picture extension), copied into a folder
// always or only when the sizes differ; a failed copy empties the file name.
TEST(VisFile, SpecialTextureVariations)
{
    TempFolder dir;
    // The target folder is made up front, so a copy that fails later does so for lack of its
    // source.
    std::filesystem::create_directories(dir.Path("cache"));
    // The contents are no real pictures; only name, size and bytes matter for finding and copying
    // them.
    dir.Write("red.png", std::vector<uint8_t>(40, 1));
    dir.Write("blue.jpg", std::vector<uint8_t>(30, 2));
    Vis vis;
    ASSERT_EQ(VisLoadText(vis, dir,
                          "[specialtexture]\n{\nskin = \"body.png\"\npicture = \"frame.png\"\n}\n"
                          "[texturevariation]\n{\nskin0 = \"red.png\"\nskin1 = \"blue\"\nskin2 = \"gone.png\"\n"
                          "picture0 = \"red\"\nface0 = \"red.png\"\ncolor1 = \"red.png\"\n}\n"),
              1);
    ASSERT_TRUE(vis.m_SpecialTextures);
    auto& textures = *vis.m_SpecialTextures;
    EXPECT_EQ(Narrow(textures[Vis::ST_SKIN].m_Name), "body.png");
    EXPECT_EQ(Narrow(textures[Vis::ST_PICTURE].m_Name), "frame.png");
    // A variation given for "face" does not create a special texture name for it.
    EXPECT_TRUE(textures[Vis::ST_FACE].m_Name.StringMemory_IsEmpty());
    EXPECT_FALSE(textures[Vis::ST_COLOR].m_Variations) << "color0 is missing, so color1 is not read";
    ASSERT_TRUE(textures[Vis::ST_SKIN].m_Variations);
    const auto& skins = *textures[Vis::ST_SKIN].m_Variations;
    // The missing "gone.png" keeps its place with an empty file name, so the indices still match
    // the keys in the file.
    ASSERT_EQ(skins.size(), 3u);
    // m_Path is the full location of the source, while m_FileName is the bare name with the
    // extension that was found: "blue" has become "blue.jpg".
    EXPECT_EQ(Narrow(skins[0].m_Path.FileName_GetFullName()), dir.Path("red.png"));
    EXPECT_EQ(Narrow(skins[0].m_FileName.FileName_GetFullName()), "red.png");
    EXPECT_EQ(Narrow(skins[1].m_FileName.FileName_GetFullName()), "blue.jpg");
    EXPECT_TRUE(skins[2].m_FileName.FileName_GetFullName().StringMemory_IsEmpty());

    const MOS_FileName cache = dir.Name("cache/");
    dir.Write("cache/blue.jpg", std::vector<uint8_t>(30, 9)); // same size: kept unless asked
    // The result counts the variations that have their file in the folder, copied or kept: red.png
    // is new there, blue.jpg is kept because both files have 30 bytes, and the empty third one
    // does not count.
    EXPECT_EQ(textures[Vis::ST_SKIN].SpecialTextures_CopyVariations(cache, 0), 2);
    EXPECT_EQ(dir.Read("cache/red.png"), std::vector<uint8_t>(40, 1));
    EXPECT_EQ(dir.Read("cache/blue.jpg"), std::vector<uint8_t>(30, 9));
    // With 1 the sizes no longer matter, so the nines in the cached blue.jpg give way to the
    // source's twos.
    EXPECT_EQ(textures[Vis::ST_SKIN].SpecialTextures_CopyVariations(cache, 1), 2);
    EXPECT_EQ(dir.Read("cache/blue.jpg"), std::vector<uint8_t>(30, 2));

    // The source went away: the copy fails and the variation loses its file.
    std::filesystem::remove(dir.Path("red.png"));
    // Only blue.jpg counts now. The red.png copied earlier is still in the folder but does not
    // stand in for the missing source.
    EXPECT_EQ(textures[Vis::ST_SKIN].SpecialTextures_CopyVariations(cache, 1), 1);
    // skins refers to the list inside the description, so it shows the name that the copy has just
    // emptied.
    EXPECT_TRUE(skins[0].m_FileName.FileName_GetFullName().StringMemory_IsEmpty());

    // Without "specialtexture" the variations are ignored.
    Vis alone;
    ASSERT_EQ(VisLoadText(alone, dir, "[texturevariation]\n{\nskin0 = \"blue.jpg\"\n}\n"), 1);
    EXPECT_FALSE(alone.m_SpecialTextures);
}
