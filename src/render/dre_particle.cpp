/*
 * Collects particles into a fixed array of records and sends them to the shader batch by batch.
 * The creation methods and the texture setter all go through Particle_Init, which asks the virtual
 * hooks for the batch size and the shader and fetches the geometry and texture from the resource
 * manager. After that, Particle_Begin sets the per-batch uniforms, Particle_Add fills records, and
 * Particle_Flush uploads them and calls the virtual draw. Records, count and maximum are shared by
 * these steps.
 */
#include "render/dre_particle.h"

#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"
#include "render/material/dob_transformation.h"

#include <cmath>

DRE_DEFINE_RESOURCE_CLASS(DRE_Particle, "DRE_Particle", DRE_Resource)

int32_t DRE_Particle::Particle_Draw(int32_t, int32_t)
{
    return 0;
}

int32_t DRE_Particle::Particle_CreateShader()
{
    return 0;
}

int32_t DRE_Particle::Particle_GetMaxParticles()
{
    return -1;
}

// Can run again on an initialised object: pending records are cleared, while references already
// held are kept, so a texture set earlier survives.
int32_t DRE_Particle::Particle_Init()
{
    m_Maximum = Particle_GetMaxParticles();
    // A negative maximum stays in m_Maximum, which makes Particle_Add return at once because a
    // count of 0 is not below it.
    if (m_Maximum < 0) return 0;
    m_Records.assign(size_t(m_Maximum), Record{});
    m_Count = 0;
    if (!Particle_CreateGeometry(m_Maximum)) return 0;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!m_Texture && manager)
    {
        MOS_StringT<24, 1> name("particle-");
        name += m_Name;
        m_Texture = manager->ResourceManager_GetTexture(name, 2);
    }
    // The result is not needed, as the test below looks at the shader reference itself.
    if (!m_Shader) Particle_CreateShader();
    if (m_Geometry && m_Texture && m_Shader) return 1;
    m_Geometry = nullptr;
    m_Texture = nullptr;
    m_Shader = nullptr;
    return 0;
}

int32_t DRE_Particle::Particle_CreateGeometry(int32_t n)
{
    // A geometry already held is accepted without comparing its size with n, so the batch size
    // must not grow between calls.
    if (m_Geometry) return 1;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!manager) return 0;
    m_Geometry = manager->ResourceManager_GetGeometry(MOS_StringT<24, 1>("DRE_Particle"), 2);
    DRE_Geometry* geometry = m_Geometry.Get();
    if (!geometry) return 0;
    // Another particle system built it; one built for a smaller batch is built again.
    const DRE_VertexBuffer* built = geometry->Geometry_GetVertexBuffer();
    if (!geometry->Resource_IsNew() && built && built->VertexBuffer_GetCount() >= 4 * n) return 1;
    if (!geometry->Geometry_Resize(Vertex_S4::GetStaticPrototype(), 4 * n, 2 * n)) return 0;
    DRE_TriangleBuffer* triangles = geometry->Geometry_GetTriangleBuffer();
    for (int32_t i = 0; i < n; ++i)
    {
        // Particle 2 owns vertices 8 to 11 and gets the triangles (11, 8, 10) and (9, 10, 8),
        // which share the edge between 8 and 10.
        const uint32_t b = uint32_t(4 * i);
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            DRE_Vertex* v = geometry->Geometry_GetVertex(int32_t(b) + corner);
            v->Vertex_SetIndex(0, uint16_t(corner));
            // The index is stored in 16 bits, so it stays distinct only for batches of up to 65536
            // particles.
            v->Vertex_SetIndex(1, uint16_t(i));
            v->Vertex_SetIndex(2, 0);
            v->Vertex_SetIndex(3, 0);
        }
        uint32_t* first = triangles->TriangleBuffer_GetTriangle(2 * i);
        first[0] = b + 3, first[1] = b, first[2] = b + 2;
        uint32_t* second = triangles->TriangleBuffer_GetTriangle(2 * i + 1);
        second[0] = b + 1, second[1] = b + 2, second[2] = b;
    }
    geometry->Geometry_SetModified(1, 1);
    return 1;
}

int32_t DRE_Particle::Particle_CreateFromFile(const MOS_FileName& file)
{
    if (!Particle_Init()) return 0;
    const uint32_t flags = 8;
    // The texture's loader answers 0 on success, so the result is inverted for this class's 1 on
    // success.
    return m_Texture->Texture_CreateFromFile(file, &flags, -1) == 0 ? 1 : 0;
}

