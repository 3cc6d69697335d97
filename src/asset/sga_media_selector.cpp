/*
 * Holds media records in an active list and, once they are old enough, writes their pictures out
 * and deletes them. A record leaves only through MediaSelector_ExpireMedia, which has to be called
 * regularly, or with the selector itself. The numbered temporary names are a separate service:
 * their list and counter are static, so all selectors in the process share them.
 */
#include "asset/sga_media_selector.h"

#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "platform/os_time.h"

#include <string>

RTTI_DEFINE_CLASS(SGA_MediaSelector, "SGA_MediaSelector", DAB_Node)

namespace
{
float MediaSelectorNow()
{
    // Without a clock the time is 0, so a record stamped 0 or later does not expire.
    OS_Time* clock = OS_ApplicationTime.load();
    return clock ? clock->Time_GetSecondsF() : 0.0f;
}

uint32_t& MediaSelectorCounter()
{
    static uint32_t counter = 0;
    return counter;
}
} // namespace

SGA_MediaSelector::SGA_MediaSelector() : m_Active(this), m_Expired(this)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_MediaSelector::~SGA_MediaSelector()
{
    // Records still held here are deleted without saving their pictures.
    DeleteAll(m_Active);
    DeleteAll(m_Expired);
    MediaSelector_DeleteTemporaryFiles();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGA_MediaSelector::DeleteAll(CON_ListDLL<SGA_Media>& list)
{
    while (CON_ListDLL<SGA_Media>::Node* node = list.ListDLL_GetFirst())
    {
        SGA_Media* media = node->Node_GetItem();
        // The node is a member of the record, so it must leave the list before the record is
        // deleted.
        list.ListBase_Unlink(node);
        delete media;
    }
}

void SGA_MediaSelector::MediaSelector_AddMedia(SGA_Media* media)
{
    if (media) m_Active.ListDLL_AppendNode(&media->m_Link);
}

void SGA_MediaSelector::MediaSelector_ExpireMedia()
{
    const float now = MediaSelectorNow();
    CON_ListDLL<SGA_Media>::Node* node = m_Active.ListDLL_GetFirst();
    while (node)
    {
        // Read before the node is appended to m_Expired, which changes its links.
        CON_ListDLL<SGA_Media>::Node* next = node->Node_GetNext();
        SGA_Media* media = node->Node_GetItem();
        // A record stamped 10.0 stays at 39.9 and goes at 40.0.
        if (now - media->m_TimeStamp >= LIFETIME)
        {
            const MOS_FileName& file = media->m_FileName;
            const bool named = !file.FileName_GetDirectory().StringMemory_IsEmpty() ||
                               !file.FileName_GetName().StringMemory_IsEmpty() ||
                               !file.FileName_GetExtension().StringMemory_IsEmpty();
            if (named && media->m_Picture)
                PIG_SaveBitmapToFile(file, *media->m_Picture, 1, MOS_StringTemp(), JPEG_QUALITY);
            m_Expired.ListDLL_AppendNode(node);
        }
        node = next;
    }
    DeleteAll(m_Expired);
}

std::vector<MOS_FileName>& SGA_MediaSelector::MediaSelector_GetTemporaryFileNames()
{
    static std::vector<MOS_FileName> names;
    return names;
}

MOS_FileName SGA_MediaSelector::MediaSelector_CreateTemporaryFileName(const MOS_StringTemp& suffix)
{
    // The counter is not reset when the files are deleted. With the suffix ".jpg" the first two
    // names end in ms(0).jpg and ms(1).jpg.
    const uint32_t number = MediaSelectorCounter()++;
    MOS_StringT<24, 1> text;
    if (SGA_AssetController* controller = SGA_GetAssetServices().assetController)
        if (SGA_AssetLoader* loader = controller->AssetController_GetAssetLoader())
            text = loader->AssetLoader_GetLocalFolder(SGA_Asset::KIND_FILE);
    text += u"ms(";
    text += MOS_StringT<24, 1>(std::to_string(number).c_str());
    text += u")";
    text += MOS_StringT<24, 1>(suffix);
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(text));
    MediaSelector_GetTemporaryFileNames().push_back(name);
    return name;
}

int32_t SGA_MediaSelector::MediaSelector_DeleteTemporaryFiles()
{
    std::vector<MOS_FileName>& names = MediaSelector_GetTemporaryFileNames();
    const int32_t count = int32_t(names.size());
    for (const MOS_FileName& name : names)
        if (MOS_FileName_Exists(name, 0)) MOS_File::File_Delete(name, false);
    // The swap also releases the list's memory, which clear() would keep.
    std::vector<MOS_FileName>().swap(names);
    return count;
}
