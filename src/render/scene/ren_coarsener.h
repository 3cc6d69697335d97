// Keeps texture memory inside the texture manager's two budgets. Video side: from how dense each
// texture of a scene appears on screen, plans the first mip level of every texture so that the
// total fits the video budget, and applies the plan a few textures per frame from both ends of
// the list. Main side: drops the largest mip level of the copies kept in main memory, coarse
// textures first, until the main bytes fall to a target. Byte totals are 64-bit.
// Main thread only.
#pragma once

#include "base/con_heap.h"
#include "render/dre_texture.h"
#include "render/scene/ren_visual.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class OS_CommandLine;

class REN_Coarsener : public RTTI_Node
{
    RTTI_DECLARE_CLASS(REN_Coarsener)

public:
    enum : uint32_t
    {
        FLAG_FROM_BACK = 0x1, // the next change is taken from the back of the change list
    };
    static constexpr int32_t kBucketCount = 17; // 0 to 15 by first level, 16 every texture
    static constexpr int32_t kRecollectFrames = 251;
    static constexpr int32_t kMainMarginMiB = 10;

    // One texture's plan.
    struct HeapTexture
    {
        // Takes a texture reported in this collection (its report bit is cleared) that may start at
        // level 1; adds its planned bytes to required and its present bytes to actual. 1 when taken.
        int32_t HeapTexture_Init(DRE_Texture* texture, int32_t startLevel, uint64_t& required, uint64_t& actual);

        RTTI_Reference<DRE_Texture> m_Texture;
        int32_t m_Level = 0;          // planned first level
        float m_Key = 0.0f;           // texel density at the planned level
        uint64_t m_Bytes = 0;         // bytes from the planned level
        uint64_t m_CurrentBytes = 0;  // bytes from the texture's first level when taken
    };

    // The switches "-donottell" and "-texturecoarser" of the process command line decide the
    // change report.
    explicit REN_Coarsener(int32_t startLevel = 0);
    // The same with the switches read from the given command line (may be null).
    REN_Coarsener(int32_t startLevel, const OS_CommandLine* commandLine, int32_t doNotTell);
    ~REN_Coarsener() override;

    // Applies up to maxChanges planned levels. Collects anew when sceneChanged is set, for another
    // scene, or with recollect set once the change list is used up. The actual bytes of the
    // collection after the changes; 0 when nothing could be collected or without a device.
    uint64_t Coarsener_AdjustTextureMemoryVideo(REN_VisualHost* scene, int32_t maxChanges, int32_t recollect,
                                                int32_t sceneChanged);
    // The video step of one frame as the scene controller takes it: 10 changes in viewport modes 1
    // and 2, else 20; recollection once the list is used up on every 251st scene frame. A set
    // changed mark is taken and cleared.
    uint64_t Coarsener_AdjustTextureMemoryVideoForFrame(REN_VisualHost* scene, int32_t viewportMode,
                                                        int32_t sceneFrameCount, int32_t& sceneChanged);
    // 1 when the main bytes in use exceed the main budget.
    int32_t Coarsener_IsMainMemoryExceeded() const;
    // Drops top levels of unprotected textures until the main bytes are at most the budget less
    // the margin (at most half the budget).
    void Coarsener_AdjustTextureMemoryMain(int32_t marginMiB, std::span<DRE_Texture* const> protectedTextures);

    // The actual bytes; 0 when nothing was collected.
    uint64_t Coarsener_Collect(uint64_t budget);
    // Plans levels, the largest key first, until the total fits the budget; the planned total.
    uint64_t Coarsener_Distribute(uint64_t required, uint64_t budget, std::span<HeapTexture> entries);
    // Releases the entries; keepLists 0 also empties the candidates, the change list and the buckets.
    void Coarsener_Reset(int32_t keepLists);

    int32_t Coarsener_GetChangeCount() const { return int32_t(m_Changes.size()); }
    HeapTexture* Coarsener_GetChange(int32_t i) const { return static_cast<HeapTexture*>(m_Changes[size_t(i)].item); }
    uint64_t Coarsener_GetRequiredBytes() const { return m_RequiredBytes; }
    uint64_t Coarsener_GetActualBytes() const { return m_ActualBytes; }

    uint32_t m_Flags = 0;
    int32_t m_Front = 0;
    int32_t m_Back = 0;
    int32_t m_StartLevel = 0;

private:
    void Coarsener_ReleaseEntries();
    void Coarsener_LogChanges(uint64_t budget, int32_t changes);

    REN_VisualHost* m_Scene = nullptr; // the scene of the last collection; identity only
    std::vector<DRE_Texture*> m_Candidates;
    std::vector<DRE_Texture*> m_Buckets[kBucketCount];
    std::unique_ptr<HeapTexture[]> m_Entries;
    int32_t m_EntryCount = 0;
    std::vector<REN_KeyRecord> m_Changes; // entries whose plan differs, by ascending key
    CON_Heap<HeapTexture> m_Heap;
    uint64_t m_RequiredBytes = 0;
    uint64_t m_ActualBytes = 0;
    int32_t m_Tell = 0;
};
