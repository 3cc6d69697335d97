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

// Empties every entry of each stand-in's one instance; each stays installed where it is.
template <class... StandIns> void TST_ClearStandIns()
{
    ((TST_StandInInstance<StandIns>() = StandIns()), ...);
}

// The base of a stand-in with one instance (TST_GetStandIn): assigned an empty one to be emptied,
// removed where it is installed when it dies.
template <class Role> class TST_InstanceStandIn : public Role
{
public:
    TST_InstanceStandIn() = default;
    TST_InstanceStandIn& operator=(const TST_InstanceStandIn&) = default;
    ~TST_InstanceStandIn() override { Role::Role_Remove(this); }
};
