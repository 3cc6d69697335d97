// The four actions of a chat balloon's menu, connected to the applet that opened it. Main thread
// only.
#pragma once

#include "runtime/evs_event.h"
#include "windows/sgs_balloon_menu.h"

// Connects translate, save, report text and report picture to the applet's handlers of the same
// names; `handlers` are four in that order.
template <class Applet>
void SGX_ConnectBalloonMenu(SGS_BalloonMenu* menu, Applet* applet, EVS_HandlerTemplate<Applet>* handlers)
{
    EVS_Connect(menu->TranslateText, menu, applet, handlers[0], &Applet::OnTranslateTextImplementation);
    EVS_Connect(menu->SaveFile, menu, applet, handlers[1], &Applet::OnSaveFileImplementation);
    EVS_Connect(menu->ReportTextAbuse, menu, applet, handlers[2], &Applet::OnReportTextAbuseImplementation);
    EVS_Connect(menu->ReportPictureAbuse, menu, applet, handlers[3],
                &Applet::OnReportPictureAbuseImplementation);
}
