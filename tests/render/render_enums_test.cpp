#include "render/dre_alpha.h"
#include "render/dre_shader.h"
#include "render/material/dre_material_blocks.h"
#include "render/material/dre_material_texture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace
{

std::string EnumText(const MOS_StringT<24, 1>& s)
{
    std::string out;
    for (int32_t i = 0; i < s.StringMemory_GetLength(); ++i) out += char(s.StringMemory_GetText()[i]);
    return out;
}

template <class W> std::vector<std::string> Texts(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(EnumText(W::GetStaticEnumByString()->EnumByString_GetString(uint32_t(i))));
    return out;
}

TEST(RenderEnums, TheFourTables)
{
    EXPECT_EQ(Texts<DRE_Alpha::ALPHA_STATE>(5), (std::vector<std::string>{"au", "az", "ao", "ab", "ac"}));
    EXPECT_EQ(Texts<DRE_MaterialReflective::REFLECTIVE_FLAG>(1), (std::vector<std::string>{"GlassMode"}));
    EXPECT_EQ(Texts<DRE_MaterialTexture::TEXTURE_FLAG>(5),
              (std::vector<std::string>{"Clamp", "CanBeCoarsened", "CanBeShared", "Mirror", "Flip"}));
    EXPECT_EQ(Texts<DRE_Shader::TEXTURE_RESOURCE_TYPE>(14),
              (std::vector<std::string>{"DiffuseTexture", "DepthMapTexture", "LightOcclusionTexture",
                                        "SelfIlluminationTexture", "EnvironmentMaskTexture", "EnvironmentMapTexture",
                                        "NormalMapTexture", "SpecularMapTexture", "RoughnessMapTexture",
                                        "MetalnessMapTexture", "IrradianceIBLMapTexture", "SpecularIBLMapTexture",
                                        "BrdfLUTTexture", "SkyBoxTexture"}));
    EXPECT_EQ(DRE_Alpha::GetStaticDefault()->m_State.StaticEnumBase_GetValue(), 0);
    EXPECT_EQ(EnumText(DRE_Alpha::ALPHA_STATE::GetStaticEnumByString()->GetClass()->Class_GetName()),
              "CON_EnumByString");
}

TEST(RenderEnums, WrappersReadExactTextsAndKeepTheirRange)
{
    DRE_MaterialTexture::TEXTURE_FLAG flag;
    EXPECT_TRUE(flag.StaticEnumBase_FromString(u"Flip"));
    EXPECT_EQ(flag.StaticEnumBase_GetValue(), 4);
    EXPECT_FALSE(flag.StaticEnumBase_FromString(u"flip"));
    EXPECT_EQ(flag.StaticEnumBase_GetValue(), 4);

    DRE_MaterialReflective::REFLECTIVE_FLAG reflective;
    EXPECT_TRUE(reflective.StaticEnumBase_SetValue(0));
    EXPECT_FALSE(reflective.StaticEnumBase_SetValue(1));
    EXPECT_EQ(reflective.StaticEnumBase_GetValue(), 0);

    DRE_Shader::TEXTURE_RESOURCE_TYPE type;
    EXPECT_TRUE(type.StaticEnumBase_SetValue(13));
    EXPECT_EQ(EnumText(type.StaticEnumBase_ToString()), "SkyBoxTexture");
    EXPECT_FALSE(type.StaticEnumBase_SetValue(14));
}

TEST(RenderEnums, OutOfRangeWarnsWithTheInstanceName)
{
    LogCapture log;
    DRE_MaterialReflective::REFLECTIVE_FLAG reflective;
    reflective.m_Value = 1; // as a reader might leave it
    EXPECT_EQ(reflective.StaticEnumBase_ToString().StringMemory_GetLength(), 0);
    EXPECT_EQ(DRE_Shader::TEXTURE_RESOURCE_TYPE::GetStaticEnumByString()->EnumByString_GetEnumIndex(14), -1);
    EXPECT_FALSE(DRE_MaterialTexture::TEXTURE_FLAG::GetStaticEnumByString()->EnumByString_SetString(4, u"Flop"));
    EXPECT_EQ(DRE_Alpha::ALPHA_STATE::GetStaticEnumByString()->EnumByString_GetEnumIndex(5), -1);
    const std::vector<std::string> expected = {
        "[WARN]  CON_EnumByString<enum DRE_MaterialReflective::REFLECTIVE_FLAG::ITEM,1>::EnumByString_GetEnumIndex() - "
        "enum does not fit range (num): 1",
        "[WARN]  CON_EnumByString<enum DRE_Shader::TEXTURE_RESOURCE_TYPE::ITEM,14>::EnumByString_GetEnumIndex() - "
        "enum does not fit range (num): 14",
        "[WARN]  CON_EnumByString<enum DRE_MaterialTexture::TEXTURE_FLAG::ITEM,5>::EnumByString_SetString() - "
        "enum already added with different string (enum/string): 4/Flip",
        "[WARN]  CON_EnumByString<enum DRE_Alpha::ALPHA_STATE::ITEM,5>::EnumByString_GetEnumIndex() - "
        "enum does not fit range (num): 5",
    };
    EXPECT_EQ(log.m_Lines, expected);
}

} // namespace
