// A particle emitter: spawns, moves and draws camera-facing textured particles for one JSON
// definition from an object's meta data. Its render scene creates and owns it; its owner calls the
// simulation step every frame and the renderer draws it. The particle batch exists once the
// texture asset has arrived. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/int_rigid_motion.h"
#include "base/mat_coordinate_system.h"
#include "base/mat_rng_uniform.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class DOB_Transformation;
class DRE_Fragment;
class DRE_Particle;
class DRE_Texture;
class JSN_Section;
class KIN_Tree;
class KIN_Tree_Skeleton_Modification;

// What an emitter needs of the asset pipeline, which sits above the renderer and installs one at
// start-up: the texture asset of a texture name, its arrival event and the texture made from it.
class REN_EmitterTextures
{
public:
    virtual ~REN_EmitterTextures() = default;
    // The texture asset of the name (the pipeline adds its texture folder and asset path); null
    // when the request answers nothing or no texture asset. The pipeline owns it.
    virtual RTTI_Node* EmitterTextures_Request(const MOS_StringT<24, 1>& textureName) = 0;
    // The asset's arrival event; it fires with one 32-bit value, 0 when the asset loaded.
    virtual EVS_Event* EmitterTextures_GetEvent(RTTI_Node* asset) = 0;
    // A texture made from the loaded asset's data, or null.
    virtual DRE_Texture* EmitterTextures_CreateTexture(RTTI_Node* asset) = 0;
    // The asset's name, for messages.
    virtual MOS_StringT<24, 1> EmitterTextures_GetName(RTTI_Node* asset) = 0;
};

REN_EmitterTextures* REN_GetEmitterTextures();
// The previous one is returned; the caller keeps ownership.
REN_EmitterTextures* REN_SetEmitterTextures(REN_EmitterTextures* textures);

class REN_Emitter : public RTTI_Node
{
    RTTI_DECLARE_CLASS(REN_Emitter)

public:
    // The largest pool a definition may ask for.
    static constexpr int32_t kMaxPool = 10000;

    // One element of the pool.
    class Particle
    {
    public:
        Particle();
        virtual ~Particle() = default;
        Particle(const Particle&) = delete;
        Particle& operator=(const Particle&) = delete;

        // Back to the values of a new particle; alive stays.
        void Particle_Reset();
        // Multiplies the current alpha by the fade factor of the age fraction.
        void Particle_ApplyFade(float age);

        CON_ListDLL<Particle>::Node m_PoolNode{this};
        int32_t m_Alive = 0;
        float m_Lifetime = 1.0f;
        float m_BirthTime = 0.0f;
        float m_BeginSize = 0.0f, m_EndSize = 1.0f, m_Size = 0.0f;
        float m_FadeIn = 0.0f, m_FadeOut = 1.0f;
        MAT_Vector4 m_BeginColor{1, 1, 1, 1}, m_EndColor{1, 1, 1, 1}, m_Color{0, 0, 0, 0};
        INT_RigidMotion m_Motion;
        INT_Drag m_Damping;
    };

    REN_Emitter();
    ~REN_Emitter() override;

    void Node_OnGarbage() override { Emitter_ClearParticles(); }

    // Reads a definition into the settings; 0 only for a null section (nothing changed).
    int32_t Emitter_ParseJsonData(JSN_Section* definition);
    // Reads the definition, reseeds, requests the texture and builds the pool; 0 for a null section.
    int32_t Emitter_Initialize(JSN_Section* definition, int32_t seed);
    void Emitter_ClearParticles();
    // Points the skinning source at the tree (only a KIN_Tree is taken, anything else clears it)
    // and the modification (only a KIN_Tree_Skeleton_Modification).
    void Emitter_SetSkeletonSource(RTTI_Node* tree, RTTI_Node* modification);
    // One step at the time with the emitter's frame; 0 when nothing was done or the step stopped
    // early (a skinned surface whose bones the skeleton lacks), else 1.
    int32_t Emitter_Simulate(float time, const MAT_CoordinateSystem& frame);
    // Hands every live particle to the particle batch.
    void Emitter_Render(DOB_Transformation& transformation);
    // The texture asset's event: 0 makes the particle batch from the loaded texture.
    void OnAssetEventImplementation(RTTI_Node* asset, int32_t value);

    // The batch's blend type for a blend mode: 0 opaque, 2 additive (3), any other alpha (1).
    static int32_t Emitter_GetBlendType(int32_t mode);
    // The particles in pool order.
    CON_ListDLL<Particle>& Emitter_GetParticles() { return m_Particles; }

    EVS_HandlerTemplate<REN_Emitter> m_AssetHandler;
    CON_ListDLL<REN_Emitter>::Node m_SceneNode{this};
    CON_ListDLL<Particle> m_Particles{this}; // owned
    MOS_StringT<24, 1> m_SlotName;
    MOS_StringT<24, 1> m_MaterialName;
    MOS_StringT<24, 1> m_TextureName{"particle-default-000"};
    RTTI_Reference<RTTI_Node> m_TextureAsset;
    int32_t m_MotionType = 0;
    int32_t m_BlendMode = 1;
    uint32_t m_AnimationMask = 0;
    RTTI_Reference<DRE_Particle> m_ParticleResource;
    DRE_Fragment* m_MeshFragment = nullptr; // not owned
    RTTI_Reference<KIN_Tree> m_Skeleton;
    RTTI_Reference<KIN_Tree_Skeleton_Modification> m_SkeletonModification;
    float m_ParticlesPerSecond = 1.0f;
    float m_SpawnInterval = 1.0f;
    float m_LastStepTime = 3.4028235e38f;
    // Kept in double: a float next to a large time rounds the last slot up to now and loses the
    // fraction of a slot every step.
    double m_LastSpawnTime = 0.0;
    int32_t m_SpawningEnabled = 1;
    float m_Lifetime[2] = {5.0f, 10.0f};
    float m_Cone[2] = {-0.05235988f, 0.05235988f};
    float m_Damping[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    float m_Gravity = 0.0f;
    float m_Speed[2] = {0.2f, 0.5f};
    float m_Roll[2] = {0, 0};
    float m_RollSpeed[2] = {0, 0};
    float m_BeginSize[2] = {0.1f, 0.2f};
    float m_EndSize[2] = {0.8f, 0.9f};
    MAT_Vector4 m_BeginColor{1, 1, 1, 1};
    MAT_Vector4 m_EndColor{1, 1, 1, 0};
    float m_FadeIn = 0.0f, m_FadeOut = 1.0f;
    MAT_CoordinateSystem m_PreviousFrame{};
    MAT_RNG_Uniform m_Generator;
    int32_t m_DrawingEnabled = 1;

private:
    void OnAssetEvent(const EVS_RecordT<int32_t>& record);
    // Ages, moves or retires one particle over the step.
    void Emitter_UpdateParticle(Particle& particle, const INT_MotionStep& step, float time);
    // Spawns into the particle at slot time c; false when the surface cannot be skinned.
    bool Emitter_SpawnParticle(Particle& particle, float c, float time, float k, const MAT_CoordinateSystem& frame,
                               const MAT_Vector3& emitterVelocity);
    // A point and its (not normalised) normal on a random triangle of the mesh fragment; false when
    // it has none.
    bool Emitter_GetRandomPointOnTriangle(MAT_Vector3& point, MAT_Vector3& normal, int32_t corners[3]);
    // The point and normal moved by the skeleton's bones; false when the skeleton lacks a bone.
    bool Emitter_SkinPoint(MAT_Vector3& point, MAT_Vector3& normal, const int32_t corners[3]);
};
