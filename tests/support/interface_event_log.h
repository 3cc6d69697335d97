// Test helper: the interface controller's events that can be raised by name, and a log of their
// firings kept by handlers connected to the typed events.
#pragma once

#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "ui/observers/sgi_interface_controller.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Records which interface controller events fire, in order and with what they carried, so that a
// test can compare them as plain strings. NamedEvents pairs names with typed events, and
// InterfaceEventLog_Watch connects them to one handler per payload type and stores the name under
// the event's address. A firing reaches the On method of its payload type, which turns the payload
// into text and passes it to Add, where the address gives the name back and an entry joins
// m_Fired. InterfaceEventLog_Take hands the entries out and empties the list. Watch first: earlier
// firings are not kept.
class InterfaceEventLog : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(InterfaceEventLog, "InterfaceEventLog", RTTI_Node)

public:
    using Ui = SGI_InterfaceController;
    using Text = Ui::Text;

    // The operation that raises an event by its name.
    enum Operation
    {
        BY_EVENT,
        BY_NODE,
        BY_INTEGER,
        BY_STRING,
    };
    // One name of the four operations' tables with its typed event (one of the pointers is set).
    struct Named
    {
        // The name also serves as the key for skipping an event in InterfaceEventLog_Watch, where
        // it is compared exactly.
        const char* name;
        Operation operation;
        // The pointer that is set tells InterfaceEventLog_Watch which handler fits. The order of
        // these five pointers matters, because NamedEvents fills them by position.
        EVS_EventT<>* plain = nullptr;
        EVS_EventT<DAB_Node*>* node = nullptr;
        EVS_EventT<int32_t>* integer = nullptr;
        // Its payload is a number and a text, so it needs a pointer type of its own although it is
        // raised as BY_INTEGER.
        EVS_EventT<int32_t, Text>* buddy = nullptr; // ShowBuddyAvatar
        EVS_EventT<Text>* text = nullptr;
    };
    // One firing: the event's name and what it carried.
    struct Fired
    {
        std::string name;
        std::string argument; // as InterfaceEventLog_Take writes it
        // Stays 0 for events that carry no number, so a 0 here does not by itself tell an integer
        // event from a plain one.
        int32_t value = 0;
        std::string text;
        // A borrowed pointer: the log does not keep the node alive, so follow it only while the
        // node exists.
        DAB_Node* node = nullptr;
    };

    // The 57 names, operation by operation in their test order.
    static std::vector<Named> NamedEvents(Ui& ui)
    {
        std::vector<Named> out;
        // The lambdas take the events by reference and store their addresses, so the table is
        // usable only as long as the controller it was built from.
        auto plain = [&](const char* name, EVS_EventT<>& e) { out.push_back({name, BY_EVENT, &e}); };
        auto node = [&](const char* name, EVS_EventT<DAB_Node*>& e) {
            out.push_back({name, BY_NODE, nullptr, &e});
        };
        auto integer = [&](const char* name, EVS_EventT<int32_t>& e) {
            out.push_back({name, BY_INTEGER, nullptr, nullptr, &e});
        };
        auto text = [&](const char* name, EVS_EventT<Text>& e) {
            // The text pointer is the last of the five, so the four before it are passed as
            // nullptr to reach its position.
            out.push_back({name, BY_STRING, nullptr, nullptr, nullptr, nullptr, &e});
        };
        plain("RandomChatRequestClicked", ui.RandomChatRequestClicked);
        plain("FileUploadStart", ui.FileUploadStart);
        plain("FileUploadSuccess", ui.FileUploadSuccess);
        plain("FileUploadFailure", ui.FileUploadFailure);
        plain("CrashDumpUploadFailure", ui.CrashDumpUploadFailure);
        plain("ShowFaceEditor", ui.ShowFaceEditor);
        plain("ShowRandomChatMenu", ui.ShowRandomChatMenu);
        plain("FileFormatIllegal", ui.FileFormatIllegal);
        plain("RoomError", ui.RoomError);
        plain("RoomEntranceFeeError", ui.RoomEntranceFeeError);
        plain("ShowBrowser", ui.ShowBrowser);
        plain("NotEnoughTarvoCash", ui.NotEnoughTarvoCash);
        plain("StreamFileDownloadError", ui.StreamFileDownloadError);
        plain("StreamFileLoadError", ui.StreamFileLoadError);
        plain("StreamFileFormatError", ui.StreamFileFormatError);
        plain("BanUnauthorized", ui.BanUnauthorized);
        plain("PickUnauthorized", ui.PickUnauthorized);
        plain("ModifyUnauthorized", ui.ModifyUnauthorized);
        plain("LevelUnauthorized", ui.LevelUnauthorized);
        plain("ItemAccessUnauthorized", ui.ItemAccessUnauthorized);
        plain("QuizInProgress", ui.QuizInProgress);
        plain("RoomIdleKick", ui.RoomIdleKick);
        plain("Beep", ui.Beep);
        plain("ChatSceneHistoryUpdate", ui.ChatSceneHistoryUpdate);
        node("PresenceChatStateChanged", ui.PresenceChatStateChanged);
        node("ShowImageEditor", ui.ShowImageEditor);
        // Written out by hand because no lambda covers the number and text payload; the address
        // lands in the buddy position.
        out.push_back({"ShowBuddyAvatar", BY_INTEGER, nullptr, nullptr, nullptr, &ui.ShowBuddyAvatar});
        integer("ShowUserGallery", ui.ShowUserGallery);
        integer("ShowUserGalleryToggling", ui.ShowUserGalleryToggling);
        integer("ShowRoomInfo", ui.ShowRoomInfo);
        integer("FileSizeExceeded", ui.FileSizeExceeded);
        integer("ShowAnimInUserGallery", ui.ShowAnimInUserGallery);
        integer("ShowSmileyInUserGallery", ui.ShowSmileyInUserGallery);
        integer("ShowOutfitInUserGallery", ui.ShowOutfitInUserGallery);
        integer("ShowItemInUserGallery", ui.ShowItemInUserGallery);
        integer("GiveTemplateForbidden", ui.GiveTemplateForbidden);
        integer("SelectSmileyPack", ui.SelectSmileyPack);
        integer("RoomInvitationClicked", ui.RoomInvitationClicked);
        integer("HideMenus", ui.HideMenus);
        integer("TextureUploadFailure", ui.TextureUploadFailure);
        integer("FaceEditorShowHide", ui.FaceEditorShowHide);
        integer("AnimRequested", ui.AnimRequested);
        integer("SongLimitReached", ui.SongLimitReached);
        integer("AnswerLimitReached", ui.AnswerLimitReached);
        integer("UGTItemPresent", ui.UGTItemPresent);
        integer("StationForcedTimeout", ui.StationForcedTimeout);
        text("ShowNickPage", ui.ShowNickPage);
        text("ShowWebShop", ui.ShowWebShop);
        text("ShowSnapshotMenu", ui.ShowSnapshotMenu);
        text("RoomLocked", ui.RoomLocked);
        text("RoomFull", ui.RoomFull);
        text("OfficialRoomFull", ui.OfficialRoomFull);
        text("RoomBanned", ui.RoomBanned);
        text("UserBanned", ui.UserBanned);
        text("FileSaveSuccess", ui.FileSaveSuccess);
        text("FileSaveError", ui.FileSaveError);
        text("CrashDumpUploadSuccess", ui.CrashDumpUploadSuccess);
        return out;
    }

    // Connects the log to every event of the tables but the skipped ones, and to AutoLoginReceived (a
    // string event that no table names).
    void InterfaceEventLog_Watch(Ui* ui, std::initializer_list<std::string_view> skip = {})
    {
        // The table is a temporary that ends with the loop. What lasts is the connections and the
        // event addresses in m_Names, which point into the controller and not into the table.
        for (const Named& n : NamedEvents(*ui))
        {
            // A skipped event is neither connected nor named. A skip name that matches nothing in
            // the table has no effect.
            if (std::find(skip.begin(), skip.end(), std::string_view(n.name)) != skip.end()) continue;
            // The name is stored only when the connection succeeded, so m_Names lists just the
            // events that the log listens to.
            if (n.plain && EVS_Connect(*n.plain, ui, this, m_Plain, &InterfaceEventLog::OnPlain))
                m_Names[n.plain] = n.name;
            if (n.node && EVS_Connect(*n.node, ui, this, m_Node, &InterfaceEventLog::OnNode))
                m_Names[n.node] = n.name;
            if (n.integer && EVS_Connect(*n.integer, ui, this, m_Integer, &InterfaceEventLog::OnInteger))
                m_Names[n.integer] = n.name;
            if (n.buddy && EVS_Connect(*n.buddy, ui, this, m_Buddy, &InterfaceEventLog::OnBuddy))
                m_Names[n.buddy] = n.name;
            if (n.text && EVS_Connect(*n.text, ui, this, m_Text, &InterfaceEventLog::OnText))
                m_Names[n.text] = n.name;
        }
        // Connected outside the loop, so the skip list does not reach it.
        if (EVS_Connect(ui->AutoLoginReceived, ui, this, m_Text, &InterfaceEventLog::OnText))
            m_Names[&ui->AutoLoginReceived] = "AutoLoginReceived";
    }

    // The firings as "Name", or "Name argument" for a number, a non-empty text or a named node; then
    // forgets them.
    std::vector<std::string> InterfaceEventLog_Take()
    {
        std::vector<std::string> out;
        for (const Fired& f : m_Fired)
        {
            // A number is never an empty argument, so HideMenus with 0 comes out as "HideMenus 0",
            // while a text event with an empty text gives its bare name.
            out.push_back(f.argument.empty() ? f.name : f.name + " " + f.argument);
        }
        // Clearing here makes each call return just the firings since the last one. Read value,
        // text or node from m_Fired before calling it.
        m_Fired.clear();
        return out;
    }

    // In firing order, and public so that a test can check the number, the text and the node apart
    // from the joined string.
    std::vector<Fired> m_Fired;

