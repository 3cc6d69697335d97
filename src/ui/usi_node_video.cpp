/*
 * Plays the frame ranges of a shared video as independent sequences over one picture.
 * CreateResources takes the video from the renderer's cache and sizes the sequences to its ranges;
 * showing the window then schedules those that start automatically. Time moves on only in Render,
 * which turns elapsed seconds into whole ticks, advances a counter per active sequence, decodes
 * the frames that became due and uploads the rectangles they touched. A sequence's counter drives
 * everything: below zero it is waiting, from zero on it is the frame within its range.
 */
#include "ui/usi_node_video.h"

#include "base/con_array.h"
#include "base/mat_rng_uniform.h"
#include "base/mos_terminate.h"
#include "files/mos_file.h"
#include "files/rti_archive.h"
#include "picture/pig_video.h"
#include "ui/usi_device.h"
#include "render/scene/ren_frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

RTTI_DEFINE_CLASS(USI_Node_Video, "USI_Node_Video", USI_Node_Primitive)
RTI_DEFINE_CLASS(USI_Node_Video, "USI_Node_Video", "USI_Node_Primitive")

namespace
{
// The smallest archive record of a sequence: two empty strings and five 32-bit values.
constexpr int64_t kSequenceRecordBytes = 28;
// A jump of more ticks than this is applied in steps over the following draws.
constexpr float kMaxTicksPerDraw = float(1 << 20);

// Null without a current renderer, because the cache belongs to it; CreateResources then ends up
// without a video.
CON_Cache* VideoCache()
{
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    return renderer ? &renderer->m_VideoCache : nullptr;
}
} // namespace

// ---- sequences ----

USI_Node_Video::Sequence::~Sequence() = default;

// The properties hold pointers to this object's fields, so a sequence must not move while its list
// exists. That is why the node stores sequences through unique_ptr: growing the vector leaves
// their addresses alone.
void USI_Node_Video::Sequence::DefineProperties()
{
    if (!PropertyList) PropertyList = std::make_unique<USI_PropertyList>();
    USI_PropertyList& list = *PropertyList;
    list.RemoveAllProperties();
    list.AddProperty(u"Name", new USI_Property::PropertyString(&Name));
    list.AddProperty(u"StartAutomatically", new USI_Property::PropertyBool(&StartAutomatically));
    list.AddProperty(u"Looped", new USI_Property::PropertyBool(&Looped));
    list.AddProperty(u"WaitTimeStart", new USI_Property::PropertyF32(&WaitTimeStart));
    list.AddProperty(u"WaitTimeStartInterval", new USI_Property::PropertyF32(&WaitTimeStartInterval));
    list.AddProperty(u"WaitTimeRepeat", new USI_Property::PropertyF32(&WaitTimeRepeat));
    list.AddProperty(u"ConflictingSequences", new USI_Property::PropertyString(&ConflictingSequences));
}

void USI_Node_Video::PropertySublistSequence::ResizeUniformList(int32_t count)
{
    m_Node->SetSequenceCount(count);
}

// ---- node ----

USI_Node_Video::USI_Node_Video()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Node_Video::~USI_Node_Video()
{
    ReleaseVideo();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Can be called repeatedly, as a handle of 0 is not unlocked again. The video pointer is dropped
// with the lock that kept it, and clearing LoadedFileName makes the next CreateResources load the
// file anew.
void USI_Node_Video::ReleaseVideo()
{
    if (USI_Renderer* renderer = USI_Device::GetCurrentRenderer())
    {
        renderer->ReleaseBitmapRef(m_Bitmap);
        if (CacheHandle) renderer->m_VideoCache.Unlock(CacheHandle);
    }
    else
        m_Bitmap = USI_Renderer::BitmapRef();
    CacheHandle = 0;
    m_Video = nullptr;
    LoadedFileName.FileName_Clear();
}

void USI_Node_Video::ReleaseResources()
{
    ReleaseVideo();
}

void USI_Node_Video::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Primitive::DefineProperties(list);
    auto* file = new USI_Property::PropertyFile(&FileName);
    file->m_Filter = "Tarvo Video Files (*.vid)";
    list.AddProperty(u"FileName", file);
    list.AddProperty(u"FramesPerSecond", new USI_Property::PropertyF32(&FramesPerSecond));
    list.AddProperty(u"Sequences", new PropertySublistSequence(this));
    SetSequenceCount(m_SequenceCount);
}