int32_t DRE_Particle::Particle_CreateFromBitmap(const PIG_Bitmap32& bitmap)
{
    if (!Particle_Init()) return 0;
    DRE_Texture* texture = m_Texture.Get();
    texture->Texture_Reset();
    texture->m_Flags = 0x700;
    texture->Texture_AllocateMipMapChains(1);
    if (texture->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(bitmap))
        texture->m_Flags |= DRE_Texture::FLAG_LOADED;
    else
        texture->m_Flags &= ~uint32_t(DRE_Texture::FLAG_LOADED);
    // The argument is 1 only when the chain could not be built from the bitmap.
    const int32_t release = (texture->m_Flags & DRE_Texture::FLAG_LOADED) ? 0 : 1;
    return texture->Texture_UpdateMemoryUsage(release) == 0 ? 1 : 0;
}

// Initialisation comes first because it needs some texture to succeed; the given one then replaces
// it. A null or a node of another class leaves the current texture in place and still answers 1.
int32_t DRE_Particle::Particle_SetTexture(RTTI_Node* texture)
{
    if (!Particle_Init()) return 0;
    if (texture && RTTI_IsKindOf(texture, DRE_Texture::GetStaticClass())) m_Texture = texture;
    return 1;
}

void DRE_Particle::Particle_Begin(DOB_Transformation& transformation, int32_t blendType)
{
    // Records added but not flushed before this point are dropped without being drawn.
    m_Count = 0;
    m_BlendType = blendType;
    DRE_Shader* shader = m_Shader.Get();
    if (!shader) return;
    shader->Resource_Prepare(); // the registers are known once the programs are reflected
    shader->Shader_SetUniformMatrix(DRE_Shader::UNIFORM_TRANSFORMATION_WC,
                                    transformation.Transformation_GetWorldToClipMatrix());
    const MAT_Matrix3& axes = transformation.Transformation_GetCameraCoordinateSystem().axes;
    DRE_Shader::Register view[3];
    const float MAT_Vector3::*component[3] = {&MAT_Vector3::x, &MAT_Vector3::y, &MAT_Vector3::z};
    // The axes are transposed: register 0 holds the x of all three axes, register 1 the y,
    // register 2 the z. The dot product of register r with a vector given along the camera axes is
    // thus component r of that vector in world space.
    for (int32_t r = 0; r < 3; ++r)
        view[r] = {axes.row[0].*component[r], axes.row[1].*component[r], axes.row[2].*component[r], 0.0f};
    shader->Shader_SetUniform(DRE_Shader::UNIFORM_TRANSFORMATION_VW, view, 3);
}

void DRE_Particle::Particle_MakeRecord(Record& record, const MAT_Vector3& position, const MAT_Vector2& value,
                                       float size, const MAT_Vector4& colour)
{
    record.value[0] = position.x;
    record.value[1] = position.y;
    record.value[2] = position.z;
    record.value[3] = value.y;
    // Two channels share one float: the first as whole steps of 1/512, the second halved into the
    // fraction. For x = 0.5 and y = 0.5 this gives 256 + 0.25 = 256.25. The second must stay from
    // 0 to below 2, or it spills into the whole part.
    record.value[4] = std::floor(colour.x * 512.0f) + colour.y * 0.5f;
    record.value[5] = std::floor(colour.z * 512.0f) + colour.w * 0.5f;
    record.value[6] = size;
}

void DRE_Particle::Particle_Add(const MAT_Vector3& position, const MAT_Vector2& value, float size,
                                const MAT_Vector4& colour)
{
    if (m_Count >= m_Maximum) return; // not initialised
    Particle_MakeRecord(m_Records[size_t(m_Count)], position, value, size, colour);
    // Flushing as soon as the array is full leaves a free record for the next call. With a maximum
    // of 3, the third particle triggers the draw and the count returns to 0.
    if (++m_Count >= m_Maximum) Particle_Flush();
}

void DRE_Particle::Particle_Flush()
{
    if (m_Count <= 0) return;
    if (DRE_Shader* shader = m_Shader.Get())
    {
        // The cast relies on a Record being exactly two registers of four floats, so 10 particles
        // upload 20 registers. The upload precedes the draw, which receives only the count and
        // blend type.
        shader->Shader_SetUniform(DRE_Shader::UNIFORM_PARTICLE_ARRAY,
                                  reinterpret_cast<const DRE_Shader::Register*>(m_Records.data()), 2 * m_Count);
        Particle_Draw(m_Count, m_BlendType);
    }
    // Cleared even without a shader, so that the records are discarded and the array can be filled
    // again.
    m_Count = 0;
}
