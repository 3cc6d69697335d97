// The messages of a video item's off-screen page: a configured video item (its visual outside the
// scene) is switched on with a page of the target; the input's first two bytes give the size of
// one page picture handed to the video, the rest is lines of "command<TAB>data" that the page
// sends. The page records the video's calls.
#include "fuzz_scene_world.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_video.h"
#include "support/web_pages_stand_in.h"

#include <cstdlib>
#include <string>

namespace
{
// Shows nothing: it answers with the last size it was given and adds up the lengths of the texts
// the video sends it.
class FuzzVideoPage : public SGS_SceneWebView
{
public:
    int32_t CreateView(PIG_Point size, int32_t) override
    {
        m_Size = size;
        return 1;
    }
    void LoadUrl(const Text&) override {}
    void ResizeWebView(int32_t w, int32_t h) override { m_Size = {w, h}; }
    PIG_Point GetViewSize() const override { return m_Size; }
    void CallClientToWeb(const Text& name, const Text& argument) override
    {
        m_Sent += size_t(name.StringMemory_GetLength() + argument.StringMemory_GetLength());
    }
    void DeliverBitmap(int32_t) override {}
    void Shutdown() override {}
    PIG_Point m_Size{0, 0};
    size_t m_Sent = 0;
};

// Built once and kept for all inputs; only the embed is made and deleted per input.
struct FuzzVideoWorld : FuzzSceneWorld
{
    FuzzVideoWorld()
    {
        item = static_cast<SGD_Object*>(factory.Node_Create(u"SGD_Object", u"item", 0));
        auto* data = static_cast<SGD_Visual*>(factory.Node_Create(u"SGD_Visual", u"visual", 0));
        if (!item || !data) std::abort();
        item->m_ObjectId = 7;
        item->m_Type = MOS_StringTemp(u"deco");
        item->Object_SetTemplateMetaText(
            MOS_StringT<24, 1>(u"{\"video\":{\"url\":\"u\",\"tx\":64,\"ty\":32,\"fx\":128,\"fy\":64}}"));
        item->Node_ChildAttach(data);
        DAB_Node* node = factory.Node_Create(u"SGS_Visual", u"visual", 0);
        // The factory hands back a plain DAB_Node, so its class is checked before the cast.
        if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) std::abort();
        visual = static_cast<SGS_Visual*>(node);
        visual->Visual_SetDataNode(data);
        // Has to be set before Video_OpenWebView runs, so that the video gets a FuzzVideoPage as
        // its page.
        pages.createWebView = []() -> SGS_SceneWebView* { return new FuzzVideoPage(); };
        pages.webApplicationHost = [] { return MOS_StringT<24, 1>(u"tarvo.example.org"); };
    }
    TST_WebPages pages;
    SGD_Object* item = nullptr;
    SGS_Visual* visual = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzVideoWorld* world = new FuzzVideoWorld();
    EMB_Embeds* embeds = world->visual->Visual_GetEmbeds(1);
    if (!embeds) std::abort();
    EMB_Embed* made = EMB_CreateEmbed(embeds, MOS_StringTemp(u"EMB_Video"), 1);
    if (!RTTI_IsKindOf(made, EMB_Video::GetStaticClass())) std::abort();
    auto* video = static_cast<EMB_Video*>(made);
    // Toggled only when off, since toggling a video that is already on would switch it off.
    if (!video->Video_IsOn()) video->Video_Toggle();
    video->Video_OpenWebView();
    SGS_SceneWebView* page = video->Video_GetWebView();
    if (page && size >= 2)
    {
        SGS_SceneWebView::Picture picture;
        // Doubling a byte gives even sides from 0 to 510; the bytes 10 and 20 make a picture of 20
        // by 40.
        picture.Reconstruct(int32_t(data[0]) * 2, int32_t(data[1]) * 2);
        page->BitmapUpdated.Event_Fire(&picture, nullptr);
    }
    // With fewer than two bytes the pointer moves to the end and the length is 0, so the text is
    // empty and nothing past the input is read.
    const std::string text(reinterpret_cast<const char*>(data) + (size >= 2 ? 2 : size),
                           size >= 2 ? size - 2 : 0);
    size_t start = 0;
    // The "<=" lets an empty text still send one empty command, and "a\n" sends "a" and then an
    // empty line: start is 2 there, equal to the size.
    while (page && start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        // Without a tab, substr takes the whole line as the command and the argument stays empty;
        // further tabs belong to the argument.
        const std::u16string command = FuzzWiden(line.substr(0, tab));
        const std::u16string argument =
            FuzzWiden(tab == std::string::npos ? std::string() : line.substr(tab + 1));
        const MOS_StringT<24, 1> c(MOS_StringTemp(command.data(), int32_t(command.size())));
        const MOS_StringT<24, 1> d(MOS_StringTemp(argument.data(), int32_t(argument.size())));
        page->CallbackWebToClient.Event_Fire(&c, &d);
        page->IsNowLoading.Event_Fire(0);
        // Fetched anew after each line, so a page the video has dropped or replaced is not used
        // again; null ends the loop.
        page = video->Video_GetWebView();
        start = end + 1;
    }
    // The factory takes the address of a DAB_Node pointer, which an EMB_Video pointer cannot
    // supply directly.
    DAB_Node* node = video;
    world->factory.Factory_DeleteNode(&node, 0, 1);
    world->factory.Factory_GarbageCollect();
    return 0;
}
