// The object info label: the small window over a placed item with a line of text and an icon that
// tells what kind of link the item carries. Drawing, observer and buttons come with the windows'
// own layouts. Main thread only.
#pragma once

#include "scene/sgs_scene_label.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class SGS_ObjectInfoLabel : public SGS_Menu, public SGS_SceneInfoLabel
{
    RTTI_DECLARE_CLASS(SGS_ObjectInfoLabel)

public:
    using Text = MOS_StringT<24, 1>;

    SGS_ObjectInfoLabel();
    ~SGS_ObjectInfoLabel() override;

    void ObjectInfoLabel_Start(SGS_Visual* visual) override;
    void ObjectInfoLabel_SetIcon(int32_t kind) override;
    void ObjectInfoLabel_SetText(const Text& text) override { m_Text = text; }

    SGS_Visual* ObjectInfoLabel_GetVisual() const;
    // The kind last given; the icon shown is none for kinds 0 and 9.
    int32_t ObjectInfoLabel_GetIconKind() const { return m_IconKind; }
    int32_t ObjectInfoLabel_ShowsIcon() const { return m_IconKind != ICON_NONE && m_IconKind != ICON_NO_LINK; }
    const Text& ObjectInfoLabel_GetText() const { return m_Text; }
    int32_t ObjectInfoLabel_IsStarted() const { return m_Started; }

private:
    RTTI_Reference<SGS_Visual> m_Visual;
    int32_t m_IconKind = ICON_NONE;
    int32_t m_Started = 0;
    Text m_Text;
};
