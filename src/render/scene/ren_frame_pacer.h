// When the scene renderer draws and presents a frame: only when something on screen changed since
// the last one. Sources of change mark it (input and window messages, replaced pictures, a changed
// frame signature of the scenes); an animation that only advanced a visible pose is drawn at the
// pose rate; an unfocused window draws at most at the unfocused rate, a minimized or covered one
// not at all. The beats themselves run on; only the drawing is left out. Off until the program
// switches it on, so that a caller that drives beats itself draws every beat. A frame in which only
// known poses advanced may redraw just their screen areas (Pacer_TakeDrawArea). Main thread only.
#pragma once

#include "render/scene/ren_render_area.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// A running hash of the values a frame shows (FNV-1a over their bytes).
class REN_Signature
{
public:
    template <class T> void Signature_Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) m_Hash = (m_Hash ^ b) * 0x100000001b3ull;
    }
    uint64_t Signature_Get() const { return m_Hash; }

private:
    uint64_t m_Hash = 0xcbf29ce484222325ull;
};

class REN_FramePacer
{
public:
    // Idle poses (breathing, blinking) look smooth at this many frames a second.
    static constexpr float kPoseRate = 15.0f;
    static constexpr float kUnfocusedRate = 10.0f;
    // A beat this much early still counts as on time, so that a jittering frame timer keeps the rates.
    static constexpr float kSlack = 0.004f;

    enum PENDING : uint32_t
    {
        PENDING_CHANGE = 0x1, // drawn at the next beat
        PENDING_POSE = 0x2,   // drawn at the pose rate
    };

    // The process's pacer.
    static REN_FramePacer& GetInstance();

    void Pacer_SetEnabled(int32_t on);
    int32_t Pacer_IsEnabled() const { return m_Enabled; }
    void Pacer_MarkChanged() { m_Pending |= PENDING_CHANGE; }
    // The pose (a skeleton, compared by its address only) that advanced; null when not known,
    // which draws the frame whole.
    void Pacer_MarkPoseAdvanced(const void* pose = nullptr);
    // 1 while the pose is marked advanced for the next frame.
    int32_t Pacer_IsPoseMarked(const void* pose) const;
    // A frame signature differing from the last one given marks a change; 1 then.
    int32_t Pacer_TakeSignature(uint64_t signature);
    // Window states; leaving the minimized or covered state or gaining the focus marks a change.
    void Pacer_SetFocused(int32_t focused);
    void Pacer_SetMinimized(int32_t minimized);
    void Pacer_SetCovered(int32_t covered);
    int32_t Pacer_IsHidden() const { return m_Minimized || m_Covered; }

    // 1 when the beat at now (seconds) draws and presents a frame; the marks are taken then, and
    // kept for a later beat otherwise. Switched off, every beat draws.
    int32_t Pacer_TakeFrame(float now);
    uint32_t Pacer_GetPending() const { return m_Pending; }
    uint64_t Pacer_GetFramesTaken() const { return m_Frames; }
    // Back to the state of a new pacer (switched off, focused, shown, a change pending).
    void Pacer_Reset();

    // The poses marked for the frame just taken; empty when one was not known (or none advanced).
    std::span<const void* const> Pacer_GetTakenPoses() const { return m_TakenPoses; }
    // For the frame just taken, given the screen area each of its poses covers now (one per taken
    // pose, in their order; an empty area where nothing of it is in view): 1 with the rectangle
    // that frame must redraw in out, the union of those areas and of the areas each pose covered
    // when last drawn, grown by a margin and clipped to the screen. 0 (draw whole) when anything but
    // known poses changed, when a pose was not drawn before at a known area, when usable is 0 (the
    // renderer cannot keep the last frame), or when the rectangle would cover most of the screen.
    // A whole frame forgets the areas of the poses it did not get.
    int32_t Pacer_TakeDrawArea(std::span<const REN_RenderArea> areas, PIG_Point screen, int32_t usable,
                               REN_RenderArea& out);
    // A rectangle covering more than this share of the screen is drawn as a whole frame.
    static constexpr float kWholeShare = 0.5f;
    // The margin a pose's area is grown by: this share of its larger side and a few pixels.
    static constexpr float kAreaMarginShare = 0.125f;
    static constexpr float kAreaMarginPixels = 4.0f;
    // More poses than this in one frame draw it whole.
    static constexpr size_t kMaxPoses = 64;

private:
    // Takes the marks for the frame drawn now.
    void PacerTake();

    int32_t m_Enabled = 0;
    int32_t m_Focused = 1;
    int32_t m_Minimized = 0;
    int32_t m_Covered = 0;
    uint32_t m_Pending = PENDING_CHANGE;
    uint32_t m_TakenPending = 0;
    int32_t m_PoseUnknown = 0;
    std::vector<const void*> m_Poses;
    std::vector<const void*> m_TakenPoses;
    // Each pose's area as last drawn.
    std::vector<std::pair<const void*, REN_RenderArea>> m_DrawnAreas;
    uint64_t m_Signature = 0;
    float m_LastFrame = -1.0f;
    uint64_t m_Frames = 0;
};
