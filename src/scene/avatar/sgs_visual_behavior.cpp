// The visual's behaviour manager and the behaviour handler of its data node.
#include "scene/avatar/sgs_visual.h"

#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"

// Gives a visual its behaviour manager on first demand and routes behaviour requests and texts to
// it. The manager is read from a template node, kept in m_BehaviorManager, attached as a child and
// told its visual; that first call also enters the visual in the scene's simulate list. The
// methods that ask for, create or receive behaviours go through this getter, so each of them can
// bring the manager into being and has to cope with null when no usable template is found.
SGS_BehaviorManager* SGS_Visual::Visual_GetBehaviorManager()
{
    if (RTTI_Node* node = m_BehaviorManager.Get())
        return RTTI_IsKindOf(node, SGS_BehaviorManager::GetStaticClass())
                   ? static_cast<SGS_BehaviorManager*>(node)
                   : nullptr;
    SGS_BehaviorManager* manager = nullptr;
    if (DAB_DataBase* base = SGS_GetSceneServices().dataBase)
    {
        int32_t code = 0;
        DAB_Node* node = base->DataBase_ReadNodeFromString(MOS_StringTemp(u"scene.template.behaviormanager"),
                                                           MOS_StringTemp(u"behaviormanager"), &code);
        if (RTTI_IsKindOf(node, SGS_BehaviorManager::GetStaticClass()))
            manager = static_cast<SGS_BehaviorManager*>(node);
        else if (node)
        {
            // A template of another class leaves the manager missing.
            if (DAB_Factory* factory = base->DataBase_GetFactory()) factory->Factory_DeleteNode(&node, 0, 1);
        }
    }
    // Without a manager the member stays empty, so the next call reads the template again. The
    // simulate entry below is made in either case.
    if (manager)
    {
        m_BehaviorManager = manager;
        Node_ChildAttach(manager);
        manager->BehaviorManager_SetVisual(this);
    }
    // Listed once: adding again would move the visual behind the members still to be simulated.
    if (SGS_Scene* scene = Member_GetScene())
    {
        RTTI_List* simulated = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_SIMULATE, 0);
        if (!simulated || !simulated->List_Contains(this)) scene->Scene_SetSimulated(this, 1);
    }
    return manager;
}

SGS_Behavior* SGS_Visual::Visual_GetActiveBehavior()
{
    SGS_BehaviorManager* manager = Visual_GetBehaviorManager();
    return manager ? manager->BehaviorManager_GetActiveBehavior() : nullptr;
}

SGS_Behavior* SGS_Visual::Visual_CreateBehavior(const MOS_StringTemp& className, int32_t localOnly)
{
    SGS_BehaviorManager* manager = Visual_GetBehaviorManager();
    return manager ? manager->BehaviorManager_BehaviorCreate(className, localOnly, nullptr) : nullptr;
}

SGS_UserWalk* SGS_Visual::Visual_CreateWalkBehavior(int32_t localOnly)
{
    SGS_Behavior* behavior = Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserWalk"), localOnly);
    // A behaviour of another class is reported as null here but is not removed from the manager.
    return RTTI_IsKindOf(behavior, SGS_UserWalk::GetStaticClass()) ? static_cast<SGS_UserWalk*>(behavior)
                                                                   : nullptr;
}

void SGS_Visual::OnBehaviorChangedImplementation(const EVS_RecordT<Text, int64_t>& record)
{
    const Text& text = record.Arg<0>();
    const int64_t time = record.Arg<1>();
    float age = 0.0f;
    // A text sent without time goes on unread.
    if (time != -1)
    {
        // The message is parsed only to check that the text holds chunks and to turn the server
        // time into an age. A timed text without chunks is dropped before any manager is made; the
        // manager receives the text itself, not this message.
        const SGS_Behavior::Message message(MOS_StringTemp(text), 0.0f, 0.0f);
        if (!message.ChunkedData_HasChunks()) return;
        age = message.Message_GetStampAge(time);
    }
    if (SGS_BehaviorManager* manager = Visual_GetBehaviorManager())
        manager->BehaviorManager_ReceiveText(MOS_StringTemp(text), age);
}