// The storage only grows; shrinking just lowers the count. Going from 5 to 2 and back to 5
// therefore brings back the settings of the last three. With a property list present, the nested
// entries are rebuilt as Sequence0, Sequence1 and so on.
void USI_Node_Video::SetSequenceCount(int32_t n)
{
    if (n < 0)
    {
        CON_Check(true, "CON_Array1::Resize()", "Negative size not allowed");
        return;
    }
    while (int32_t(m_Sequences.size()) < n) m_Sequences.push_back(std::make_unique<Sequence>());
    m_SequenceCount = n;
    if (!m_PropertyList) return;
    auto* sequences =
        dynamic_cast<USI_Property::PropertySublist*>(m_PropertyList->FindProperty(u"Sequences"));
    if (!sequences) return;
    USI_PropertyList& nested = sequences->GetValue();
    nested.RemoveAllProperties();
    for (int32_t i = 0; i < n; ++i)
    {
        Sequence& sequence = *m_Sequences[size_t(i)];
        // A sequence's own list is built once and then reused, since it stays bound to the same
        // fields.
        if (!sequence.PropertyList) sequence.DefineProperties();
        MOS_StringT<24, 1> name("Sequence");
        name += std::to_string(i).c_str();
        nested.AddProperty(name, new USI_Property::PropertySublist(sequence.PropertyList.get(), 0));
    }
}

// Splits at commas and yields one index per item. An item that does not parse counts as index 0,
// and "1,2," gives 1 and 2. Indices are not checked against the sequence count here;
// ScheduleSequence skips those out of range.
std::vector<int32_t> USI_Node_Video::ParseConflicts(const MOS_StringT<24, 1>& text)
{
    std::vector<int32_t> indices;
    indices.reserve(50);
    const int32_t length = text.StringMemory_GetLength();
    const char16_t* units = text.StringMemory_GetText();
    int32_t start = 0;
    while (start < length)
    {
        int32_t end = start;
        while (end < length && units[end] != u',') ++end;
        uint64_t value = 0;
        int32_t negative = 0;
        int32_t index = 0;
        if (text.StringT_ParseInteger(start, end, value, negative))
        {
            // Limiting the magnitude to INT32_MAX first means that neither the negation nor the
            // narrowing to 32 bits can overflow.
            const int64_t magnitude = int64_t(std::min<uint64_t>(value, uint64_t(INT32_MAX)));
            index = int32_t(negative ? -magnitude : magnitude);
        }
        indices.push_back(index);
        start = end + 1; // a trailing comma ends the text and adds nothing
    }
    return indices;
}

void USI_Node_Video::CreateResources(int32_t)
{
    if (Debug_NoVideo) FileName.FileName_Set(u"gui\\video\\dbg_novid.vid");
    if (!FileName.FileName_IsEqual(LoadedFileName))
    {
        // The pointer goes first because the cache entry behind it is unlocked further down, and
        // the new load may fail.
        m_Video = nullptr;
        USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
        if (renderer) renderer->ReleaseBitmapRef(m_Bitmap);
        const int32_t old = CacheHandle;
        if (!old && GetDebugLevel() >= 2)
        {
            MOS_StringT<24, 1> line("creating video: ");
            line += FileName.FileName_GetFullName();
            Debug_WriteLog(line);
        }
        CON_Cache* cache = VideoCache();
        CacheHandle = cache ? cache->Allocate(FileName) : 0;
        if (CacheHandle) m_Video = cache->GetData(CacheHandle);
        if (cache && old) cache->Unlock(old);
        if (m_Video)
        {
            LoadedFileName = FileName;
            // The video decides how many sequences there are, whatever count was set or read
            // before. Settings already stored for an index stay with it.
            SetSequenceCount(int32_t(m_Video->m_Ranges.size()));
            // A range outside the video's frames leaves its sequence idle.
            const int32_t frames = m_Video->GetFrameCount() + 1;
            for (int32_t j = 0; j < m_SequenceCount; ++j)
            {
                Sequence& sequence = *m_Sequences[size_t(j)];
                sequence.FirstFrame = m_Video->m_Ranges[size_t(j)].m_First;
                sequence.EndFrame = m_Video->m_Ranges[size_t(j)].m_End;
                // EndFrame is exclusive. With a GetFrameCount() of 10, frames is 11, so a range
                // from 5 to 11 is playable while 5 to 12 or an empty range is not.
                sequence.Playable = sequence.FirstFrame >= 0 && sequence.FirstFrame < sequence.EndFrame &&
                                    sequence.EndFrame <= frames;
                if (!sequence.Playable)
                {
                    sequence.Active = 0;
                    sequence.FrameCounter = -1;
                }
            }
            if (renderer)
                m_Bitmap = renderer->LoadBitmapRef({m_Video->m_Width, m_Video->m_Height}, MOS_FileName());
            // Only the picture in the video's own format is used, so the pixels of the other are
            // freed in case the previous video needed them.
            if (m_Video->m_Is16Bit)
                m_Picture32.Bitmap_ReleasePixels();
            else
                m_Picture16.Bitmap_ReleasePixels();
            DecodeFrame(0);
            UploadPicture(nullptr);
        }
        else
        {
            // With the loaded name cleared, a later call tries the file again instead of taking it
            // for loaded.
            LoadedFileName.FileName_Clear();
            SetSequenceCount(0);
        }
    }
    // Done on every call, not just after a load, because the conflict text can change while the
    // file stays the same.
    for (int32_t j = 0; j < m_SequenceCount; ++j)
    {
        Sequence& sequence = *m_Sequences[size_t(j)];
        sequence.ConflictIndices = ParseConflicts(sequence.ConflictingSequences);
    }
}

