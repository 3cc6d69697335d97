/*
 * Checks a sky box from its face file names through its cube mesh to the complete set-up of
 * texture, geometry and shader. The sky boxes come from a manager that builds a subclass whose
 * shader is an ordinary named resource and can be made to fail. That switch lets the last test
 * show that a failed set-up leaves none of the three parts behind.
 */
#include "render/dre_sky_box.h"

#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"

#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Name = MOS_StringT<24, 1>;

// A sky box whose shader is a plain shader resource of the manager.
class ShadedSkyBox : public DRE_SkyBox
{
public:
    using DRE_SkyBox::DRE_SkyBox;
    // Answers 1 when a shader is held and 0 otherwise; a 0 makes SkyBox_Create fail. Both boxes of
    // the set-up test ask for the same name and end up with one shared shader.
    int32_t SkyBox_LoadShader() override
    {
        if (m_NoShader) return 0;
        m_Shader = Resource_GetResourceManager()->ResourceManager_GetShader(Name("skybox"), 2);
        return m_Shader ? 1 : 0;
    }
    bool m_NoShader = false;
};

class SkyBoxManager : public DRE_ResourceManager
{
public:
    // The node is registered under the DRE_SkyBox class although the factory builds a
    // ShadedSkyBox. The cast is right as long as every sky box of this manager is made through
    // this function.
    ShadedSkyBox* Sky(const char* name)
    {
        return static_cast<ShadedSkyBox*>(
            ResourceManager_FindOrCreate(DRE_SkyBox::GetStaticClass(), Name(name), 0, &Make<ShadedSkyBox>));
    }
};

} // namespace

TEST(SkyBox, FaceNamesFollowTheCubeFaces)
{
    std::vector<MOS_FileName> faces;
    // The extension is cut and a suffix put in its place, so "clouds.png" gives "clouds_rt" and
    // the loader is left to find the file type.
    ASSERT_TRUE(DRE_SkyBox::SkyBox_GetFaceNames(MOS_FileName("sky\\clouds.png"), faces));
    std::vector<std::string> names;
    for (const MOS_FileName& f : faces) names.push_back(Narrow(f.FileName_GetFullName()));
    // +x, -x, +y, -y, +z, -z of the cube: world right, left, up, down, ahead, behind.
    EXPECT_EQ(names, (std::vector<std::string>{"sky\\clouds_rt", "sky\\clouds_lf", "sky\\clouds_up",
                                               "sky\\clouds_dn", "sky\\clouds_fr", "sky\\clouds_bk"}));
    for (const MOS_FileName& f : faces) EXPECT_EQ(f.FileName_HasNoExtension(), 1);
    // Nothing is left of ".png" once the extension is gone, so there is no base name to add a
    // suffix to.
    EXPECT_FALSE(DRE_SkyBox::SkyBox_GetFaceNames(MOS_FileName(".png"), faces));
}

