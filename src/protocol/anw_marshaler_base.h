// The base of the server-protocol connections; here only the connection test that waiting
// worker jobs use.
#pragma once

class ANW_Marshaler_Base
{
public:
    virtual ~ANW_Marshaler_Base() = default;
    // 1 while the connection stands.
    virtual int Marshaler_IsConnected() = 0;
};