bool USI_Node_Video::DecodeFrame(int32_t frame)
{
    if (!m_Video) return false;
    return m_Video->m_Is16Bit ? m_Video->DecompressFrame(frame, m_Picture16)
                              : m_Video->DecompressFrame_2(frame, m_Picture32);
}

// The whole picture is copied into the locked bitmap in either case; the rectangles are only
// passed on at unlocking. Does nothing without a renderer, a video or a successful lock.
void USI_Node_Video::UploadPicture(const std::vector<PIG_Rectangle>* rectangles)
{
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer || !m_Video) return;
    USI_Renderer::Picture* picture = renderer->LockBitmap(
        m_Bitmap, m_Video->m_Is16Bit ? USI_Renderer::PIXEL_4444 : USI_Renderer::PIXEL_8888);
    if (!picture) return;
    if (m_Video->m_Is16Bit)
        picture->pixels16.Bitmap_Assign(m_Picture16);
    else
        picture->pixels32.Bitmap_Assign(m_Picture32);
    renderer->UnlockBitmap(m_Bitmap, rectangles);
}

int32_t USI_Node_Video::Validate(int32_t flag)
{
    if (!USI_Node_Primitive::Validate(flag)) return 0;
    if (MOS_FileName_Exists(FileName, 0)) return 1;
    return ConsistencyResult(USI_QuotedMessage("Video ", FileName.FileName_GetFullName(), " not found."));
}

void USI_Node_Video::OnWindowShown()
{
    if (m_Video)
    {
        DecodeFrame(0);
        UploadPicture(nullptr);
    }
    // All sequences are stopped before any is scheduled. ScheduleSequence ignores an active
    // sequence and queues behind active conflicting ones, so leftovers from an earlier showing
    // would distort the new start.
    for (int32_t j = 0; j < m_SequenceCount; ++j) m_Sequences[size_t(j)]->Active = 0;
    for (int32_t j = 0; j < m_SequenceCount; ++j)
        if (m_Sequences[size_t(j)]->StartAutomatically) ScheduleSequence(j, 0.0f);
    // Ticks count from this moment, so the time the window was hidden is not caught up.
    LastTickTime = USI_Device::GetCurrentTime();
}

void USI_Node_Video::OnWindowHidden()
{
    for (int32_t j = 0; j < m_SequenceCount; ++j) m_Sequences[size_t(j)]->Active = 0;
}

