// A particle system: camera-facing textured quads drawn in batches. A batch is Particle_Begin, any
// number of Particle_Add and Particle_Flush; the particles travel as records of two registers in
// the "ParticleArray" uniform and are drawn with one indexed draw over a shared quad geometry whose
// vertices carry only the corner number and the particle index. The device's class draws.
// Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "render/dre_resource.h"
#include "render/dre_vertex.h"

#include <vector>

class DOB_Transformation;
class DRE_Geometry;
class DRE_Shader;
class DRE_Texture;


// The particle vertex: four 16-bit values (corner, particle index, 0, 0).
struct DRE_ParticleVertexLayout
{
    static constexpr int32_t kFormatCode = 57;
    static constexpr int32_t kDataSize = 8;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

class DRE_Particle : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Particle)

public:
    using Vertex_S4 = DRE_PackedVertex<DRE_ParticleVertexLayout>;

    // One particle: two registers of ParticleArray.
    struct Record
    {
        float value[8];
    };
    // Registers the particle program keeps beside ParticleArray (TransformationWC, TransformationVW).
    static constexpr int32_t kOtherRegisters = 7;

    explicit DRE_Particle(const MOS_StringT<24, 1>& name);
    ~DRE_Particle() override;

    // Initialises, then loads the texture from the file; 1 done.
    virtual int32_t Particle_CreateFromFile(const MOS_FileName& file);
    // Initialises, then rebuilds the texture from the bitmap; 1 done.
    virtual int32_t Particle_CreateFromBitmap(const PIG_Bitmap32& bitmap);
    // Initialises, then draws with the given texture (when it is one); 1 once initialised.
    virtual int32_t Particle_SetTexture(RTTI_Node* texture);
    virtual void Particle_Begin(DOB_Transformation& transformation, int32_t blendType);
    // Writes one record; a full batch is drawn at once.
    virtual void Particle_Add(const MAT_Vector3& position, const MAT_Vector2& value, float size,
                              const MAT_Vector4& colour);
    virtual void Particle_Flush();
    // 1 drawn; none here.
    virtual int32_t Particle_Draw(int32_t count, int32_t blendType);
    // 1 when a shader is referenced afterwards; none here.
    virtual int32_t Particle_CreateShader();
    // Records per batch; negative here, so that a bare particle system never initialises.
    virtual int32_t Particle_GetMaxParticles();

    // Geometry, record array, texture and shader; on failure none of the three references is kept.
    int32_t Particle_Init();
    // The shared quad geometry "DRE_Particle" for n particles.
    int32_t Particle_CreateGeometry(int32_t n);

    // The record of a particle (floats 0-6; float 7 is not written).
    static void Particle_MakeRecord(Record& record, const MAT_Vector3& position, const MAT_Vector2& value,
                                    float size, const MAT_Vector4& colour);

    int32_t Particle_GetCount() const { return m_Count; }
    int32_t Particle_GetMaximum() const { return m_Maximum; }
    int32_t Particle_GetBlendType() const { return m_BlendType; }
    const std::vector<Record>& Particle_GetRecords() const { return m_Records; }

    std::vector<Record> m_Records;
    int32_t m_Count = 0;
    int32_t m_Maximum = 0;
    RTTI_Reference<DRE_Geometry> m_Geometry;
    RTTI_Reference<DRE_Texture> m_Texture;
    RTTI_Reference<DRE_Shader> m_Shader;
    int32_t m_BlendType = 5;
};
