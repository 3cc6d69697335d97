#include "presence/sgp_roster.h"

#include "presence/sgd_user.h"

RTTI_DEFINE_CLASS(SGP_Roster, "SGP_Roster", DAB_Node)

SGP_Roster::SGP_Roster()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Roster::~SGP_Roster()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGD_User* SGP_Roster::Roster_FindBuddy(const SGP_Roster* roster, int32_t userId)
{
    return SGP_FindChildById<SGD_User>(roster, u"buddylist", userId);
}