void USI_Node_Video::ScheduleSequence(int32_t j, float extraSeconds)
{
    if (j < 0 || j >= m_SequenceCount) return;
    Sequence& sequence = *m_Sequences[size_t(j)];
    if (sequence.Active || !sequence.Playable) return;
    sequence.Active = 1;
    const float u = float(double(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next()) * 0x1p-32);
    const float spread = std::fabs(sequence.WaitTimeStartInterval);
    const float lo = sequence.WaitTimeStart - spread, hi = sequence.WaitTimeStart + spread;
    float wait = (lo + u * (hi - lo) + extraSeconds) * FramesPerSecond;
    // A rate of 0 or NaN, or a huge wait, stays within the counter's range.
    if (!(wait == wait)) wait = 0.0f;
    // The bound of 2^30 keeps the conversion to int32_t and the following + 1 in range. A negative
    // wait is possible when the interval exceeds the start time, and it starts the sequence part
    // way in: -3 gives a counter of 2.
    wait = std::clamp(wait, -float(1 << 30), float(1 << 30));
    sequence.FrameCounter = -(int32_t(std::floor(wait)) + 1);
    // Waits until each active conflicting sequence has run out. If the other stands at -10 with a
    // length of 30, this counter becomes at most -40: the other ends after 39 ticks, and this one
    // reaches frame 0 on the next. Only the sequence being scheduled gives way. The subtraction is
    // done in 64 bits so that it cannot wrap.
    for (int32_t c : sequence.ConflictIndices)
    {
        if (c < 0 || c >= m_SequenceCount) continue;
        const Sequence& other = *m_Sequences[size_t(c)];
        if (other.Active)
            sequence.FrameCounter = int32_t(std::clamp<int64_t>(
                std::min<int64_t>(sequence.FrameCounter, int64_t(other.FrameCounter) - other.GetLength()),
                INT32_MIN, INT32_MAX));
    }
}

void USI_Node_Video::AdvanceSequences()
{
    int32_t ticks = 0;
    if (FramesPerSecond > 0.0f && std::isfinite(FramesPerSecond))
    {
        const float passed = std::floor((USI_Device::GetCurrentTime() - LastTickTime) * FramesPerSecond);
        if (passed > 0.0f)
        {
            ticks = int32_t(std::min(passed, kMaxTicksPerDraw));
            // Moves on by the ticks applied, not to the current time, so the remainder is kept. At
            // 20 frames per second, 0.12 s gives 2 ticks and leaves 0.02 s for the next draw; a
            // jump beyond the limit is worked off the same way.
            LastTickTime += float(ticks) / FramesPerSecond;
            REN_FramePacer::GetInstance().Pacer_MarkChanged();
        }
    }
    std::vector<PIG_Rectangle> rectangles;
    rectangles.reserve(32);
    for (int32_t j = 0; j < m_SequenceCount; ++j)
    {
        Sequence& sequence = *m_Sequences[size_t(j)];
        const int32_t length = sequence.GetLength();
        if (sequence.Active)
            for (int32_t t = 0; t < ticks; ++t)
            {
                ++sequence.FrameCounter;
                // The sequence ends on reaching its last index; that frame is still decoded below,
                // as the rest of the run. Active must be cleared before rescheduling, or
                // ScheduleSequence would refuse. Ticks left over then count towards the new wait.
                if (sequence.FrameCounter >= length - 1)
                {
                    sequence.Active = 0;
                    sequence.FrameCounter = -1;
                    if (!sequence.Looped) break;
                    ScheduleSequence(j, sequence.WaitTimeRepeat);
                }
            }
        if (!sequence.Playable || !m_Video) continue;
        // The frame that should be on show now, or -1 for none. It is compared with ShownFrame,
        // the last frame decoded in the current run.
        const int32_t n =
            sequence.FrameCounter < 0 || sequence.FrameCounter >= length ? -1 : sequence.FrameCounter;
        int32_t k = sequence.ShownFrame;
        if (n == k) continue;
        auto decode = [&](int32_t f)
        {
            if (DecodeFrame(sequence.FirstFrame + f))
                rectangles.push_back(m_Video->GetUpdateRectangle(sequence.FirstFrame + f));
        };
        // The counter has gone back, so the old run is finished first. With length 5 and frame 3
        // shown, a sequence that ends has n at -1: frame 4 is decoded and ShownFrame becomes -1.
        // If it has already restarted, the loop below decodes from frame 0 up to n.
        if (n < k)
        {
            for (int32_t f = k + 1; f < length; ++f) decode(f);
            k = -1;
            sequence.ShownFrame = -1;
        }
        // Frames in between are decoded too when several ticks passed, because decoding goes
        // through the range step by step in one shared picture.
        for (int32_t f = k + 1; f <= n; ++f) decode(f);
        sequence.ShownFrame = n;
    }
    // A draw in which no frame was decoded uploads nothing.
    if (!rectangles.empty()) UploadPicture(&rectangles);
}

// The sequences advance even when there is no renderer to draw with. Update is empty, so without
// draws they stand still, and the next draw catches up the time passed.
void USI_Node_Video::Render()
{
    AdvanceSequences();
    m_RenderRecord.flags |= RenderRecord::FLAG_CONTENT_CHANGED;
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    PushLocalState(*renderer);
    renderer->DrawPrimitive(this, m_Bitmap, 1);
    renderer->PopState();
}