private:
    // Keeps the low byte of each UTF-16 unit, which is exact for ASCII only: U+0141 would come out
    // as "A" (0x41).
    static std::string ToAscii(const Text& text)
    {
        std::string out;
        for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i)
            out += static_cast<char>(text.StringMemory_GetText()[i]);
        return out;
    }
    std::string NameOf(const EVS_Record& r) const
    {
        // The record carries the address of the event that fired, which is the same key that
        // InterfaceEventLog_Watch stored.
        auto it = m_Names.find(r.m_Event);
        // An event without a stored name shows up as "?" instead of being dropped, so a test still
        // sees that something fired.
        return it == m_Names.end() ? std::string("?") : it->second;
    }
    // The single place where entries are made, so the On methods differ only in how they unpack
    // their payload.
    void Add(const EVS_Record& r, std::string argument, int32_t value, std::string text, DAB_Node* node)
    {
        Fired fired;
        fired.name = NameOf(r);
        fired.argument = std::move(argument);
        fired.value = value;
        fired.text = std::move(text);
        fired.node = node;
        m_Fired.push_back(std::move(fired));
    }
    void OnPlain(const EVS_RecordT<>& r) { Add(r, {}, 0, {}, nullptr); }
    void OnNode(const EVS_RecordT<DAB_Node*>& r)
    {
        DAB_Node* node = r.Arg<0>();
        // The name is copied at the time of firing, so a later rename does not change the log. A
        // null node and an unnamed one both give an empty argument; the node pointer tells them
        // apart.
        Add(r, node ? ToAscii(Text(node->Node_GetName())) : std::string(), 0, {}, node);
    }
    void OnInteger(const EVS_RecordT<int32_t>& r)
    {
        Add(r, std::to_string(r.Arg<0>()), r.Arg<0>(), {}, nullptr);
    }
    void OnBuddy(const EVS_RecordT<int32_t, Text>& r)
    {
        std::string text = ToAscii(r.Arg<1>());
        // With 7 and "anna" the argument is "7 anna"; with an empty text it is "7", without a
        // trailing space. The number and text are also kept apart in the entry.
        Add(r, std::to_string(r.Arg<0>()) + (text.empty() ? "" : " " + text), r.Arg<0>(), text, nullptr);
    }
    void OnText(const EVS_RecordT<Text>& r)
    {
        std::string text = ToAscii(r.Arg<0>());
        // The text goes in twice: as the argument for the joined string and as the entry's text.
        Add(r, text, 0, text, nullptr);
    }

    // Keyed by address because one handler serves many events, so the handler alone cannot tell
    // which of them fired.
    std::map<const EVS_Event*, std::string> m_Names;
    // One handler object per payload type, shared by the events of that type.
    EVS_HandlerTemplate<InterfaceEventLog> m_Plain;
    EVS_HandlerTemplate<InterfaceEventLog> m_Node;
    EVS_HandlerTemplate<InterfaceEventLog> m_Integer;
    EVS_HandlerTemplate<InterfaceEventLog> m_Buddy;
    EVS_HandlerTemplate<InterfaceEventLog> m_Text;
};
