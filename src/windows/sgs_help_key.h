// The help key held down over a label: the labels show their full content while it is.
#pragma once

#include "platform/os_input_message.h"

// Follows the help key (F1, key code 0x70) in `bit` of `flags`. False for a message of the help key
// that is neither a press nor a release, which changes nothing; true for any other message.
template <class Flags> bool SGS_FollowHelpKey(const OS_InputMessage& message, Flags& flags, Flags bit)
{
    if (message.m_Code != 0x70) return true;
    if (message.m_Type == OS_InputMessage::MT_KEYDOWN)
        flags |= bit;
    else if (message.m_Type == OS_InputMessage::MT_KEYUP)
        flags &= ~bit;
    else
        return false;
    return true;
}
