// The process-wide poke handler: the scene controller lets it run its pending pokes once per frame,
// after the scenes have been stepped. The pokes themselves come with the embeds. Main thread only.
#pragma once

#include <cstdint>

class EMB_PokeHandler
{
public:
    // Built on first use.
    static EMB_PokeHandler* GetStaticInstance();

    void PokeHandler_Update();

    uint32_t PokeHandler_GetUpdateCount() const { return m_Updates; }

private:
    uint32_t m_Updates = 0;
};
