#include "web/spa_options.h"

#include "data/dab_node.h"
#include "data/dab_value.h"

namespace
{
void SpaSetString(DAB_Node* options, const char16_t* name, const MOS_StringTemp& text)
{
    if (auto* node = options ? options->FindNode<DAB_String>(MOS_StringTemp(name)) : nullptr)
        node->String_SetValue(text, 0);
}
} // namespace

int32_t SPA_GetRenderQuality(DAB_Node* options)
{
    const auto* node = options ? options->FindNode<DAB_S32>(MOS_StringTemp(u"renderquality")) : nullptr;
    return node ? node->S32_GetValue(0) : 0;
}

MOS_StringT<24, 1> SPA_GetSpaToken(DAB_Node* options)
{
    const auto* node = options ? options->FindNode<DAB_String>(MOS_StringTemp(u"spatoken")) : nullptr;
    return node ? MOS_StringT<24, 1>(node->String_GetValue(0)) : MOS_StringT<24, 1>();
}

int32_t SPA_GetTestServer(DAB_Node* options)
{
    const auto* node = options ? options->FindNode<DAB_S32>(MOS_StringTemp(u"testserver")) : nullptr;
    return node && node->S32_GetValue(0) != 0 ? 1 : 0;
}

void SPA_SetSpaToken(DAB_Node* options, const MOS_StringTemp& text)
{
    SpaSetString(options, u"spatoken", text);
}

void SPA_SetTestServer(DAB_Node* options, int32_t flag)
{
    if (auto* node = options ? options->FindNode<DAB_S32>(MOS_StringTemp(u"testserver")) : nullptr)
        node->S32_SetValue(flag ? 1 : 0, 0);
}

void SPA_SetTunnelPresence(DAB_Node* options, const MOS_StringTemp& text)
{
    SpaSetString(options, u"tunnelpresence", text);
}

void SPA_SetTunnelScene(DAB_Node* options, const MOS_StringTemp& text)
{
    SpaSetString(options, u"tunnelscene", text);
}
