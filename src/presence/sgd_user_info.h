// The public profile of a user as the presence server returns it for a profile request, kept by
// user name and by user id. Subscribers re-read every field on DataChanged. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>

namespace EVS_Tag
{
struct DataChanged;
} // namespace EVS_Tag

class SGD_UserInfo : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGD_UserInfo)

public:
    using Text = MOS_StringT<24, 1>;

    SGD_UserInfo();
    ~SGD_UserInfo() override;

    // Stores every field, then raises DataChanged, also when nothing changed.
    void UserInfo_Set(int32_t userId, const Text& name, const Text& motto, int32_t gender, const Text& imageURL,
                      int32_t acg, int32_t acp, const Text& country);

    EVS_Event0<SGD_UserInfo, EVS_Tag::DataChanged> DataChanged;

    int32_t m_UserId = -1;
    Text m_Name;
    Text m_Motto;
    int32_t m_Gender = -1;
    Text m_ImageURL;
    int32_t m_Acg = -1;
    int32_t m_Acp = -1;
    Text m_Country;
};
