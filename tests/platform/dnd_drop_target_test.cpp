/*
 * Feeds hand-filled DropOffer values to a drop target and checks the effect it returns, the event
 * that reaches a Listener and the data object it keeps afterwards. AcceptAll sets which formats a
 * target takes; the Listener notes what DataDropped carried while the event is still running,
 * because one test deletes the target from inside it. An accepted drop builds the items, reports
 * them and leaves them readable through DropTarget_GetDropData.
 */
#include "platform/dnd_drop_target.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using port::desktop::DropOffer;

// Copies by stored length instead of looking for a terminator, so a wrong length shows up in the
// comparison.
std::u16string Std(const MOS_StringT<24, 1>& s)
{
    return std::u16string(s.StringMemory_GetText(), std::size_t(s.StringMemory_GetLength()));
}

// The window's choice of formats: files, links and text.
void AcceptAll(DND_DropTarget_WinOS& t)
{
    // Cleared first, so the target accepts exactly the five names below, whatever it accepted
    // before.
    t.DropTarget_ClearFormats();
    for (const char16_t* name :
         {u"CF_HDROP", u"UniformResourceLocatorW", u"UniformResourceLocator", u"CF_UNICODETEXT", u"CF_TEXT"})
        t.DropTarget_AddFormat(name);
}

class Listener : public RTTI_Node
{
public:
    void OnDropped(const EVS_RecordT<MAT_Vector2, DND_DataObject*>& r)
    {
        ++drops;
        at = r.Arg<0>();
        items = r.Arg<1>()->DataObject_GetCount();
        // Comes last because everything needed from the record has been read by now. It runs while
        // the target is still inside its own Drop_ call.
        if (deleteTarget) delete deleteTarget;
    }
    EVS_HandlerTemplate<Listener> Dropped;
    int drops = 0;
    int items = 0;
    MAT_Vector2 at{0, 0};
    // Null leaves the target alone. Otherwise it must point to a target made with new, and the
    // listener should see a single drop, as the pointer is not cleared.
    DND_DropTarget_WinOS* deleteTarget = nullptr;
};

TEST(DndFormats, NamesToNumbers)
{
    EXPECT_EQ(DND_FormatFromName(u"cf_hdrop").format, 15u);
    EXPECT_EQ(DND_FormatFromName(u"CF_TEXT").format, 1u);
    EXPECT_EQ(DND_FormatFromName(u"CF_UNICODETEXT").format, 13u);
    // An unknown name with the CF_ prefix gives 0, while the link names below get a number of at
    // least 0xC000, the range Windows uses for registered formats.
    EXPECT_EQ(DND_FormatFromName(u"CF_NOTHING").format, 0u);
    const std::uint32_t url = DND_FormatFromName(u"UniformResourceLocatorW").format;
    EXPECT_GE(url, 0xC000u);
    // Registered names ignore case too: the same name in lower case must give the same number, not
    // a second one.
    EXPECT_EQ(DND_FormatFromName(u"uniformresourcelocatorw").format, url);
    EXPECT_NE(DND_FormatFromName(u"UniformResourceLocator").format, url);
    const DND_FormatDesc d = DND_FormatFromName(u"CF_TEXT");
    EXPECT_EQ(d.aspect, 1u);
    EXPECT_EQ(d.index, -1);
    EXPECT_EQ(d.medium, 1u);
}

TEST(DndDropTarget, PlainTextDropGivesALinkAndATextItem)
{
    DND_DropTarget_WinOS target;
    AcceptAll(target);
    Listener listener;
    EVS_Connect(target.DataDropped, &target, &listener, listener.Dropped, &Listener::OnDropped);
    DropOffer offer;
    offer.texts = {u"hello"};
    // With copy and move both allowed and no key held, the answer is move; the drop below holds
    // Control and gets copy.
    EXPECT_EQ(target.DragEnter_(&offer, 0, {1, 2}, DND_DROPEFFECT_COPY | DND_DROPEFFECT_MOVE),
              DND_DROPEFFECT_MOVE);
    EXPECT_EQ(target.Drop_(&offer, DND_MK_CONTROL, {3, 4}, DND_DROPEFFECT_COPY | DND_DROPEFFECT_MOVE),
              DND_DROPEFFECT_COPY);
    EXPECT_EQ(listener.drops, 1);
    // One text gives two items, the link first and the text second.
    EXPECT_EQ(listener.items, 2);
    EXPECT_EQ(listener.at.x, 3.0f);

    DND_DataObject_WinOS* data = target.DropTarget_GetDropData();
    ASSERT_EQ(data->DataObject_GetCount(), 2);
    auto* url = dynamic_cast<DND_Url*>(data->DataObject_GetData(0));
    auto* text = dynamic_cast<DND_Text*>(data->DataObject_GetData(1));
    ASSERT_TRUE(url && text);
    // 3 is 1 | 2: the link item also carries the bit of the plain text item, whose value is 1.
    EXPECT_EQ(url->m_Kinds, 3u);
    EXPECT_EQ(text->m_Kinds, 1u);
    EXPECT_EQ(Std(url->Data_GetString(0)), u"hello");
    // An index past the last string gives an empty string, not a failure.
    EXPECT_EQ(Std(url->Data_GetString(5)), u"");

    // Handing the data out again.
    std::optional<std::vector<std::uint8_t>> bytes;
    DND_FormatDesc ansi = DND_FormatFromName(u"CF_TEXT");
    ASSERT_EQ(data->GetData(ansi, bytes), DND_S_OK);
    ASSERT_TRUE(bytes);
    // The terminating zero is part of the data: 5 letters and 1 zero are 6 bytes here, and 6 units
    // of 2 bytes are the 12 below.
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));
    DND_FormatDesc wide = DND_FormatFromName(u"CF_UNICODETEXT");
    ASSERT_EQ(data->GetData(wide, bytes), DND_S_OK);
    EXPECT_EQ(bytes->size(), 12u);
    wide.medium = 1 | 4;
    // The two calls treat a medium mask differently: the query accepts it, while GetData refuses
    // the same description.
    EXPECT_EQ(data->QueryGetData(wide), DND_S_OK);
    EXPECT_EQ(data->GetData(wide, bytes), DND_DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(DND_FormatFromName(u"CF_HDROP")), DND_DV_E_FORMATETC);
    std::vector<DND_FormatDesc> formats;
    EXPECT_EQ(data->EnumFormatEtc(2, formats), DND_E_NOTIMPL);
    EXPECT_EQ(data->EnumFormatEtc(1, formats), DND_S_OK);
    EXPECT_EQ(formats.size(), 6u);
    EXPECT_TRUE(data->DataObject_HasKind(DND_KIND_LINK));
    EXPECT_FALSE(data->DataObject_HasKind(DND_KIND_FILES));
}

