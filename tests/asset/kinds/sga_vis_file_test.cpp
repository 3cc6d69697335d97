#include "asset/kinds/sga_vis_file.h"

#include "asset/kinds/sga_default_animations.h"
#include "asset/kinds/sga_face.h"
#include "data/des_file.h"
#include "picture/picture_test_util.h"
#include "render/material/dob_illumination.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Vis = SGA_VisFile;

std::string VisFloat(float f)
{
    if (f == 0.0f) f = 0.0f; // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8g", double(f));
    return buf;
}

std::string VisRound(float f)
{
    const float r = std::round(f * 1000.0f) / 1000.0f;
    return VisFloat(r);
}

std::string VisHex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// The members as "key=value" texts; absent members give "-".
std::vector<std::string> VisDescribe(const Vis& vis)
{
    std::vector<std::string> out;
    out.push_back("flags=" + VisHex(vis.m_Flags));
    out.push_back("order=" + std::to_string(vis.m_RenderOrder));
    out.push_back("axis=" + std::to_string(vis.m_MagnetAxis));
    out.push_back("meta=" + (vis.m_Meta ? Narrow(*vis.m_Meta) : std::string("-")));
    out.push_back("skin=" + (vis.m_SkinningModifier ? Narrow(*vis.m_SkinningModifier) : std::string("-")));
    std::string slots = "-";
    if (vis.m_CoveredSlots)
    {
        slots.clear();
        for (const auto& s : *vis.m_CoveredSlots) slots += (slots.empty() ? "" : ",") + Narrow(s);
    }
    out.push_back("slots=" + slots);
    std::string system = "-";
    if (const MAT_CoordinateSystem* c = vis.m_ModelTransformation.get())
    {
        system.clear();
        for (const MAT_Vector3& v : {c->origin, c->axes.row[0], c->axes.row[1], c->axes.row[2]})
            system += "(" + VisRound(v.x) + "," + VisRound(v.y) + "," + VisRound(v.z) + ")";
    }
    out.push_back("system=" + system);
    std::string entries = "-";
    if (vis.m_Materials)
    {
        entries.clear();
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
    dir.Write(name, bytes);
    return vis.VisFile_Load(dir.Name(name), nullptr);
}

// The description's ERROR lines are on for this program (the switch is read once).
void VisEnableErrors()
{
    SwitchTable switches;
    switches.m_Values["-SGA_VisFile"] = "e";
    Vis::GetStaticClass()->Class_ReadLogSwitch();
}

bool VisHasLine(const LogCapture& log, const std::string& part)
{
    for (const auto& line : log.m_Lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}
} // namespace

TEST(VisFile, DescriptionsAsTable)
{
    const std::string white = "1,1,1,1";
    const struct
    {
        const char* what;
        const char* text;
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
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, c.text), 1);
        const std::vector<std::string> got = VisDescribe(vis);
        for (const std::string& e : c.expect)
            EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
    }
}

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
    EXPECT_FALSE(flag.StaticEnumBase_FromString(MOS_StringTemp(u"IsObstacle")));
    const Vis& empty = Vis::VisFile_GetDefault();
    EXPECT_EQ(empty.m_Flags, 0x41u);
    EXPECT_EQ(empty.m_MagnetAxis, 2);
    EXPECT_EQ(&empty, &Vis::VisFile_GetDefault());
    const auto& names = Vis::VisFile_GetSpecialTextureNames();
    EXPECT_EQ(Narrow(names[0]) + Narrow(names[1]) + Narrow(names[2]) + Narrow(names[3]), "faceskinpicturecolor");
}

