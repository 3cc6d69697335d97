/*
 * Plays keyframed sequences onto the node's own position, rotation, scale and colour. A sequence
 * is keyed by two state names: different names make a transition, equal names the loop of that
 * state. StartSequence chooses one and captures the current pose; Update then evaluates its track,
 * blends away from the captured pose at first, and writes the result through ApplyValue. Tracks
 * are derived from the keyframes, which are what is loaded, cloned and archived, so a changed
 * keyframe needs BuildTrack again. The node owns its sequences, and CurrentSequence must be null
 * or point into SequenceList.
 */
#include "ui/usi_node_animation.h"

#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_visitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

RTTI_DEFINE_CLASS(USI_Node_Animation, "USI_Node_Animation", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Animation, "USI_Node_Animation", "USI_Node_Group")

namespace
{
constexpr float kTimeTolerance = 9.536743e-7f; // 2^-20

// The smallest a stored sequence can be: two empty names, the interpolation, an empty keyframe
// array and the global-time flag.
constexpr int64_t kMinSequenceBytes = 20;

// The index of a name is the InterpolationType value: 0 is "Linear", 1 is "Cubic". The list is
// allocated once and not freed, so the pointer handed to the enum properties stays valid until the
// program ends.
const USI_Property::PropertyEnum::ValueList& InterpolationNames()
{
    static const auto* const names = []
    {
        auto* list = new USI_Property::PropertyEnum::ValueList();
        list->Array_Append(MOS_StringT<24, 1>("Linear"));
        list->Array_Append(MOS_StringT<24, 1>("Cubic"));
        return list;
    }();
    return *names;
}

// 0.5 and 0.5000005 count as one time. From 16 upward neighbouring floats lie at least 2^-19
// apart, more than the tolerance, so there only equal values match.
bool SameTime(float a, float b)
{
    return std::fabs(a - b) <= kTimeTolerance;
}
} // namespace

// One float of time, then 3 of position, 4 of rotation, 3 of scale and 4 of colour: 15 * 4 = 60
// bytes. The archive stores keyframes as whole records and Clone copies them as bytes, so a new
// field changes the stored layout.
static_assert(sizeof(USI_Node_Animation::Keyframe) == 60, "the stored keyframe record");

// ---- keyframes and sequences ----

void USI_Node_Animation::Keyframe::DefineProperties(USI_PropertyList& list)
{
    list.RemoveAllProperties();
    list.AddProperty(u"Time", new USI_Property::PropertyTime(&Time));
    list.AddProperty(u"Position", new USI_Property::PropertyPosition(&Value.Position));
    list.AddProperty(u"Rotation", new USI_Property::PropertyRotation(&Value.Rotation));
    list.AddProperty(u"Scale", new USI_Property::PropertyVector3(&Value.Scale));
    list.AddProperty(u"Color", new USI_Property::PropertyColor(&Value.Color));
}

// For messages only: "Normal->Open" for a transition, "Open (Loop)" for a loop. Lookups compare
// the two state names instead.
MOS_StringT<24, 1> USI_Node_Animation::Sequence::GetName() const
{
    MOS_StringT<24, 1> name(StateStart);
    if (IsLoop())
        name += " (Loop)";
    else
    {
        name += "->";
        name += StateEnd;
    }
    return name;
}

// Evaluates without wrapping round, even for a loop. The track's mode is put back afterwards
// because Update reads the loop bit from it to decide whether the sequence can end.
USI_Node_Animation::KeyValue USI_Node_Animation::Sequence::EvaluateOnce(float time)
{
    if (!TrackBuilt) BuildTrack();
    const uint32_t mode = track.GetMode();
    track.SetLoop(false);
    const KeyValue value = track.Evaluate(time);
    track.SetMode(mode);
    return value;
}