TEST(DndDropTarget, FilesAndRefusals)
{
    DND_DropTarget_WinOS target;
    target.DropTarget_AddFormat(u"CF_HDROP");
    Listener listener;
    EVS_Connect(target.DataDropped, &target, &listener, listener.Dropped, &Listener::OnDropped);
    const std::uint32_t copyMove = DND_DROPEFFECT_COPY | DND_DROPEFFECT_MOVE;

    DropOffer text;
    text.texts = {u"plain"};
    EXPECT_EQ(target.DragEnter_(&text, 0, {0, 0}, copyMove), DND_DROPEFFECT_NONE);
    // DragOver_ is given no offer, so its answer rests on what DragEnter_ found.
    EXPECT_EQ(target.DragOver_(0, {0, 0}, copyMove), DND_DROPEFFECT_NONE);
    EXPECT_EQ(target.Drop_(&text, 0, {0, 0}, copyMove), DND_DROPEFFECT_NONE);
    EXPECT_EQ(listener.drops, 0);

    DropOffer files;
    files.files = {u"/a", u"/b", u"/c"};
    // Control with Shift asks for a link by Windows convention, and copyMove does not allow one.
    // The files themselves are acceptable, as the drop without keys shows.
    EXPECT_EQ(target.DragEnter_(&files, DND_MK_CONTROL | DND_MK_SHIFT, {0, 0}, copyMove),
              DND_DROPEFFECT_NONE);
    EXPECT_EQ(target.Drop_(&files, 0, {0, 0}, copyMove), DND_DROPEFFECT_MOVE);
    ASSERT_EQ(listener.drops, 1);
    DND_DataObject_WinOS* data = target.DropTarget_GetDropData();
    // Three paths make one item with three strings, not three items.
    ASSERT_EQ(data->DataObject_GetCount(), 1);
    auto* file = dynamic_cast<DND_File*>(data->DataObject_GetData(0));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_Kinds, 4u);
    ASSERT_EQ(file->m_Strings.size(), 3u);
    EXPECT_EQ(Std(file->m_Strings[2]), u"/c");
    std::optional<std::vector<std::uint8_t>> bytes;
    EXPECT_EQ(data->GetData(DND_FormatFromName(u"CF_HDROP"), bytes), DND_S_OK);
    // Success does not promise bytes: for files the call returns DND_S_OK with an empty optional,
    // so callers must test both.
    EXPECT_FALSE(bytes);

    // The next drag is tested afresh.
    EXPECT_EQ(target.DragEnter_(&text, 0, {0, 0}, copyMove), DND_DROPEFFECT_NONE);
    target.DragLeave_();
    EXPECT_EQ(listener.drops, 1);
    EXPECT_EQ(data->DataObject_GetCount(), 1); // kept until the next accepted drop
}

TEST(DndDropTarget, ListenerMayDeleteTheTarget)
{
    auto* target = new DND_DropTarget_WinOS();
    AcceptAll(*target);
    target->RegisterDropWindow(21);
    Listener listener;
    listener.deleteTarget = target;
    EVS_Connect(target->DataDropped, target, &listener, listener.Dropped, &Listener::OnDropped);
    DropOffer offer;
    offer.links = {u"https://example.org/"};
    // The target is gone when the event returns, so Drop_ may not touch its members after that and
    // answers none, although move was allowed and the drop was reported.
    EXPECT_EQ(target->Drop_(&offer, 0, {0, 0}, DND_DROPEFFECT_MOVE), DND_DROPEFFECT_NONE);
    EXPECT_EQ(listener.drops, 1);
    EXPECT_EQ(listener.items, 2); // the link and its text
}
} // namespace
