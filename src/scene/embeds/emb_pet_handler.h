// The process-wide pet handler: the scene controller hands it the beat time once per frame, after
// the scenes have been stepped. The pets themselves come with the embeds. Main thread only.
#pragma once

#include <cstdint>

class EMB_PetHandler
{
public:
    // Built on first use.
    static EMB_PetHandler* GetStaticInstance();

    void PetHandler_Update(float beatTime);

    float PetHandler_GetTime() const { return m_Time; }
    uint32_t PetHandler_GetUpdateCount() const { return m_Updates; }

private:
    float m_Time = 0.0f;
    uint32_t m_Updates = 0;
};
