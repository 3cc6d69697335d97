// A group whose own position, rotation, scale and colour are played from keyframe sequences. Each
// sequence is keyed by the state it leaves and the state it enters: equal states make the loop of
// that state, different ones a transition, after which the node goes on with the loop of the state
// it entered. A change of sequence cross-fades from the value the node had. Times come from the UI
// device's clock. Main thread only.
#pragma once

#include "base/con_array.h"
#include "runtime/int_data_by_index.h"
#include "ui/usi_keyframe_track.h"
#include "ui/usi_node_group.h"

#include <cstdint>
#include <vector>

// The two-entry cross-fade table blends node values.
inline USI_KeyframeTrack::KeyValue INT_DataByIndex_Scale(const USI_KeyframeTrack::KeyValue& v, float w)
{
    return v.Scaled(w);
}
inline USI_KeyframeTrack::KeyValue INT_DataByIndex_Add(const USI_KeyframeTrack::KeyValue& a,
                                                       const USI_KeyframeTrack::KeyValue& b)
{
    return a.Added(b);
}

class USI_Node_Animation : public USI_Node_Group
{
    RTTI_DECLARE_CLASS(USI_Node_Animation)
    RTI_DECLARE_CLASS(USI_Node_Animation)

public:
    using KeyValue = USI_KeyframeTrack::KeyValue;
    using Track = USI_KeyframeTrack;

    enum : uint32_t
    {
        FLAG_TRANSITION_ACTIVE = 1, // a cross-fade is running
    };

    // 60 bytes as the compiled layout stores them: the time, then the value.
    struct Keyframe
    {
        float Time = 0.0f;
        KeyValue Value;

        // The list that loads and saves the keyframe's items; bound to this keyframe.
        void DefineProperties(USI_PropertyList& list);
    };

    class Sequence
    {
    public:
        Sequence() = default;
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;

        // "<start> (Loop)" for a loop, else "<start>-><end>".
        MOS_StringT<24, 1> GetName() const;
        int32_t IsLoop() const { return USI_IsEqual(StateStart, StateEnd) ? 1 : 0; }
        // The track's span; 0 while it is not built.
        float GetDuration() const { return track.GetDuration(); }
        // Builds the track first when needed.
        void Evaluate(float time, KeyValue& out)
        {
            if (!TrackBuilt) BuildTrack();
            track.Evaluate(time, out);
        }
        KeyValue Evaluate(float time)
        {
            KeyValue out;
            Evaluate(time, out);
            return out;
        }
        // As Evaluate, clamped for this one evaluation even on a loop.
        KeyValue EvaluateOnce(float time);
        // The keyframes with valid times, sorted; one default key when none qualifies.
        void BuildTrack();
        void ReleaseTrack();
        // The first failing check reported through the node; 1 when all pass.
        int32_t Validate(USI_Node_Animation& node) const;
        // The sequence's items: "InterpolationType" and "UseGlobalTime".
        void DefineProperties(USI_PropertyList& list);
        void Load(DES_Section& section, USI_File* file);
        int32_t Save(DES_Writer& writer, USI_File* file);

        // First, with the track's constant state and value: what the update of a constant loop reads.
        int32_t TrackBuilt = 0;
        Track track;
        MOS_StringT<24, 1> StateStart;
        MOS_StringT<24, 1> StateEnd;
        CON_Array1D<Keyframe> Keyframes; // file order, not sorted
        int32_t InterpolationType = 0; // 0 linear, 1 cubic
        int32_t UseGlobalTime = 0;     // nonzero: evaluated at UI time, not time since the start
    };

    USI_Node_Animation();
    ~USI_Node_Animation() override;

    // The node as an animation node when its class is this one or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Animation>;

    // The first sequence of the key, else null.
    Sequence* FindSequence(const MOS_StringTemp& stateStart, const MOS_StringTemp& stateEnd) const;
    Sequence* FindSequence(const StateEntry& key) const { return FindSequence(key.stateLeft, key.stateEntered); }
    // Plays the key's sequence, else the loop of the state it enters; without either nothing
    // changes.
    void StartSequence(const MOS_StringTemp& stateStart, const MOS_StringTemp& stateEnd);
    void StartSequence(const StateEntry& key) { StartSequence(key.stateLeft, key.stateEntered); }
    // Stops playback and shows the value at time 0 of the sequence StartSequence would pick.
    void ShowSequenceStart(const MOS_StringTemp& stateStart, const MOS_StringTemp& stateEnd);
    void ShowSequenceStart(const StateEntry& key) { ShowSequenceStart(key.stateLeft, key.stateEntered); }
    // Copies the value over the node's position, rotation, scale and colour.
    void ApplyValue(const KeyValue& value);
    // The node's position, rotation, scale and colour as a value.
    KeyValue GetValue() const;
    // Takes the sequence. A key the node has already is the fatal stop with checks on (the
    // sequence is deleted); with checks off it is appended.
    void AddSequence(Sequence* sequence);
    // Deletes every sequence after stopping playback.
    void RemoveAllSequences();
    // Enters the state from the state the current sequence entered ("Normal" when none plays).
    static void Animation_SetState(USI_Node_Animation* node, const MOS_StringTemp& state);

    void Update() override;
    // The group's, then every sequence's track.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    // Name, _EditorData_ and TransitionLength only: the played fields are no properties.
    void DefineProperties(USI_PropertyList& list) override;
    // The group's, then the sections "Sequence0", "Sequence1" ... up to the first missing one.
    void Load(DES_Section& section, USI_File* file) override;
    int32_t Save(DES_Writer& writer, USI_File* file) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Animation"; }
    // Ends playback on the current sequence's last keyframe and frees the tracks.
    void ReleaseResources() override;
    // VisitAnimation, then the group's chain.
    int32_t Accept(USI_Visitor& visitor) override;
    // The group's record, then the sequences. Counts are checked against the bytes left; a bad
    // record marks the archive corrupt and leaves the node without sequences.
    void RTI_Serialize(RTI_Archive& archive) override;

    // First, beside the group's fields: what the update of a constant loop reads.
    uint32_t m_Flags = 0;
    Sequence* CurrentSequence = nullptr;
    std::vector<Sequence*> SequenceList; // owned, file order
    float StartTime = 0.0f;
    // Entry 0: the value when the current sequence started; entry 1: the sequence's value now.
    INT_DataByIndex<KeyValue> TransitionBlend;
    float ActiveTransitionLength = 0.25f;
    float TransitionLength = 0.25f;

private:
    float GetUiTime() const;
    // The last keyframe in file order over the node's fields; nothing without keyframes.
    void ApplyLastKeyframe(const Sequence& sequence);
    void SerializeSequences(RTI_Archive& archive);
};
