// When the scene renderer draws and presents a frame: only when something on screen changed since
// the last one. Sources of change mark it (input and window messages, replaced pictures, a changed
// frame signature of the scenes); an animation that only advanced a visible pose is drawn at the
// pose rate; an unfocused window draws at most at the unfocused rate, a minimized or covered one
// not at all. The beats themselves run on; only the drawing is left out. Off until the program
// switches it on, so that a caller that drives beats itself draws every beat. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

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
    void Pacer_MarkPoseAdvanced() { m_Pending |= PENDING_POSE; }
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

private:
    int32_t m_Enabled = 0;
    int32_t m_Focused = 1;
    int32_t m_Minimized = 0;
    int32_t m_Covered = 0;
    uint32_t m_Pending = PENDING_CHANGE;
    uint64_t m_Signature = 0;
    float m_LastFrame = -1.0f;
    uint64_t m_Frames = 0;
};
