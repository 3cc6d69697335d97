// The label window over a visual or an avatar: its type mask says what it shows (loading mark,
// station pointers, name plates and the rest). It keeps its owner visual, user data and index; a
// loading mark goes when its visual can be rendered, and a label left with nothing to show ends
// itself. Drawing comes with the windows' own layouts. Main thread only.
#pragma once

#include "scene/sgs_scene_label.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class SGD_User;
class SGS_Visual;

class SGS_Label : public SGS_Menu, public SGS_SceneLabel
{
    RTTI_DECLARE_CLASS(SGS_Label)

public:
    SGS_Label();
    ~SGS_Label() override;

    void Label_Start(uint64_t typeMask, RTTI_Node* owner, RTTI_Node* userData) override;

    uint64_t Label_GetTypeMask() const { return m_TypeMask; }
    int32_t Label_GetIndex() const { return m_Index; }
    void Label_SetIndex(int32_t index) override { m_Index = index; }
    SGS_Visual* Label_GetVisual() const;
    SGD_User* Label_GetUser() const;
    int32_t Label_IsStarted() const { return m_Started; }

    void OnVisualCanBeRenderedImplementation(const EVS_RecordT<>& record);

private:
    uint64_t m_TypeMask = 0;
    int32_t m_Index = -1;
    int32_t m_Started = 0;
    RTTI_Reference<SGS_Visual> m_Visual;
    RTTI_Reference<SGD_User> m_User;
    EVS_HandlerTemplate<SGS_Label> m_CanBeRenderedHandler;
};
