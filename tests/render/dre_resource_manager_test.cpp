/*
 * Checks how the resource manager picks the key a resource is registered under, when two requests
 * share one object, and when objects die. A request passes a name and a mode; the helpers read the
 * resulting key back from the node and compare it with the name the resource itself keeps. Unique
 * keys draw on a counter that outlives a single manager, so expected numbers are worked out from a
 * probe just before use instead of being written down. The later tests cover references,
 * collection and the thread the collector may run on.
 */
#include "render/dre_resource_manager.h"

#include "base/mos_terminate.h"
#include "render/dre_color.h"
#include "render/dre_frame_buffer.h"
#include "render/dre_mesh.h"
#include "render/dre_texture.h"
#include "render/material/dre_material.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{

using Name = MOS_StringT<24, 1>;

// Casts each stored character to char, so the result is exact for the ASCII names used here and
// would lose anything wider.
std::string Text(const Name& s)
{
    std::string out;
    for (int32_t i = 0; i < s.StringMemory_GetLength(); ++i) out += char(s.StringMemory_GetText()[i]);
    return out;
}

// Reads the name the node is registered under, which may differ from m_Name: a unique "wall" keeps
// "wall" as m_Name but has a key such as "wall-12".
std::string Key(const RTTI_Node* node)
{
    return Text(node->Node_GetManagedName(MOS_StringT_GetEmpty()));
}

// The number the next unique key will carry.
int NextUniqueNumber()
{
    // Asking for a unique name uses up a number. If the probe comes back as "probe-41", cutting
    // its six leading characters leaves 41 and the next key carries 42. The answer goes stale as
    // soon as another unique name is made.
    std::string probe = Text(RTTI_Manager::Manager_MakeUniqueName(Name("probe")));
    return std::stoi(probe.substr(6)) + 1;
}

TEST(ResourceManager, KeyRules)
{
    struct Case
    {
        int32_t mode;
        uint32_t flags;
        const char* name;
        bool unique;
    };
    // Mode 0 gives a new object even with the share flag, mode 2 follows the flag, and 1, 3 and -1
    // look the name up without it. An empty name gives a new object in modes 1 and 2 although the
    // flag is set.
    const Case cases[] = {
        {0, DRE_ResourceManager::FLAG_SHARE, "wall", true},  {1, 0, "wall", false},
        {2, DRE_ResourceManager::FLAG_SHARE, "wall", false}, {2, 0, "wall", true},
        {3, 0, "wall", false},                               {-1, 0, "wall", false},
        {1, DRE_ResourceManager::FLAG_SHARE, "", true},      {2, DRE_ResourceManager::FLAG_SHARE, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.flags) + " '" + c.name + "'");
        // A fresh manager per case, because a "wall" left by an earlier row would be found by name
        // and blur the result.
        DRE_ResourceManager manager;
        manager.m_Flags = c.flags;
        DRE_Texture* first = manager.ResourceManager_GetTexture(Name(c.name), c.mode);
        DRE_Texture* second = manager.ResourceManager_GetTexture(Name(c.name), c.mode);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first != second, c.unique);
        EXPECT_EQ(Text(first->m_Name), c.name); // the resource keeps the name as given
        std::string key = Key(first);
        if (!c.unique)
            EXPECT_EQ(key, c.name);
        else if (*c.name)
            EXPECT_EQ(key.rfind(std::string(c.name) + "-", 0), 0u) << key;
        else
            EXPECT_EQ(key[0], '#') << key;
    }
}

TEST(ResourceManager, UniqueKeysCountAcrossManagersAndNeverMeetANameRegisteredByHand)
{
    DRE_ResourceManager a, b;
    // Call this before the requests it predicts; each call moves the counter on by one itself.
    int n = NextUniqueNumber();
    EXPECT_EQ(Key(a.ResourceManager_GetTexture(Name(""), 1)), "#" + std::to_string(n));
    EXPECT_EQ(Key(b.ResourceManager_GetTexture(Name(""), 1)), "#" + std::to_string(n + 1));

    // "wall-<next>" is taken by name; the unique request for wall counts on past it.
    n = NextUniqueNumber();
    std::string taken = "wall-" + std::to_string(n);
    DRE_Texture* byHand = new DRE_Texture(Name("wall"));
    ASSERT_EQ(a.Manager_InsertNode(byHand, Name(taken.c_str()), 0), RTTI_Manager::INSERT_RESULT::IR_SUCCEEDED);
    DRE_Texture* unique = a.ResourceManager_GetTexture(Name("wall"), 0);
    ASSERT_NE(unique, nullptr);
    EXPECT_NE(unique, byHand);
    EXPECT_EQ(Key(unique), "wall-" + std::to_string(n + 1));
    // Taken in another class counts too: keys of unique requests are unique in the manager.
    n = NextUniqueNumber();
    // Mode 1 registers the mesh under exactly this name, which occupies the number the next
    // texture request would have taken.
    ASSERT_NE(a.ResourceManager_GetMesh(Name(("wall-" + std::to_string(n)).c_str()), 1), nullptr);
    EXPECT_EQ(Key(a.ResourceManager_GetTexture(Name("wall"), 0)), "wall-" + std::to_string(n + 1));
    // A later request by name finds neither unique resource.
    DRE_Texture* named = a.ResourceManager_GetTexture(Name("wall"), 1);
    EXPECT_NE(named, unique);
    EXPECT_EQ(Key(named), "wall");
}