// Rebuilds the track from the keyframes, leaving out those that Validate would report for their
// time. Times 0, 0.5, 0.5 and -1 give two keys, at 0 and 0.5, and the first of the equal ones
// wins. The array itself is unchanged.
void USI_Node_Animation::Sequence::BuildTrack()
{
    const int32_t count = Keyframes.Array_GetCount();
    track.Reset(count);
    int32_t inserted = 0;
    for (int32_t j = 0; j < count; ++j)
    {
        const float time = Keyframes[j].Time;
        // A time within the tolerance below 0 still counts as 0 and is kept.
        if (-time > kTimeTolerance) continue;
        bool duplicate = false;
        for (int32_t k = 0; k < j && !duplicate; ++k) duplicate = SameTime(Keyframes[k].Time, time);
        if (duplicate) continue;
        track.InsertKey(time, Keyframes[j].Value);
        ++inserted;
    }
    // A track with no usable keyframe gets one default value at time 0, so that evaluating it
    // still has a key to answer from.
    if (inserted == 0)
    {
        track.Reset(1);
        track.InsertKey(0.0f, KeyValue());
    }
    if (InterpolationType == 0)
        track.SetLinear();
    else if (InterpolationType == 1)
        track.SetCubic();
    // Set after the interpolation is chosen; Update later trusts this bit instead of comparing the
    // state names in each frame.
    track.SetLoop(IsLoop() != 0);
    TrackBuilt = 1;
}

// The keyframes stay, so the track can be built again; clearing TrackBuilt makes EvaluateOnce do
// so.
void USI_Node_Animation::Sequence::ReleaseTrack()
{
    track.Release();
    TrackBuilt = 0;
}

int32_t USI_Node_Animation::Sequence::Validate(USI_Node_Animation& node) const
{
    const MOS_StringT<24, 1> name = GetName();
    // Completes and reports a message, then answers 0. With a time, the number and the opening "
    // (Sequence " are added here; without one, the text passed in must already end in "(Sequence
    // ". Both forms then share the name and the closing bracket.
    auto fail = [&](const char* what, const float* time)
    {
        MOS_StringT<24, 1> message(what);
        if (time)
        {
            message += MOS_StringT<24, 1>(*time);
            message += " (Sequence ";
        }
        message += name;
        message += ")";
        node.ReportConsistencyFailure(message);
        return 0;
    };
    const int32_t count = Keyframes.Array_GetCount();
    if (count == 0) return fail("Sequence without a keyframe (Sequence ", nullptr);
    for (int32_t j = 0; j < count; ++j)
        if (-Keyframes[j].Time > kTimeTolerance) return fail("Negative keyframe time: ", &Keyframes[j].Time);
    for (int32_t j = 0; j < count; ++j)
        for (int32_t k = 0; k < j; ++k)
            if (SameTime(Keyframes[k].Time, Keyframes[j].Time))
                return fail("Duplicate keyframe time: ", &Keyframes[j].Time);
    // The keyframe at time 0 may stand anywhere in the array. Times 0.2 and 0.7 fail, since
    // nothing would define the pose before 0.2.
    bool atZero = false;
    for (int32_t j = 0; j < count && !atZero; ++j) atZero = SameTime(Keyframes[j].Time, 0.0f);
    if (!atZero) return fail("First keyframe not at time 0 (Sequence ", nullptr);
    if (InterpolationType >= 2) return fail("Invalid interpolation type (Sequence ", nullptr);
    return 1;
}

void USI_Node_Animation::Sequence::DefineProperties(USI_PropertyList& list)
{
    list.RemoveAllProperties();
    list.AddProperty(u"InterpolationType",
                     new USI_Property::PropertyEnum(&InterpolationType, &InterpolationNames()));
    list.AddProperty(u"UseGlobalTime", new USI_Property::PropertyBool(&UseGlobalTime));
}

void USI_Node_Animation::Sequence::Load(DES_Section& section, USI_File* file)
{
    section.Section_GetString(u"StateStart", StateStart, 1);
    section.Section_GetString(u"StateEnd", StateEnd, 1);
    {
        USI_PropertyList list;
        DefineProperties(list);
        list.LoadProperties(section, file);
    }
    DES_Section keyframeSection;
    // Numbers run from 0 and the first one missing ends the loop, so Save writes them without
    // gaps.
    for (int32_t j = 0; section.Section_GetIndexedSection(u"Keyframe", j, keyframeSection, 0); ++j)
    {
        // The keyframe is appended before its properties are bound, because they point at the
        // fields of the array element. The list must not outlive this pass: the next append may
        // move the elements.
        Keyframes.Array_Append(Keyframe());
        USI_PropertyList list;
        Keyframes[Keyframes.Array_GetCount() - 1].DefineProperties(list);
        list.LoadProperties(keyframeSection, file);
    }
}

