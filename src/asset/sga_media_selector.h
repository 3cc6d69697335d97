// The media selector: keeps media records for 30 seconds after their time stamp, saving a record's
// picture to its file when it expires, and hands out the names of temporary picture files in the
// file kind's local folder, deleting those left when the selector goes. Main thread.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EVS_Tag
{
struct MediaSelected;
} // namespace EVS_Tag

// One media record: its time stamp (application seconds), an optional picture and the file the
// picture is saved to when the record expires.
class SGA_Media
{
public:
    enum MEDIA_RESULT : int32_t
    {
        MEDIA_SELECTED = 0,
        MEDIA_CANCELED = 1,
        MEDIA_FAILED = 2,
    };

    SGA_Media() : m_Link(this) {}
    SGA_Media(const SGA_Media&) = delete;
    SGA_Media& operator=(const SGA_Media&) = delete;
    virtual ~SGA_Media() = default;

    float m_TimeStamp = 0.0f;
    std::unique_ptr<PIG_Bitmap32> m_Picture;
    MOS_FileName m_FileName;
    CON_ListDLL<SGA_Media>::Node m_Link;
};

class SGA_MediaSelector : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_MediaSelector)

public:
    static constexpr float LIFETIME = 30.0f;
    static constexpr int32_t JPEG_QUALITY = 80;

    SGA_MediaSelector();
    ~SGA_MediaSelector() override;

    // Takes the record into the active list (the selector owns it from now on).
    void MediaSelector_AddMedia(SGA_Media* media);
    // Saves and deletes the records whose 30 seconds are over.
    void MediaSelector_ExpireMedia();
    int32_t MediaSelector_GetActiveCount() const { return m_Active.ListDLL_GetCount(); }

    // Process-wide: the next temporary name "ms(<n>)<suffix>" in the file kind's local folder. The
    // file is not created.
    static MOS_FileName MediaSelector_CreateTemporaryFileName(const MOS_StringTemp& suffix);
    // Process-wide: deletes the named files that exist, empties the list; the count of names.
    static int32_t MediaSelector_DeleteTemporaryFiles();
    static std::vector<MOS_FileName>& MediaSelector_GetTemporaryFileNames();

    EVS_Event2<SGA_Media*, SGA_Media::MEDIA_RESULT, SGA_MediaSelector, EVS_Tag::MediaSelected> MediaSelected;
    EVS_HandlerTemplate<SGA_MediaSelector> m_Handler;

private:
    static void DeleteAll(CON_ListDLL<SGA_Media>& list);

    CON_ListDLL<SGA_Media> m_Active;
    CON_ListDLL<SGA_Media> m_Expired;
};
