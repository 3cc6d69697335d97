#include "web/spa_arc_interface.h"

#include "data/jsn_json.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/spa_messages.h"
#include "web/spa_web_interface.h"

#include <cmath>

RTTI_DEFINE_CLASS(SPA_ArcInterface, "SPA_ArcInterface", DAB_Node)

namespace
{
// The array member when it holds exactly count elements, else null.
const JSN_Array* ArcArray(const JSN_Section& root, const char16_t* name, int32_t count)
{
    const JSN_Section::Connector* member = root.Section_FindMember(JSN_View(name));
    const JSN_Array* array = member ? JSN_Node::Node_AsArray(member->Connector_GetChild()) : nullptr;
    return array && array->Node_GetCount() == count ? array : nullptr;
}

// The element as a float: a real or an integer; 0 for another kind.
float ArcNumber(const JSN_Array& array, int32_t index)
{
    const JSN_Value* value = JSN_Node::Node_AsValue(array.Node_GetChildConst(index));
    if (!value) return 0.0f;
    if (value->Value_GetKind() == JSN_Value::KIND_NUMBER) return static_cast<float>(value->Value_GetNumber());
    if (value->Value_GetKind() == JSN_Value::KIND_INTEGER) return static_cast<float>(value->Value_GetInteger());
    return 0.0f;
}

// The placement of a 16-number matrix in the web side's column order; a value that is not finite
// counts as 0.
MAT_CoordinateSystem ArcPlacement(const JSN_Array& array)
{
    float m[16];
    for (int32_t i = 0; i < 16; ++i)
    {
        m[i] = ArcNumber(array, i);
        if (!std::isfinite(m[i])) m[i] = 0.0f;
    }
    const MAT_Matrix4 matrix = MAT_Matrix4::Matrix4_FromWebColumns(
        {m[0], m[1], m[2], m[3]}, {m[4], m[5], m[6], m[7]}, {m[8], m[9], m[10], m[11]}, {m[12], m[13], m[14], m[15]});
    return MAT_CoordinateSystem::CoordinateSystem_FromMatrix4(matrix, 0);
}
} // namespace

SPA_ArcInterface::SPA_ArcInterface()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SPA_ArcInterface::~SPA_ArcInterface()
{
    ArcInterface_Stop();
    ArcStateChanged.Event_DisconnectAll();
    ArcFrustum.Event_DisconnectAll();
    ArcTransformationsChanged.Event_DisconnectAll();
    ArcColorCorrectionChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SPA_ArcInterface::ArcInterface_Start(SPA_WebInterface* bridge)
{
    m_Handler.Handler_DisconnectAll();
    if (!bridge) return;
    EVS_Connect(bridge->ArcState, bridge, this, m_Handler, &SPA_ArcInterface::OnArcStateImplementation);
}

void SPA_ArcInterface::ArcInterface_Stop()
{
    m_Handler.Handler_DisconnectAll();
}

void SPA_ArcInterface::ArcInterface_SetState(int32_t state)
{
    if (state == m_State) return;
    m_State = state;
    ArcStateChanged.Event_Fire();
}

void SPA_ArcInterface::OnArcStateImplementation(const EVS_RecordT<const JSN_Json*>& record)
{
    const JSN_Json* document = record.Arg<0>();
    if (!document || document->Node_GetCount() == 0) return;
    ArcInterface_ReadState(*document);
    if (m_State != 0)
    {
        ArcInterface_ReadMatrices(*document);
        ArcInterface_ReadColorCorrection(*document);
    }
    if (m_State == 1 && m_Received == RECEIVED_ALL)
    {
        m_State = 4;
        ArcStateChanged.Event_Fire();
    }
}

int32_t SPA_ArcInterface::ArcInterface_ReadState(const JSN_Section& root)
{
    const int32_t state = SPA_ReadInt(root, u"state", 0);
    if (state == m_State) return 0;
    m_State = state;
    if (state <= 1) m_Received = 0;
    ArcStateChanged.Event_Fire();
    SGI_Role<SGI_Background>().Background_SetArActive(state != 0 ? 1 : 0);
    return 1;
}

int32_t SPA_ArcInterface::ArcInterface_ReadMatrices(const JSN_Section& root)
{
    if (const JSN_Array* projection = ArcArray(root, u"pmatrix", 16))
    {
        const float m0 = ArcNumber(*projection, 0);
        const float m5 = ArcNumber(*projection, 5);
        // A zero or unbounded scale gives no field of view.
        if (m0 != 0.0f && m5 != 0.0f && std::isfinite(m0) && std::isfinite(m5))
        {
            const float horizontal = 2.0f * std::atan(1.0f / m0);
            const float vertical = 2.0f * std::atan(1.0f / m5);
            m_Received |= RECEIVED_PROJECTION;
            ArcFrustum.Event_Fire(horizontal, vertical);
        }
        else if (GetClass()->Class_IsLogEnabled(RTTI_Class::LOG_WARN, GetClass()))
            GetClass()->Class_Log(RTTI_Class::LOG_WARN, "SPA_ArcInterface::ArcInterface_ReadMatrices",
                                  MOS_StringTemp(u"ar projection refused"));
    }
    const JSN_Array* camera = ArcArray(root, u"cmatrix", 16);
    const JSN_Array* anchor = ArcArray(root, u"amatrix", 16);
    if (camera)
    {
        m_Camera = ArcPlacement(*camera);
        m_Received |= RECEIVED_CAMERA;
    }
    if (anchor)
    {
        m_Anchor = ArcPlacement(*anchor);
        m_Received |= RECEIVED_ANCHOR;
    }
    if (!camera && !anchor) return 0;
    const MAT_Matrix4* matrix = &m_Matrix;
    const MAT_CoordinateSystem* cameraPointer = &m_Camera;
    const MAT_CoordinateSystem* anchorPointer = &m_Anchor;
    ArcTransformationsChanged.Event_Fire(matrix, cameraPointer, anchorPointer, 1.0f);
    return 1;
}

int32_t SPA_ArcInterface::ArcInterface_ReadColorCorrection(const JSN_Section& root)
{
    const JSN_Array* correction = ArcArray(root, u"colcorrection", 4);
    if (!correction) return 0;
    m_Color = {ArcNumber(*correction, 0), ArcNumber(*correction, 1), ArcNumber(*correction, 2)};
    m_ColorFactor = ArcNumber(*correction, 3);
    m_Received |= RECEIVED_COLOR;
    const PIG_Color::RGB_F32* color = &m_Color;
    ArcColorCorrectionChanged.Event_Fire(color, m_ColorFactor);
    return 1;
}
