// A primitive that plays a ".vid" frame video in a window: the key frame is decoded into one
// bitmap, and each sequence of the file's table runs after a random wait, decoding its frames one
// by one at a fixed rate, repeating when looped and held back by sequences it conflicts with.
// Videos of one file are shared through the UI renderer's video cache. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "picture/pig_bitmap.h"
#include "ui/usi_node_primitive.h"
#include "ui/usi_renderer.h"

#include <memory>
#include <vector>

class PIG_Video;

class USI_Node_Video : public USI_Node_Primitive
{
    RTTI_DECLARE_CLASS(USI_Node_Video)
    RTI_DECLARE_CLASS(USI_Node_Video)

public:
    struct Sequence
    {
        Sequence() = default;
        virtual ~Sequence();
        int32_t GetLength() const { return EndFrame - FirstFrame; }
        // Empties the sequence's own list and binds the seven settings to it.
        void DefineProperties();

        MOS_StringT<24, 1> Name;
        int32_t StartAutomatically = 0;
        int32_t Looped = 0;
        float WaitTimeStart = 0.0f;
        float WaitTimeStartInterval = 0.0f;
        float WaitTimeRepeat = 0.0f;
        MOS_StringT<24, 1> ConflictingSequences;
        std::vector<int32_t> ConflictIndices;
        int32_t Active = 0;
        int32_t FrameCounter = -1; // negative while waiting; -1 when idle
        int32_t ShownFrame = -1;
        int32_t FirstFrame = 0;
        int32_t EndFrame = 0;
        // 0 while the range is not one of the held video's frames: never scheduled.
        int32_t Playable = 0;
        std::unique_ptr<USI_PropertyList> PropertyList;
    };

    // "Sequences": a uniform list whose resize sizes the node's sequences.
    class PropertySublistSequence : public USI_Property::PropertySublist
    {
    public:
        explicit PropertySublistSequence(USI_Node_Video* node) : PropertySublist(nullptr, 1), m_Node(node) {}
        void ResizeUniformList(int32_t count) override;

        USI_Node_Video* m_Node; // not owned
    };

    USI_Node_Video();
    ~USI_Node_Video() override;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Video>;

    void Update() override {}
    // Advances the sequences by the ticks passed and draws the bitmap.
    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override;
    // Restarts from the key frame and schedules the sequences that start automatically.
    void OnWindowShown() override;
    // Every sequence stops where it stands.
    void OnWindowHidden() override;
    void DefineProperties(USI_PropertyList& list) override;
    // Loads the video when the file changed and parses the conflict lists.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    // The settings and every sequence's seven settings; the clone loads its own video.
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Video"; }
    void ReleaseResources() override;
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    // The held video's rectangle; 0 without a video.
    int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size) override;
    void RTI_Serialize(RTI_Archive& archive) override;

    // Resizes the sequence list; records beyond the count keep their values in the storage.
    void SetSequenceCount(int32_t n);
    int32_t GetSequenceCount() const { return m_SequenceCount; }
    Sequence& GetSequence(int32_t index) { return *m_Sequences[size_t(index)]; }
    // Starts sequence j after its random wait plus extra seconds, behind the sequences it conflicts with.
    void ScheduleSequence(int32_t j, float extraSeconds);
    // Applies the whole ticks passed since the last one and decodes the frames that became due.
    void AdvanceSequences();
    // The comma-separated indices of a conflict list.
    static std::vector<int32_t> ParseConflicts(const MOS_StringT<24, 1>& text);

    PIG_Video* GetVideo() const { return m_Video; }
    // The picture the frames are decoded into, in the video's pixel format.
    PIG_Bitmap16& GetPicture16() { return m_Picture16; }
    PIG_Bitmap32& GetPicture32() { return m_Picture32; }
    const USI_Renderer::BitmapRef& GetBitmap() const { return m_Bitmap; }

    MOS_FileName FileName;
    float FramesPerSecond = 20.0f;
    int32_t CacheHandle = 0;
    MOS_FileName LoadedFileName;
    float LastTickTime = 0.0f;

private:
    // Decodes video frame f into the picture; false when the decoder refuses it.
    bool DecodeFrame(int32_t frame);
    // Hands the picture to the GPU bitmap: the rectangles, or all of it without a list.
    void UploadPicture(const std::vector<PIG_Rectangle>* rectangles);
    void ReleaseVideo();

    PIG_Video* m_Video = nullptr; // owned by the video cache
    USI_Renderer::BitmapRef m_Bitmap;
    PIG_Bitmap16 m_Picture16;
    PIG_Bitmap32 m_Picture32;
    std::vector<std::unique_ptr<Sequence>> m_Sequences; // the storage; the first m_SequenceCount are in use
    int32_t m_SequenceCount = 0;
};
