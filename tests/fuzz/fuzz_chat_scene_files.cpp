// What the chat overlay does with names and numbers other users send: a received file saved under
// the name and sub-folder its sender gave, the chat log named after the room, and the number of a
// clicked link. The input is three UTF-8 texts split at NUL bytes (file name, sub-folder, room name
// and link key alike); the first byte picks the link's kind. A saved file must land inside the data
// folder (saved twice, the second under a numbered name), and the log's name must name a file of
// that folder; anything else stops the target.
#include "base/mos_unicode.h"
#include "chat/sgc_chat_message.h"
#include "fuzz_common.h"
#include "runtime/evs_event.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "windows/sgs_chat_scene.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

std::set<std::string> Files(const std::filesystem::path& folder)
{
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) out.insert(it->path().lexically_normal().string());
    return out;
}

bool Inside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    OS_Windows& os = FuzzHomePlatform();
    static SGS_ChatScene* scene = new SGS_ChatScene();
    // The interface controller takes the overlay's events (saved, shown room and user pages).
    static SGI_InterfaceController* ui = []
    {
        auto* made = new SGI_InterfaceController();
        TST_GetUiHost().interfaceController = [made] { return made; };
        return made;
    }();
    (void)ui;
    static const std::string source = []
    {
        const uint8_t bytes[] = {'r', 'e', 'c', 'e', 'i', 'v', 'e', 'd'};
        return FuzzScratch::Get().Write("received.bin", bytes, sizeof bytes);
    }();
    static const std::string folder = [&os]
    {
        std::filesystem::path path =
            std::filesystem::path(port::kernel::NativePath(OS_FullName(os.OS_GetDataStorageLocation(0))))
                .lexically_normal();
        return (path.has_filename() ? path : path.parent_path()).string();
    }();
    static const std::set<std::string> before = Files(FuzzScratch::Get().Folder());
    if (size == 0) return 0;

    std::vector<Text> texts(3);
    size_t part = 0, begin = 1;
    for (size_t i = 1; i <= size && part < texts.size(); ++i)
        if (i == size || data[i] == 0)
        {
            MOS_StringT_SetFromUTF8(texts[part++], reinterpret_cast<const char*>(data + begin),
                                    int32_t(i - begin));
            begin = i + 1;
        }

    std::filesystem::create_directories(folder);
    // Twice: the second copy takes a numbered name.
    for (int i = 0; i < 2; ++i)
        scene->ChatScene_SaveFile(Text(FuzzWiden(source).c_str()), texts[0], texts[1]);
    for (const std::string& file : Files(FuzzScratch::Get().Folder()))
        if (!before.count(file) && !Inside(file, folder + "/")) std::abort();

    SGS_ChatScene::History* history = SGS_ChatScene::History::GetStaticInstance();
    history->History_Reset();
    history->History_Add(texts[2], 1);
    const MOS_FileName log = scene->ChatScene_MakeLogFileName(texts[1]);
    const std::filesystem::path logPath =
        std::filesystem::path(port::kernel::NativePath(OS_FullName(log))).lexically_normal();
    if (logPath.parent_path().string() != folder) std::abort();

    // A link of another user: its key is read as a number for the item, animation and room links.
    static const SGC_ChatMessage::MESSAGE_TYPE kinds[] = {
        SGC_ChatMessage::MT_LINK_USER, SGC_ChatMessage::MT_LINK_ITEM, SGC_ChatMessage::MT_LINK_ANIMATION,
        SGC_ChatMessage::MT_LINK_ROOM, SGC_ChatMessage::MT_TEXT};
    SGC_ChatMessage message;
    message.m_Type = kinds[data[0] % 5];
    message.m_LinkKey = texts[2];
    SGC_ChatMessage* pointer = &message;
    EVS_RecordT<SGC_ChatMessage*> record;
    record.m_Values[0] = &pointer;
    scene->OnLinkBalloonClickedImplementation(record);

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