TEST(SkyBox, CubeGeometryFacesInwards)
{
    SkyBoxManager manager;
    ShadedSkyBox* sky = manager.Sky("sky");
    ASSERT_EQ(sky->SkyBox_CreateGeometry({4, 4, 4}), 1);
    DRE_Geometry* cube = sky->m_Geometry.Get();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->Geometry_GetVertexBuffer()->VertexBuffer_GetCount(), 8);
    EXPECT_EQ(cube->Geometry_GetVertexBuffer()->VertexBuffer_GetPrototype()->Vertex_GetFormat(), 0);
    // Corners lie at half the size on either side of the origin, so 4 gives -2 and 2. Corners 0 to
    // 3 are the z = -2 side, and 4 to 7 repeat the same order at z = 2.
    const float corners[8][3] = {{-2, -2, -2}, {-2, 2, -2}, {2, 2, -2}, {2, -2, -2},
                                 {-2, -2, 2},  {-2, 2, 2},  {2, 2, 2},  {2, -2, 2}};
    MAT_Vector3 p[8];
    for (int32_t i = 0; i < 8; ++i)
    {
        p[i] = cube->Geometry_GetVertex(i)->Vertex_GetPosition();
        EXPECT_EQ(p[i].x, corners[i][0]) << i;
        EXPECT_EQ(p[i].y, corners[i][1]) << i;
        EXPECT_EQ(p[i].z, corners[i][2]) << i;
    }
    DRE_TriangleBuffer* triangles = cube->Geometry_GetTriangleBuffer();
    ASSERT_EQ(triangles->TriangleBuffer_GetCount(), 12);
    // Two triangles per side, in the order -z, +z, -y, +y, +x, -x being wrong to assume: the
    // indices count, since a swapped pair would turn a triangle outwards.
    const uint32_t expected[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 4, 7}, {0, 7, 3},
                                      {1, 6, 5}, {1, 2, 6}, {3, 7, 6}, {3, 6, 2}, {0, 5, 4}, {0, 1, 5}};
    for (int32_t t = 0; t < 12; ++t)
    {
        const uint32_t* i = triangles->TriangleBuffer_GetTriangle(t);
        EXPECT_EQ(std::vector<uint32_t>(i, i + 3), std::vector<uint32_t>(expected[t], expected[t] + 3)) << t;
        // The right-handed normal points at the centre: counter-clockwise seen from inside.
        const MAT_Vector3 a = p[i[0]], b = p[i[1]], c = p[i[2]];
        const MAT_Vector3 u = b - a, v = c - a;
        const MAT_Vector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        // The sum of the corners points from the origin towards the triangle, so a negative
        // product means the normal points back inside. Triangle 0 has the normal (0, 0, 16) and
        // the sum (-2, 2, -6), which gives -96.
        EXPECT_LT(n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) + n.z * (a.z + b.z + c.z), 0.0f) << t;
    }

    // A size with negative sides spans the same box.
    ASSERT_EQ(sky->SkyBox_CreateGeometry({-2, 6, 4}), 1);
    // Read through the pointer taken earlier: the second call refills the same geometry. Sides of
    // -2 and 6 give halves of 1 and 3.
    EXPECT_EQ(cube->Geometry_GetVertex(0)->Vertex_GetPosition().x, -1.0f);
    EXPECT_EQ(cube->Geometry_GetVertex(6)->Vertex_GetPosition().y, 3.0f);
}

TEST(SkyBox, SetUpNamesItsTexturesAndDropsEverythingOnFailure)
{
    SkyBoxManager manager;
    ShadedSkyBox* first = manager.Sky("first");
    ShadedSkyBox* second = manager.Sky("second");
    ASSERT_EQ(first->SkyBox_Create(), 1);
    ASSERT_EQ(second->SkyBox_Create(), 1);
    const std::string a = Narrow(first->m_Texture->Resource_GetName());
    const std::string b = Narrow(second->m_Texture->Resource_GetName());
    // "skybox-" has seven characters, so the number starts at index 7.
    ASSERT_EQ(a.rfind("skybox-", 0), 0u);
    EXPECT_EQ(b, "skybox-" + std::to_string(std::stoi(a.substr(7)) + 1)); // one process-wide counter
    EXPECT_EQ(first->m_Texture->m_Purpose, 7);
    EXPECT_EQ(second->m_Shader.Get(), first->m_Shader.Get());
    EXPECT_NE(second->m_Geometry.Get(), first->m_Geometry.Get()); // each its own cube

    // An empty file name fails after the set-up and loads nothing.
    EXPECT_EQ(first->SkyBox_CreateFromFile(MOS_FileName(""), 0), 0);
    // The texture object exists after the set-up, but without a chain it holds no picture.
    EXPECT_EQ(first->m_Texture->Texture_GetChainCount(), 0);
    // Faces that cannot be found fail the load.
    EXPECT_EQ(first->SkyBox_CreateFromFile(MOS_FileName("no-such-folder\\sky.png"), 0), 0);

    ShadedSkyBox* shaderless = manager.Sky("shaderless");
    shaderless->m_NoShader = true;
    EXPECT_EQ(shaderless->SkyBox_Create(), 0);
    // The missing shader fails the whole set-up, and the references to texture and geometry are
    // emptied as well.
    EXPECT_FALSE(shaderless->m_Texture);
    EXPECT_FALSE(shaderless->m_Geometry);
    EXPECT_FALSE(shaderless->m_Shader);
}
