// A stand-in of the interface controller's side of the scene: each event becomes a line in a log
// ("NAME", "NAME=VALUE", "NAME TEXT", "NAME node", "picked BUTTON", "hide tooltip", "link edit",
// "give KIND ID", "give new", "door SCENE ID", "open LINK FLAG", "music ID LINK", "music gone ID").
// It is installed while it lives; a log of the named GUI events only leaves the other lines out.
#pragma once

#include "scene/sgs_scene_events.h"
#include "support/narrow.h"

#include <string>
#include <vector>

class TST_SceneEventsLog final : public SGS_SceneEvents
{
public:
    enum WHICH
    {
        ALL,
        NAMED_EVENTS, // FireEvent, FireIntegerEvent, FireStringEvent and FireNodeEvent
    };
    // Lines go to log (null: this stand-in's own).
    explicit TST_SceneEventsLog(std::vector<std::string>* log = nullptr, WHICH which = ALL)
        : m_Log(log ? log : &m_Own), m_Which(which)
    {
        Role_Install(this);
    }
    ~TST_SceneEventsLog() override { Role_Remove(this); }
    TST_SceneEventsLog(const TST_SceneEventsLog&) = delete;
    TST_SceneEventsLog& operator=(const TST_SceneEventsLog&) = delete;

    void SceneEvents_BackGroundPicked(int32_t button) override { Add("picked " + std::to_string(button)); }
    void SceneEvents_HideToolTip() override { Add("hide tooltip"); }
    void SceneEvents_FireEvent(const MOS_StringTemp& name) override { AddNamed(Name(name)); }
    void SceneEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        AddNamed(Name(name) + "=" + std::to_string(value));
    }
    void SceneEvents_FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text) override
    {
        AddNamed(Name(name) + " " + Name(text));
    }
    void SceneEvents_FireNodeEvent(const MOS_StringTemp& name, DAB_Node*) override
    {
        AddNamed(Name(name) + " node");
    }
    void SceneEvents_ShowLinkEdit(DAB_Node*) override { Add("link edit"); }
    void SceneEvents_GiveExisting(int32_t kind, int32_t id, SGS_UserData*) override
    {
        Add("give " + std::to_string(kind) + " " + std::to_string(id));
    }
    void SceneEvents_GiveNew(SGS_ShopTemplate*, SGS_UserData*) override { Add("give new"); }
    void SceneEvents_SceneRequestReceived(const Text& sceneName, int32_t doorId) override
    {
        Add("door " + Narrow(sceneName) + " " + std::to_string(doorId));
    }
    void SceneEvents_OpenInWebBrowserSecure(const Text& link, int32_t flag) override
    {
        Add("open " + Narrow(link) + " " + std::to_string(flag));
    }
    void SceneEvents_MusicItemAdded(int32_t itemId, const Text& link) override
    {
        Add("music " + std::to_string(itemId) + " " + Narrow(link));
    }
    void SceneEvents_MusicItemRemoved(int32_t itemId) override
    {
        Add("music gone " + std::to_string(itemId));
    }

    const std::vector<std::string>& Lines() const { return *m_Log; }
    // The lines that begin with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : *m_Log)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    void Clear() { m_Log->clear(); }

private:
    static std::string Name(const MOS_StringTemp& text) { return Narrow(MOS_StringT<24, 1>(text)); }
    void Add(std::string line)
    {
        if (m_Which == ALL) m_Log->push_back(std::move(line));
    }
    void AddNamed(std::string line) { m_Log->push_back(std::move(line)); }

    std::vector<std::string> m_Own;
    std::vector<std::string>* m_Log;
    WHICH m_Which;
};
