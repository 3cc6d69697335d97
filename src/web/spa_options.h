// The options that the web application reads and writes, on the options node the caller passes.
// A child that is missing or of another class gives 0 or the empty text, and is never created;
// the setters go through the value nodes' own setters. Main thread.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

class DAB_Node;

int32_t SPA_GetRenderQuality(DAB_Node* options);
MOS_StringT<24, 1> SPA_GetSpaToken(DAB_Node* options);
// 1 when "testserver" is not 0.
int32_t SPA_GetTestServer(DAB_Node* options);
void SPA_SetSpaToken(DAB_Node* options, const MOS_StringTemp& text);
void SPA_SetTestServer(DAB_Node* options, int32_t flag);
void SPA_SetTunnelPresence(DAB_Node* options, const MOS_StringTemp& text);
void SPA_SetTunnelScene(DAB_Node* options, const MOS_StringTemp& text);
