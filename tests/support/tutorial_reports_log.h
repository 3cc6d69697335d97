// A stand-in of the tutorial hub's side of the scene: each report becomes a line in a log ("tutorial
// rotated 7,-1", "tutorial zoomed", "tutorial walked", "tutorial locked 1", "tutorial refresh"). It
// is installed while it lives.
#pragma once

#include "scene/sgs_tutorial_reports.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

class TST_TutorialReportsLog final : public SGS_TutorialReports
{
public:
    // Lines go to log (null: this stand-in's own).
    explicit TST_TutorialReportsLog(std::vector<std::string>* log = nullptr) : m_Log(log ? log : &m_Own)
    {
        Role_Install(this);
    }
    ~TST_TutorialReportsLog() override { Role_Remove(this); }
    TST_TutorialReportsLog(const TST_TutorialReportsLog&) = delete;
    TST_TutorialReportsLog& operator=(const TST_TutorialReportsLog&) = delete;

    void TutorialReports_AppletRotated(const MAT_Vector2& amount) override
    {
        std::ostringstream line;
        line << "tutorial rotated " << amount.x << "," << amount.y;
        m_Log->push_back(line.str());
    }
    void TutorialReports_AppletZoomed() override { m_Log->push_back("tutorial zoomed"); }
    void TutorialReports_UserWalked() override { m_Log->push_back("tutorial walked"); }
    void TutorialReports_DJStationLocked(int32_t locked) override
    {
        m_Log->push_back("tutorial locked " + std::to_string(locked));
    }
    void TutorialReports_Refresh() override { m_Log->push_back("tutorial refresh"); }

    const std::vector<std::string>& Lines() const { return *m_Log; }
    int Count(const std::string& line) const { return int(std::count(m_Log->begin(), m_Log->end(), line)); }
    void Clear() { m_Log->clear(); }

private:
    std::vector<std::string> m_Own;
    std::vector<std::string>* m_Log;
};