TEST(VisFile, DefaultFaceAndAnimations)
{
    VisEnableErrors();
    TempFolder dir;
    {
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[face]\n{\ndefault = \"face-template-boy-01;e;Head;b;3\"\n}\n"), 1);
        ASSERT_TRUE(vis.m_DefaultFace);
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
        EXPECT_EQ(Narrow(*vis.m_DefaultFace), girl);
        EXPECT_EQ(Narrow(SGA_Face::GetStaticDefaultFaceString()), girl);
    }
    {
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[face]\n{\ndefault = \"hat-01\"\n}\n"), 1);
        EXPECT_EQ(Narrow(*vis.m_DefaultFace), Narrow(Vis::VisFile_GetDefaultGirlFace()));
    }
    {
        Vis vis;
        EXPECT_EQ(VisLoadText(vis, dir, "[face]\n{\nother = \"x\"\n}\n"), 0);
    }
    {
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[animation]\n{\nwalk = \"w\"\n}\n"), 1);
        ASSERT_TRUE(vis.m_DefaultAnimations);
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET target;
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE type;
        type.m_Value = 1;
        EXPECT_NE(vis.m_DefaultAnimations->DefaultAnimations_GetTypeList(target, type), nullptr);
        Vis none;
        ASSERT_EQ(VisLoadText(none, dir, "[visual]\n{\n}\n"), 1);
        EXPECT_FALSE(none.m_DefaultAnimations);
    }
}

TEST(VisFile, Lighting)
{
    TempFolder dir;
    const std::string complete = "ambient = 200000000000000000000000000000000000000.0, 0.2, 0.1\nparallel_front = 0.5, 0.6, 0.7\nparallel_back = 0.2, 0.3, 0.4\n"
                                 "parallel_rotation = 5\nparallel_a = 90\nparallel_b = 30\n";
    Vis vis;
    ASSERT_EQ(VisLoadText(vis, dir, "[lighting]\n{\n" + complete + "}\n"), 1);
    ASSERT_TRUE(vis.m_Illumination);
    DOB_Illumination& set = *vis.m_Illumination;
    EXPECT_EQ(set.Illumination_GetMaximum(0), 1);
    EXPECT_EQ(set.Illumination_GetMaximum(1), 1);
    EXPECT_EQ(set.Illumination_GetMaximum(2), 2147483647);
    // Enabled lights within the set's maxima are active at once; none stays inactive.
    auto light = [&](int kind) -> DOB_Light*
    {
        EXPECT_EQ(set.Illumination_GetList(kind, DOB_Illumination::LIST_INACTIVE).ListDLL_GetCount(), 0);
        for (int list : {DOB_Illumination::LIST_ENABLED, DOB_Illumination::LIST_ACTIVE})
            if (auto* node = set.Illumination_GetList(kind, list).ListDLL_GetFirst()) return node->Node_GetItem();
        return nullptr;
    };
    auto* ambient = static_cast<DOB_LightAmbient*>(light(DOB_Light::KIND_AMBIENT));
    auto* parallel = static_cast<DOB_LightParallel*>(light(DOB_Light::KIND_PARALLEL));
    ASSERT_TRUE(ambient && parallel);
    EXPECT_FLOAT_EQ(ambient->m_Color.x, 1.0633823e37f);
    EXPECT_FLOAT_EQ(ambient->m_Color.z, 0.1f);
    EXPECT_FLOAT_EQ(parallel->m_Color[0].y, 0.6f);
    EXPECT_FLOAT_EQ(parallel->m_Color[1].z, 0.4f);
    // (-sin a cos b, cos a cos b, sin b) with a = 90, b = 30 degrees.
    EXPECT_NEAR(parallel->m_Direction.x, -0.8660254f, 1e-6);
    EXPECT_NEAR(parallel->m_Direction.y, 0.0f, 1e-6);
    EXPECT_NEAR(parallel->m_Direction.z, 0.5f, 1e-6);
    EXPECT_EQ(parallel->m_RotationMode, 1);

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
    VisEnableErrors();
    TempFolder dir;
    {
        LogCapture log;
        Vis vis;
        ASSERT_EQ(VisLoadText(vis, dir, "[visual]\n{\ntrans = 1, 2, 3\nscale = 0, 0, 0\n}\n", "zero.vis"), 1);
        ASSERT_TRUE(vis.m_ModelTransformation);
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
        EXPECT_EQ(vis.m_RenderOrder, 3);
        EXPECT_TRUE(VisHasLine(log, "\"parallel_rotation\" not found. light.vis"));
    }
    {
        LogCapture log;
        Vis vis;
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
        EXPECT_FALSE((*vis.m_SpecialTextures)[Vis::ST_SKIN].m_Variations);
        EXPECT_TRUE(VisHasLine(log, "\"texturevariation\" is not a relative file name"));
    }
}
