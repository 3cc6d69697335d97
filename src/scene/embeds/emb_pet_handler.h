// The process-wide register of started pets. On the web application's request it finds, every
// interval, the pet nearest the screen centre in each room scene and reports it (or that there is
// none) to the web application with the action "aim". The scene controller hands it the beat
// time once per frame, after the scenes have been stepped. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class EMB_PetKI;

class EMB_PetHandler : public RTTI_Node
{
    RTTI_DECLARE_CLASS(EMB_PetHandler)

public:
    using Text = MOS_StringT<24, 1>;

    EMB_PetHandler();
    ~EMB_PetHandler() override;

    // Built on first use.
    static EMB_PetHandler* GetStaticHandler();

    void PetHandler_AddPet(EMB_PetKI* pet);
    void PetHandler_RemovePet(EMB_PetKI* pet);
    const std::vector<EMB_PetKI*>& PetHandler_GetPets() const { return m_Pets; }

    // Once per frame with the beat time in seconds.
    void PetHandler_Update(float beatTime);
    void PetHandler_AutoAim(float time);
    // The JSON text of "w2c_petparty_auto_aim": "interval" and "distance".
    void PetHandler_ReadRequest(const Text& json);
    void OnPetPartyRequestAutoAimImplementation(const EVS_RecordT<Text>& record);
    // The squared distance of the pet from the screen centre; -1 without camera or behind it.
    static float PetHandler_GetScreenDistance(EMB_PetKI* pet);

    float PetHandler_GetInterval() const { return m_Interval; }
    float PetHandler_GetDistance() const { return m_Distance; }
    float PetHandler_GetNextCheck() const { return m_NextCheck; }

private:
    // Subscribes to the web interface's request once both are there.
    void PetHandler_Connect();

    EVS_HandlerTemplate<EMB_PetHandler> m_RequestHandler;
    const void* m_ConnectedTo = nullptr;
    std::vector<EMB_PetKI*> m_Pets;
    float m_Interval = 86400.0f;
    float m_NextCheck = -1.0f;
    float m_Distance = 0.1f;
    float m_DistanceSquared = 0.01f;
};