// Class and name together identify a resource, so "brick" can be a texture and a mesh at once.
// Resource_IsNew answers true on the first lookup after creation and false from the second one on.
TEST(ResourceManager, KeysArePerClassAndTheNewBitIsSeenOnce)
{
    DRE_ResourceManager manager;
    DRE_Texture* texture = manager.ResourceManager_GetTexture(Name("brick"), 1);
    DRE_Mesh* mesh = manager.ResourceManager_GetMesh(Name("brick"), 1);
    ASSERT_TRUE(texture && mesh);
    EXPECT_NE(static_cast<RTTI_Node*>(texture), static_cast<RTTI_Node*>(mesh));
    EXPECT_TRUE(texture->Resource_IsNew());
    EXPECT_EQ(manager.ResourceManager_GetTexture(Name("brick"), 1), texture);
    EXPECT_FALSE(texture->Resource_IsNew());
    EXPECT_TRUE(mesh->Resource_IsNew());

    DRE_FrameBuffer* frame = manager.ResourceManager_GetFrameBuffer(Name("shadowbuffer"), 2);
    // Both getters lead to the same object, so a shadow buffer shares class and key space with
    // frame buffers.
    EXPECT_EQ(manager.ResourceManager_GetShadowBuffer(Name("shadowbuffer"), 2), frame);
    EXPECT_EQ(frame->GetClass(), DRE_FrameBuffer::GetStaticClass());

    DRE_Color* colour = manager.ResourceManager_GetColor(Name("tint"), 1);
    EXPECT_EQ(colour->m_Color.r + colour->m_Color.g + colour->m_Color.b + colour->m_Color.a, 4.0f);
    EXPECT_NE(manager.ResourceManager_GetMaterial(Name("tint"), 1), nullptr);

    int32_t w = 0, h = 0;
    manager.ResourceManager_GetMaxTextureSize(w, h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(manager.ResourceManager_GetMaxTriangles(), 16384);
    EXPECT_EQ(manager.ResourceManager_GetMaxVertices(), 16384);
}

TEST(ResourceManager, CollectionDeletesWhatNobodyReferences)
{
    RTTI_Class* textures = DRE_Texture::GetStaticClass();
    // Counts are compared with this starting value, since textures made elsewhere in the process
    // would upset absolute numbers.
    const int32_t before = textures->Class_GetInstanceCount(1);
    auto manager = std::make_unique<DRE_ResourceManager>();
    manager->ResourceManager_GetTexture(Name("loose"), 1);
    RTTI_Reference<DRE_Texture> held(manager->ResourceManager_GetTexture(Name("held"), 1));
    RTTI_Reference<DRE_Texture> released(manager->ResourceManager_GetTexture(Name("released"), 1));
    EXPECT_EQ(textures->Class_GetInstanceCount(1), before + 3);

    manager->ResourceManager_ReleaseResource(nullptr);
    DRE_Texture* gone = released.Get();
    // Releasing empties the references that already point at the resource, but the object lives on
    // until the next collection; that is why gone can still be assigned below.
    manager->ResourceManager_ReleaseResource(gone);
    EXPECT_FALSE(released);
    released = gone; // a released resource takes no new references
    EXPECT_FALSE(released);

    manager->ResourceManager_CollectGarbage();
    // Three were made; "loose" and "released" have no reference left and go, so one remains.
    EXPECT_EQ(textures->Class_GetInstanceCount(1), before + 1);
    ASSERT_TRUE(held);
    EXPECT_EQ(Key(held.Get()), "held");
    EXPECT_NE(manager->ResourceManager_GetTexture(Name("loose"), 1), nullptr); // made anew
    // Deleting the manager deletes every resource, referenced or not.
    manager.reset();
    EXPECT_FALSE(held);
    EXPECT_EQ(textures->Class_GetInstanceCount(1), before);
}

TEST(ResourceManager, TheMainManagerIsCollectedOnItsOwnThreadOnly)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    DRE_ResourceManager manager;
    manager.ResourceManager_SetMainThreadOnly();
    manager.ResourceManager_CollectGarbage(); // fine here
    // With a recovery point set, termination arrives as an exception that can be caught instead of
    // ending the process.
    MOS_RecoveryPoint_Set();
    bool stopped = false;
    std::thread other(
        [&]
        {
            // The catch has to sit inside the thread function, as an exception leaving it would
            // call std::terminate.
            try
            {
                manager.ResourceManager_CollectGarbage();
            }
            catch (const MOS_TerminateException&)
            {
                stopped = true;
            }
        });
    // Joining first makes the write to stopped visible here and finishes the other thread before
    // the manager is destroyed.
    other.join();
    EXPECT_TRUE(stopped);
    // The stop on the other thread also stays pending for this one. It is consumed here, and the
    // lines below clear the remaining state so that later tests start without it.
    EXPECT_THROW(MOS_Terminate_CheckPending(), MOS_TerminateException);
    MOS_RecoveryPoint_Clear();
    MOS_Terminate_ClearTexts();
    MOS_CheckFlag = 1;
#else
    GTEST_SKIP() << "checked in sanitizer builds";
#endif
}

} // namespace
