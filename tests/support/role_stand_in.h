// The base of the tests' stand-ins of a role: installed while it lives, removed when it dies.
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
