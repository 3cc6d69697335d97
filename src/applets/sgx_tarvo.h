// The root applet "tarvo-0": the applet of the client's main scene. Its template's string item
// "skybox" names the six faces of that scene's sky. Main thread only.
#pragma once

#include "applets/sgx_applet.h"

#include <cstdint>
#include <vector>

class SGX_Tarvo : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Tarvo)

public:
    enum : uint32_t
    {
        TARVO_NEW_USER = 0x1,
    };

    SGX_Tarvo();
    ~SGX_Tarvo() override;

    // Starts the applet and dresses its scene.
    void Tarvo_Start();
    int32_t Applet_GetType() const override { return 0; }
    int32_t Applet_GetDeleteOrder() const override { return 2; }

    // The applet the user is in now (null: none marked).
    void Tarvo_SetCurrentApplet(SGX_Applet* applet) { m_CurrentApplet.Reference_Assign(applet); }
    SGX_Applet* Tarvo_GetCurrentApplet() const { return m_CurrentApplet.Get(); }
    // The current applet's scene glides to the offset (canvas units), every other applet's scene
    // to (0, 0), over 0.1 s; nothing without a current applet.
    void Tarvo_SetSceneOffset(const MAT_Vector2& offset);

    // A room's "show_text" text with the transaction id of its api push: recorded for the text
    // display that comes with the root applet's windows.
    void Tarvo_ShowText(const MOS_StringT<24, 1>& text, uint64_t transactionId);
    struct ShownText
    {
        MOS_StringT<24, 1> text;
        uint64_t transactionId = 0;
    };
    std::vector<ShownText> m_ShownTexts;

    // Bit 0: the user is new (the application controller resets the option "newuser" at shutdown).
    uint32_t m_TarvoFlags = 0;

private:
    RTTI_Reference<SGX_Applet> m_CurrentApplet;
};
