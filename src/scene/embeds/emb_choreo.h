// The choreography embed: looping timelines (tracks) of timed events that play animations on the
// visual, play sounds and poke the other users of the room. The timelines run on the server clock,
// so every client shows the same moment without messages; a seek value gives the embed a timeline
// of its own that starts at that offset. Read once from the meta's "choreo" section. Main thread.
#pragma once

#include "asset/sga_asset.h"
#include "scene/embeds/emb_animation_request.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Section;

class EMB_Choreo : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Choreo)

public:
    enum : uint32_t
    {
        FLAG_OWN_TIMELINE = 0x1,
        FLAG_TIMELINE_STARTED = 0x2,
        FLAG_DEBUG = 0x4,
    };
    enum : int32_t
    {
        LIST_ANIMATION = 0,
        LIST_SOUND = 1,
        LIST_POKE = 2,
        NUM_OF_LISTS = 3,
    };
    static constexpr int32_t kUnset = -1;

    class Track;

    class Event : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Event)

    public:
        enum : uint32_t
        {
            FLAG_RUNNING = 0x1,
        };
        Event();
        ~Event() override;

        // The common members "t" and "a"; false without an asset name or a time.
        virtual bool Event_Read(const JSN_Section& section);
        // Requests the asset when it has none; true while it has not loaded.
        virtual bool Event_IsLoading();
        // Starts the event age milliseconds after its time.
        virtual void Event_Trigger(EMB_Choreo& choreo, int64_t age) = 0;
        virtual void Event_Stop() {}
        virtual const char16_t* Event_GetAssetClass() const = 0;

        uint32_t m_Flags = 0;
        int32_t m_Index = 0;
        Text m_TimeText;
        int32_t m_Time = kUnset;
        int64_t m_LastCycle = -1;
        Text m_AssetName;
        RTTI_Reference<SGA_Asset> m_Asset;
    };

    class EventAnimation : public Event
    {
        RTTI_DECLARE_CLASS(EventAnimation)

    public:
        // "m" the play letters, "b" the blend time; the time moves earlier by the blend.
        bool Event_Read(const JSN_Section& section) override;
        void Event_Trigger(EMB_Choreo& choreo, int64_t age) override;
        const char16_t* Event_GetAssetClass() const override { return u"SGA_Animation"; }

        EMB_AnimationRequest m_Record;
    };

    class EventSound : public Event
    {
        RTTI_DECLARE_CLASS(EventSound)

    public:
        bool Event_Read(const JSN_Section& section) override;
        void Event_Trigger(EMB_Choreo& choreo, int64_t age) override;
        void Event_Stop() override;
        const char16_t* Event_GetAssetClass() const override { return u"SGA_Sound"; }

        Text m_Group = Text(u"0");
        float m_Volume = 1.0f;
    };

    class EventPoke : public Event
    {
        RTTI_DECLARE_CLASS(EventPoke)

    public:
        bool Event_Read(const JSN_Section& section) override;
        void Event_Trigger(EMB_Choreo& choreo, int64_t age) override;
        const char16_t* Event_GetAssetClass() const override { return u"SGA_Poke"; }

        float m_Scale = 1.0f;
    };

    class Track
    {
    public:
        virtual ~Track() = default;

        // The cycle "t" and the events "e0", "e1", ...; false without a positive cycle or an event.
        bool Track_Read(EMB_Choreo& choreo, const JSN_Section& section);
        // Into its list by time; events of equal time keep their order.
        void Track_InsertEvent(int32_t list, std::unique_ptr<Event> event);
        // The last event whose time is not after the track's; before the first, the last one.
        Event* Track_GetActiveEvent(int32_t list) const;
        void Track_UpdateList(EMB_Choreo& choreo, int32_t list);
        void Track_EventDump(EMB_Choreo& choreo, int32_t list, const Event& event,
                             const char16_t* word) const;

        int32_t m_Index = 0;
        int32_t m_Duration = kUnset;
        int64_t m_Time = 0;
        int64_t m_FirstCycle = -1;
        int64_t m_Cycles = 0;
        Event* m_Current[NUM_OF_LISTS] = {};
        std::vector<std::unique_ptr<Event>> m_Lists[NUM_OF_LISTS];
    };

    EMB_Choreo();
    ~EMB_Choreo() override;
    static const Text& GetStaticSectionName();

    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Tracks.empty() ? 0 : 1; }
    int32_t Embed_Handle() override;
    int32_t Embed_NeedsServerTime() override { return 1; }
    int32_t Embed_RestartsOnResume() override { return 1; }

    // Milliseconds of a duration text ("h1m30", "s5ms250"); -1 when no unit gives a number or the
    // sum does not fit 31 bits.
    static int32_t Choreo_ReadDuration(const MOS_StringTemp& text);
    // The tracks "track0", "track1", ... of the section.
    void Choreo_ReadTracks(const JSN_Section& section);

    uint32_t m_ChoreoFlags = 0;
    int64_t m_DebugId = -1;
    int64_t m_StartTime = 0;
    int32_t m_Seek = kUnset;
    std::vector<std::unique_ptr<Track>> m_Tracks;
};
