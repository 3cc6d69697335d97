// The base of the tests' stand-ins of a role: installed while it lives, removed when it dies; and
// the one instance of a stand-in that installs itself whenever a test reaches it.
#pragma once

template <class Role> class TST_RoleStandIn : public Role
{
public:
    TST_RoleStandIn(const TST_RoleStandIn&) = delete;
    TST_RoleStandIn& operator=(const TST_RoleStandIn&) = delete;

protected:
    TST_RoleStandIn() { Role::Role_Install(this); }
    ~TST_RoleStandIn() override { Role::Role_Remove(this); }
};

// One instance of a stand-in, installed where a test reaches it (an owner installed since, such as
// an application controller, is replaced).
template <class StandIn> StandIn& TST_StandInInstance()
{
    static StandIn standIn;
    return standIn;
}
template <class StandIn> StandIn& TST_GetStandIn()
{
    StandIn& standIn = TST_StandInInstance<StandIn>();
    StandIn::Role_Install(&standIn);
    return standIn;
}