int32_t USI_Node_Animation::Sequence::Save(DES_Writer& writer, USI_File* file)
{
    writer.Writer_WriteString(u"StateStart", StateStart);
    int32_t result = writer.Writer_WriteString(u"StateEnd", StateEnd);
    {
        USI_PropertyList list;
        DefineProperties(list);
        result = list.SaveProperties(writer, file);
    }
    for (int32_t j = 0; j < Keyframes.Array_GetCount(); ++j)
    {
        writer.Writer_BeginSection(u"Keyframe", j);
        USI_PropertyList list;
        Keyframes[j].DefineProperties(list);
        list.SaveProperties(writer, file);
        result = writer.Writer_EndSection();
    }
    return result;
}

// ---- the node ----

USI_Node_Animation::USI_Node_Animation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Entry 0 holds the pose a transition starts from and entry 1 the sequence's value of the
    // frame. Other methods write both by index, so the size must stay 2.
    TransitionBlend.m_Samples.resize(2);
    TransitionBlend.m_SamplingMode.m_Value = INT_DataByIndexBase::SAMPLING_MODE::Linear;
    TransitionBlend.m_Flags = INT_DataByIndexBase::FLAG_CLAMP;
}

USI_Node_Animation::~USI_Node_Animation()
{
    RemoveAllSequences();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Direction matters: "Normal" to "Open" does not match "Open" to "Normal". The first match wins,
// which is why keys must be unique.
USI_Node_Animation::Sequence* USI_Node_Animation::FindSequence(const MOS_StringTemp& stateStart,
                                                               const MOS_StringTemp& stateEnd) const
{
    for (Sequence* sequence : SequenceList)
        if (USI_IsEqual(sequence->StateStart, stateStart) && USI_IsEqual(sequence->StateEnd, stateEnd))
            return sequence;
    return nullptr;
}

float USI_Node_Animation::GetUiTime() const
{
    const USI_Device* device = USI_Device::GetInstance();
    return device ? device->GetTime() : 0.0f;
}

// Looks for the transition first, then for the loop of the state entered. With neither, it returns
// and whatever was playing goes on.
void USI_Node_Animation::StartSequence(const MOS_StringTemp& stateStart, const MOS_StringTemp& stateEnd)
{
    Sequence* sequence = FindSequence(stateStart, stateEnd);
    if (!sequence) sequence = FindSequence(stateEnd, stateEnd);
    if (!sequence) return;
    // A single keyframe has no course to blend into, so the pose jumps to it at the next update.
    if (sequence->Keyframes.Array_GetCount() < 2)
        m_Flags &= ~uint32_t(FLAG_TRANSITION_ACTIVE);
    else
    {
        // The pose is captured before the new sequence writes to the node, so a change in the
        // middle of a transition goes on from what is shown. The blend cannot outlast the
        // sequence: a TransitionLength of 0.5 with a duration of 0.3 blends for 0.3.
        TransitionBlend.m_Samples[0] = GetValue();
        ActiveTransitionLength = std::min(TransitionLength, sequence->GetDuration());
        m_Flags |= FLAG_TRANSITION_ACTIVE;
    }
    CurrentSequence = sequence;
    StartTime = GetUiTime();
    if (m_Parent) m_Parent->UpdateNeedChanged();
}

void USI_Node_Animation::ShowSequenceStart(const MOS_StringTemp& stateStart, const MOS_StringTemp& stateEnd)
{
    Sequence* sequence = FindSequence(stateStart, stateEnd);
    if (!sequence) sequence = FindSequence(stateEnd, stateEnd);
    if (!sequence) return;
    // With no current sequence Update writes no pose, so the node holds the starting one set here.
    CurrentSequence = nullptr;
    ApplyValue(sequence->Evaluate(0.0f));
}

void USI_Node_Animation::ApplyValue(const KeyValue& value)
{
    // Read in the lanes the blends write, so that no read straddles two of their writes.
    const Track::Lanes lanes = Track::Lanes::Load(value);
    // The lanes follow the field order of KeyValue, 14 floats in a row, so scale and colour each
    // run across two groups: scale.x closes q1, and blue and alpha are r0 and r1. A changed field
    // order must be changed here too.
    m_Position = {lanes.q0[0], lanes.q0[1], lanes.q0[2]};
    m_Rotation.angle = lanes.q0[3];
    m_Rotation.axis = {lanes.q1[0], lanes.q1[1], lanes.q1[2]};
    m_Scale = {lanes.q1[3], lanes.q2[0], lanes.q2[1]};
    m_Color = {lanes.q2[2], lanes.q2[3], lanes.r0, lanes.r1};
}

USI_Node_Animation::KeyValue USI_Node_Animation::GetValue() const
{
    KeyValue value;
    value.Position = m_Position;
    value.Rotation = m_Rotation;
    value.Scale = m_Scale;
    value.Color = m_Color;
    return value;
}

// Takes ownership of the sequence; null is ignored.
void USI_Node_Animation::AddSequence(Sequence* sequence)
{
    if (!sequence) return;
    if (MOS_CheckFlag && FindSequence(sequence->StateStart, sequence->StateEnd))
    {
        delete sequence;
        MOS_CheckFlag = 0;
        MOS_Terminate("USI_Node_Animation::AddSequence()", "Duplicate sequence key");
    }
    SequenceList.push_back(sequence);
}

void USI_Node_Animation::RemoveAllSequences()
{
    // Cleared first because it points at one of the sequences about to be deleted. The swap leaves
    // SequenceList empty before the first delete runs.
    CurrentSequence = nullptr;
    std::vector<Sequence*> sequences;
    sequences.swap(SequenceList);
    for (Sequence* sequence : sequences) delete sequence;
}

// The state left is the one the current sequence leads to, even if that sequence has not finished.
// A node with no current sequence counts as being in "Normal". A null node is ignored.
void USI_Node_Animation::Animation_SetState(USI_Node_Animation* node, const MOS_StringTemp& state)
{
    if (!node) return;
    const MOS_StringT<24, 1> from(node->CurrentSequence ? MOS_StringTemp(node->CurrentSequence->StateEnd)
                                                        : MOS_StringTemp(u"Normal"));
    const MOS_StringT<24, 1> to(state);
    node->StartSequence(from, to);
}

// Takes the last entry in array order without comparing times; an empty array leaves the pose as
// it is.
void USI_Node_Animation::ApplyLastKeyframe(const Sequence& sequence)
{
    const int32_t count = sequence.Keyframes.Array_GetCount();
    if (count > 0) ApplyValue(sequence.Keyframes[count - 1].Value);
}

// Advances the children, then the current sequence. Take a transition of duration 0.5 with a blend
// of 0.2 and its own clock: until 0.2 the captured pose fades into the track, from 0.2 the track
// plays alone, and at 0.5 the last keyframe is set and the loop of the entered state begins. A
// loop goes on until another call replaces or clears it.
void USI_Node_Animation::Update()
{
    if (!m_Children.empty()) UpdateChildren(); // a leaf has nothing to compact or walk
    Sequence* sequence = CurrentSequence;
    if (!sequence) return;
    // A constant loop plays one value at every time: no clock reading.
    if (!(m_Flags & FLAG_TRANSITION_ACTIVE) && sequence->TrackBuilt && sequence->track.IsConstant() &&
        (sequence->track.GetMode() & Track::MODE_LOOP))
    {
        // Written in every update although it is constant, so a pose set from outside does not
        // last.
        ApplyValue(sequence->track.GetConstantValue());
        return;
    }
    const float now = GetUiTime();
    // Global time keeps equal loops in step however late each one started. With a start at 12.0
    // and the clock at 12.3, t is 12.3 with it and 0.3 without.
    const float t = sequence->UseGlobalTime ? now : now - StartTime;
    if (m_Flags & FLAG_TRANSITION_ACTIVE)
    {
        // Entry 1 of the blend is the sequence's value of this frame.
        KeyValue& value = TransitionBlend.m_Samples[1];
        sequence->Evaluate(t, value);
        const float length = ActiveTransitionLength;
        // A blend length of practically 0 leaves no span to blend over, so the sequence's value is
        // taken directly.
        if (std::fabs(length) > kTimeTolerance)
            ApplyValue(TransitionBlend.DataByIndex_Evaluate(t, length));
        else
            ApplyValue(value);
        // Tested after the pose is applied, so the frame that reaches the end of the blend is
        // still written by it.
        if (!(length - t > kTimeTolerance)) m_Flags &= ~uint32_t(FLAG_TRANSITION_ACTIVE);
    }
    else
    {
        KeyValue value;
        sequence->Evaluate(t, value);
        ApplyValue(value);
    }
    // The track was built as a loop when the sequence is one.
    if ((sequence->track.GetMode() & Track::MODE_LOOP) || sequence->GetDuration() - t > kTimeTolerance) return;
    // A transition has ended: its last keyframe, then the loop of the state it entered.
    ApplyLastKeyframe(*sequence);
    // The last keyframe was applied just before, because the frame may have gone past the end and
    // StartSequence captures the pose as the start of its blend. Without a loop the node rests on
    // that keyframe.
    if (FindSequence(sequence->StateEnd, sequence->StateEnd))
        StartSequence(sequence->StateEnd, sequence->StateEnd);
    else
    {
        CurrentSequence = nullptr;
        if (m_Parent) m_Parent->UpdateNeedChanged();
    }
}

void USI_Node_Animation::CreateResources(int32_t flag)
{
    USI_Node_Group::CreateResources(flag);
    // Each track is rebuilt even when one exists, so keyframes edited since then take effect.
    for (Sequence* sequence : SequenceList) sequence->BuildTrack();
}

int32_t USI_Node_Animation::Validate(int32_t flag)
{
    if (!USI_Node_Group::Validate(flag)) return 0;
    for (size_t i = 0; i < SequenceList.size(); ++i)
    {
        const Sequence& sequence = *SequenceList[i];
        if (sequence.StateStart.StringMemory_IsEmpty() || sequence.StateEnd.StringMemory_IsEmpty())
        {
            ReportConsistencyFailure(u"Sequence key empty.");
            return 0;
        }
        // Each sequence is compared with those before it, so each pair is tested once.
        // FindSequence could not reach the second of two equal keys.
        for (size_t k = 0; k < i; ++k)
            if (USI_IsEqual(SequenceList[k]->StateStart, sequence.StateStart) &&
                USI_IsEqual(SequenceList[k]->StateEnd, sequence.StateEnd))
            {
                MOS_StringT<24, 1> message("Duplicate sequence key: ");
                message += sequence.GetName();
                ReportConsistencyFailure(message);
                return 0;
            }
        if (!sequence.Validate(*this)) return 0;
    }
    if (CurrentSequence &&
        std::find(SequenceList.begin(), SequenceList.end(), CurrentSequence) == SequenceList.end())
    {
        ReportConsistencyFailure(u"Current sequence invalid.");
        return 0;
    }
    return 1;
}

// Does not call the group's version: position, rotation, scale and colour are left out because the
// sequences overwrite them, so a layout does not carry them for this node.
void USI_Node_Animation::DefineProperties(USI_PropertyList& list)
{
    list.RemoveAllProperties();
    list.AddProperty(u"Name", NewNameProperty());
    list.AddProperty(u"_EditorData_", new USI_Property::PropertyString());
    list.AddProperty(u"TransitionLength", new USI_Property::PropertyF32(&TransitionLength));
}

void USI_Node_Animation::Load(DES_Section& section, USI_File* file)
{
    // Loading replaces the sequences, so the old ones go before the new ones are appended.
    RemoveAllSequences();
    USI_Node_Group::Load(section, file);
    DES_Section sequenceSection;
    for (int32_t i = 0; section.Section_GetIndexedSection(u"Sequence", i, sequenceSection, 0); ++i)
    {
        // The unique_ptr owns the sequence until its loading has finished; from then on the list
        // does.
        auto sequence = std::make_unique<Sequence>();
        sequence->Load(sequenceSection, file);
        SequenceList.push_back(sequence.release());
    }
}

int32_t USI_Node_Animation::Save(DES_Writer& writer, USI_File* file)
{
    int32_t result = USI_Node_Group::Save(writer, file);
    for (size_t i = 0; i < SequenceList.size(); ++i)
    {
        writer.Writer_BeginSection(u"Sequence", int32_t(i));
        SequenceList[i]->Save(writer, file);
        result = writer.Writer_EndSection();
    }
    return result;
}

// Copies keys, keyframes and playback state, so the clone continues at the same moment. Tracks are
// not copied, since they can be built from the keyframes.
USI_Node* USI_Node_Animation::Clone()
{
    return USI_CloneNode<USI_Node_Group>(this, [this](USI_Node_Animation* node)
    {
        for (const Sequence* from : SequenceList)
        {
            auto* copy = new Sequence();
            copy->StateStart = from->StateStart;
            copy->StateEnd = from->StateEnd;
            copy->InterpolationType = from->InterpolationType;
            copy->UseGlobalTime = from->UseGlobalTime;
            const int32_t count = from->Keyframes.Array_GetCount();
            copy->Keyframes.Resize(count, 0);
            // Skipped when empty, because memcpy must not be given null pointers even for 0 bytes.
            if (count > 0)
                std::memcpy(copy->Keyframes.Array_GetItems(), from->Keyframes.Array_GetItems(),
                            size_t(count) * sizeof(Keyframe));
            node->AddSequence(copy);
        }
        // Looked up by key in the clone's own list; the source's pointer would dangle once the
        // source is destroyed.
        node->CurrentSequence = CurrentSequence
                                    ? node->FindSequence(CurrentSequence->StateStart, CurrentSequence->StateEnd)
                                    : nullptr;
        node->StartTime = StartTime;
        // Entry 1 needs no copy, since Update writes it before each blend.
        node->TransitionBlend.m_Samples[0] = TransitionBlend.m_Samples[0];
        node->TransitionLength = TransitionLength;
        node->ActiveTransitionLength = ActiveTransitionLength;
        node->m_Flags = m_Flags;
    });
}

void USI_Node_Animation::ReleaseResources()
{
    USI_Node_Group::ReleaseResources();
    if (CurrentSequence)
    {
        // Without its sequence the node would stay in the middle of a movement, so it is put on
        // the last keyframe first.
        ApplyLastKeyframe(*CurrentSequence);
        CurrentSequence = nullptr;
    }
    for (Sequence* sequence : SequenceList)
        if (sequence->TrackBuilt) sequence->ReleaseTrack();
}

int32_t USI_Node_Animation::Accept(USI_Visitor& visitor)
{
    // A 0 from the visitor stops here, before the group's part is visited.
    return visitor.VisitAnimation(this) && USI_Node_Group::Accept(visitor) ? 1 : 0;
}

void USI_Node_Animation::RTI_Serialize(RTI_Archive& archive)
{
    const bool reading = archive.Archive_IsReading() != 0;
    // This step comes before the group's record, which holds the pose. Writing a node that has no
    // "Normal" loop therefore resets the pose of the live node as well.
    if (reading)
        RemoveAllSequences();
    else if (!FindSequence(u"Normal", u"Normal"))
        ApplyValue(KeyValue()); // the compiled file holds the neutral pose
    USI_Node_Group::RTI_Serialize(archive);
    SerializeSequences(archive);
    if (!reading) return;
    // A partly read list is dropped as a whole, so no half-filled sequence can be played.
    if (archive.Archive_IsCorrupt()) RemoveAllSequences();
    if (GetDebugLevel() >= 2)
    {
        MOS_StringT<24, 1> text("node '");
        text += m_Name;
        text += "' read";
        Debug_WriteLog(text);
    }
}

void USI_Node_Animation::SerializeSequences(RTI_Archive& archive)
{
    const bool reading = archive.Archive_IsReading() != 0;
    int32_t count = int32_t(SequenceList.size());
    // One call serves both directions: it writes the list's size or replaces it with the stored
    // count.
    if (!archive.Archive_SerializeInt(&count)) return;
    if (reading)
    {
        if (count < 0)
        {
            CON_Check(true, "CON_Array1::Resize()", "Negative size not allowed");
            archive.Archive_SetCorrupt("an animation node has a negative sequence count");
            return;
        }
        // Tested before anything is allocated, and in 64 bits because the product can exceed 32:
        // the largest count times 20 is about 43 billion. A count of 10 needs at least 200 bytes
        // left.
        if (int64_t(count) * kMinSequenceBytes > archive.Archive_GetBytesLeft())
        {
            archive.Archive_SetCorrupt("an animation node has more sequences than the rest of the file holds");
            return;
        }
        SequenceList.reserve(size_t(count));
        // The sequences join the list while still empty, so RemoveAllSequences frees them if
        // reading stops halfway.
        for (int32_t i = 0; i < count; ++i) SequenceList.push_back(new Sequence());
    }
    archive.Archive_SerializeFloat(&TransitionLength);
    for (Sequence* sequence : SequenceList)
    {
        archive.Archive_SerializeString(sequence->StateStart);
        archive.Archive_SerializeString(sequence->StateEnd);
        archive.Archive_SerializeInt(&sequence->InterpolationType);
        archive.Archive_SerializeRecords(sequence->Keyframes);
        archive.Archive_SerializeInt(&sequence->UseGlobalTime);
        if (archive.Archive_IsCorrupt()) return;
    }
}
