// The one implementation of a role that a lower layer calls upward (the room panels, the presence
// view …). The role is an abstract class declared in the lower layer that derives from
// RTTI_Role<itself>; exactly one owner above implements it, installs itself with one call at start
// and removes itself with one call at its end. While none is installed, Role_Get() answers null and
// the caller does without. Main thread.
#pragma once

template <class Role> class RTTI_Role
{
public:
    // The installed owner, or null.
    static Role* Role_Get() { return s_Owner; }
    // Installs owner in place of any other (null: none).
    static void Role_Install(Role* owner) { s_Owner = owner; }
    // Removes owner where it is the one installed; another owner installed since stays.
    static void Role_Remove(Role* owner)
    {
        if (s_Owner == owner) s_Owner = nullptr;
    }

protected:
    RTTI_Role() = default;
    ~RTTI_Role() = default;

private:
    static inline Role* s_Owner = nullptr;
};
