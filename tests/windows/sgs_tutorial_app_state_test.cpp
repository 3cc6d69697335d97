// The tutorial hub as the windows use it: none until one is made, and the DJ stations' pointer
// states, told to listeners only when they change.
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Turns each event into one line of text, so a test can compare number, order and arguments at
// once.
class HubListener : public RTTI_Node
{
public:
    void OnStation(const EVS_RecordT<SGS_Visual*, int32_t>& r)
    {
        // The last four bits of the address name the station: 0x1001 with state 1 gives "1=1".
        lines.push_back(std::to_string(reinterpret_cast<uintptr_t>(r.Arg<0>()) & 0xF) + "=" +
                        std::to_string(r.Arg<1>()));
    }
    void OnBrowser(const EVS_RecordT<int32_t, int32_t>& r)
    {
        lines.push_back("browser " + std::to_string(r.Arg<0>()) + "=" + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<HubListener> h;
};
} // namespace

TEST(TutorialAppState, TheHubExistsWhileOneLives)
{
    // Holds only while no other test leaves a hub alive.
    EXPECT_EQ(SGS_TutorialAppState::GetInstance(), nullptr);
    {
        SGS_TutorialAppState hub;
        EXPECT_EQ(SGS_TutorialAppState::GetInstance(), &hub);
        EXPECT_EQ(hub.TutorialAppState_GetAppletType(), SGS_TutorialAppState::AT_NONE);
        // Nobody listens: nothing is raised and nothing breaks.
        hub.TutorialAppState_FireMenuContextMenuStarted();
    }
    EXPECT_EQ(SGS_TutorialAppState::GetInstance(), nullptr);
}

TEST(TutorialAppState, AStationsPointerStateIsToldOnlyWhenItChanges)
{
    SGS_TutorialAppState hub;
    HubListener listener;
    EVS_Connect(hub.DJPartyStationChangedState, &hub, &listener, listener.h, &HubListener::OnStation);
    // Invented addresses with nothing behind them. The hub may compare and store them but must
    // never read through them.
    auto* first = reinterpret_cast<SGS_Visual*>(uintptr_t(0x1001));
    auto* second = reinterpret_cast<SGS_Visual*>(uintptr_t(0x2002));
    // -1 means that no state has been set yet, so a first 0 also counts as a change.
    EXPECT_EQ(hub.TutorialAppState_GetStationState(first), -1);
    hub.TutorialAppState_SetStationState(first, 1);
    hub.TutorialAppState_SetStationState(first, 1);
    hub.TutorialAppState_SetStationState(second, 0);
    hub.TutorialAppState_SetStationState(first, 0);
    // Of five calls three are told: the repeated 1 of the first station and this repeated 0 of the
    // second are silent. States are kept per station, so the change of the first in between does
    // not matter.
    hub.TutorialAppState_SetStationState(second, 0);
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"1=1", "2=0", "1=0"}));
    EXPECT_EQ(hub.TutorialAppState_GetStationState(first), 0);
}

TEST(TutorialAppState, BrowserPanelsOfTheFiveContentTypesAreKeptAndTold)
{
    SGS_TutorialAppState hub;
    HubListener listener;
    EVS_Connect(hub.MenuBrowserOnOff, &hub, &listener, listener.h, &HubListener::OnBrowser);
    hub.TutorialAppState_SetBrowserState(4, 1);
    hub.TutorialAppState_SetBrowserState(0, 1);
    hub.TutorialAppState_SetBrowserState(4, 0);
    // 5 and -1 lie on either side of the range 0 to 4; both are dropped without a line.
    hub.TutorialAppState_SetBrowserState(5, 1); // no panel the tutorial follows
    hub.TutorialAppState_SetBrowserState(-1, 1);
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"browser 4=1", "browser 0=1", "browser 4=0"}));
    EXPECT_EQ(hub.TutorialAppState_GetBrowserState(4), 0);
    EXPECT_EQ(hub.TutorialAppState_GetBrowserState(0), 1);
    // A panel never set and a type out of range give the same -1.
    EXPECT_EQ(hub.TutorialAppState_GetBrowserState(2), -1);
    EXPECT_EQ(hub.TutorialAppState_GetBrowserState(5), -1);
}