int32_t USI_Node_Video::ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box)
{
    if (IsInvisible()) return 0;
    MAT_CoordinateSystem local;
    GetLocalTransform(local);
    const MAT_CoordinateSystem m = transform.CoordinateSystem_Multiply(local);
    const float w = float(m_Bitmap.size.x), h = float(m_Bitmap.size.y);
    // All four corners are transformed, since a rotation can make any of them the outermost. The
    // bitmap is centred on the node's origin.
    for (MAT_Vector3 p : {MAT_Vector3{-w / 2, -h / 2, 0}, MAT_Vector3{-w / 2, h / 2, 0},
                          MAT_Vector3{w / 2, h / 2, 0}, MAT_Vector3{w / 2, -h / 2, 0}})
        box.Box_ExtendByPoint(m.CoordinateSystem_Transform(p));
    return 1;
}

// Compares the point with a rectangle centred on 0, so it has to be in the node's own coordinates.
// A width of 100 accepts x from -50 to 50, plus a tiny tolerance at the edges. Nonzero flags pick
// the node even when PerformHitTest is off.
USI_Node* USI_Node_Video::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    if (!flags && !PerformHitTest) return nullptr;
    if (!m_Video) return nullptr;
    const float w = float(m_Video->m_Width), h = float(m_Video->m_Height), eps = 0x1p-20f;
    const float x = point.x, y = point.y;
    return -w - 2 * x <= eps && 2 * x - w <= eps && -h - 2 * y <= eps && 2 * y - h <= eps ? this : nullptr;
}

int32_t USI_Node_Video::GetExtent(MAT_Vector2& offset, MAT_Vector2& size)
{
    if (!m_Video) return 0;
    const float w = float(m_Video->m_Width), h = float(m_Video->m_Height);
    offset = MAT_Vector2{-w / 2, -h / 2};
    size = MAT_Vector2{w, h};
    return 1;
}

USI_Node* USI_Node_Video::Clone()
{
    return USI_CloneNode<USI_Node_Primitive>(this, [this](USI_Node_Video* video)
    {
        video->FileName = FileName;
        video->FramesPerSecond = FramesPerSecond;
        // The sequences are handed over through their property, not field by field, and are left
        // out if either node lacks it.
        USI_Property* from = FindProperty(u"Sequences");
        USI_Property* to = video->FindProperty(u"Sequences");
        if (from && to) to->AssignData(*from);
    });
}

// Reading and writing share this one path, so the order of the calls is the file format. Frame
// ranges are not stored; they come from the video in CreateResources.
void USI_Node_Video::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node_Primitive::RTI_Serialize(archive);
    archive.Archive_SerializeFileName(FileName);
    archive.Archive_SerializeFloat(&FramesPerSecond);
    int32_t count = m_SequenceCount;
    if (!archive.Archive_SerializeInt(&count)) return;
    if (archive.Archive_IsReading())
    {
        if (count < 0)
        {
            CON_Check(true, "CON_Array1::Resize()", "Negative size not allowed");
            archive.Archive_SetCorrupt("a video node has a negative sequence count");
            return;
        }
        // Checked before anything is allocated, so a damaged count cannot demand huge storage:
        // 1000 sequences need at least 28000 remaining bytes. The product is formed in 64 bits so
        // that it cannot overflow.
        if (int64_t(count) * kSequenceRecordBytes > archive.Archive_GetBytesLeft())
        {
            archive.Archive_SetCorrupt("a video node has more sequences than the rest of the file holds");
            return;
        }
        while (int32_t(m_Sequences.size()) < count) m_Sequences.push_back(std::make_unique<Sequence>());
        // Sets the count directly, so unlike SetSequenceCount it leaves the nested property list
        // as it is.
        m_SequenceCount = count;
    }
    for (int32_t j = 0; j < count && !archive.Archive_IsCorrupt(); ++j)
    {
        Sequence& sequence = *m_Sequences[size_t(j)];
        archive.Archive_SerializeString(sequence.Name);
        archive.Archive_SerializeInt(&sequence.StartAutomatically);
        archive.Archive_SerializeInt(&sequence.Looped);
        archive.Archive_SerializeFloat(&sequence.WaitTimeStart);
        archive.Archive_SerializeFloat(&sequence.WaitTimeStartInterval);
        archive.Archive_SerializeFloat(&sequence.WaitTimeRepeat);
        archive.Archive_SerializeString(sequence.ConflictingSequences);
    }
}
