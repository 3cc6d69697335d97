// Scenes of applets made for window tests: each from the program's scene template, kept below a
// holder node, begun for an owner of the applet type; all are deleted again with their owners.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "scene/sgs_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class AppletScenes
{
public:
    class Owner : public SGS_SceneOwner
    {
    public:
        Owner(DAB_Node* node, int32_t type) : m_Node(node), m_Type(type) {}
        DAB_Node* SceneOwner_GetNode() override { return m_Node; }
        int32_t SceneOwner_GetAppletType() const override { return m_Type; }
        DAB_Node* m_Node;
        int32_t m_Type;
    };

    // A scene named by the prefix and its number, for an owner of the applet type.
    SGS_Scene* Make(DAB_DataBase* dataBase, SGB_Factory* factory, DAB_Node* holder, int32_t appletType,
                    const std::u16string& prefix)
    {
        const std::u16string name = prefix + std::u16string(1, char16_t(u'a' + m_Scenes.size()));
        int32_t code = 0;
        DAB_Node* node = dataBase->DataBase_ReadNodeFromString(u"scene.template.scene", name.c_str(), &code);
        EXPECT_TRUE(RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()));
        auto* scene = static_cast<SGS_Scene*>(node);
        holder->Node_ChildAttach(scene);
        DAB_Node* ownerNode = factory->Node_Create(u"dab_node", name.c_str(), 0);
        m_OwnerNodes.push_back(ownerNode);
        m_Owners.push_back(std::make_unique<Owner>(ownerNode, appletType));
        scene->Scene_Begin(m_Owners.back().get());
        m_Scenes.push_back(scene);
        return scene;
    }
    void DeleteAll(SGB_Factory* factory)
    {
        for (SGS_Scene* scene : m_Scenes)
        {
            DAB_Node* node = scene;
            factory->Factory_DeleteNode(&node, 0, 1);
        }
        m_Scenes.clear();
        m_Owners.clear();
        for (DAB_Node* node : m_OwnerNodes) factory->Factory_DeleteNode(&node, 0, 1);
        m_OwnerNodes.clear();
    }
    const std::vector<SGS_Scene*>& Scenes() const { return m_Scenes; }

private:
    std::vector<SGS_Scene*> m_Scenes;
    std::vector<std::unique_ptr<Owner>> m_Owners;
    std::vector<DAB_Node*> m_OwnerNodes;
};
