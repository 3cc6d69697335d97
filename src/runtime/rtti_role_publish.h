// Publishing a role's owner from one flag: the start-up and shutdown steps of the owners above.
// Main thread.
#pragma once

// Installs the owner while publish is set (a null owner installs nothing); otherwise removes it
// where it is still the one installed.
template <class Role> void RTTI_PublishRole(bool publish, Role* owner)
{
    if (!publish)
        Role::Role_Remove(owner);
    else if (owner)
        Role::Role_Install(owner);
}
