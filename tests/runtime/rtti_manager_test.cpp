/*
 * Checks a manager that owns named nodes and tracks whether they are referenced. Inserting a node
 * hands it over, so the tests allocate nodes with new and leave deletion to the manager. Counting
 * references move a node between the inserted, referenced and dereferenced states; these changes
 * fire NodeEvent and decide whether the name lookup finds the node. Listener turns events and
 * deletions into one text log, so that their order can be compared as a whole. The later tests
 * move nodes between managers, one at a time and by merging a whole manager.
 */
#include "runtime/rtti_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ManagerState = RTTI_Manager::NODE_STATE;
using ManagerEvent = RTTI_Manager::NODE_EVENT;

class Resource : public RTTI_Node
{
    RTTI_DECLARE_CLASS(Resource)
public:
    explicit Resource(std::string name = "") : m_Name(std::move(name)) {}
    // A label for the log, independent of the name given to Manager_InsertNode. Two nodes can thus
    // share a managed name and still be told apart.
    std::string m_Name;
};
RTTI_DEFINE_CLASS(Resource, "T_MgrResource", RTTI_Node)

class Texture : public Resource
{
    RTTI_DECLARE_CLASS(Texture)
public:
    using Resource::Resource;
};
RTTI_DEFINE_CLASS(Texture, "T_MgrTexture", Resource)

class Shader : public Resource
{
    // A sibling of Texture: neither derives from the other, which the merge test needs for a name
    // clash between unrelated classes.
    RTTI_DECLARE_CLASS(Shader)
public:
    using Resource::Resource;
};
RTTI_DEFINE_CLASS(Shader, "T_MgrShader", Resource)

MOS_StringT<24, 1> Name(const char* text)
{
    MOS_StringT<24, 1> s;
    s += text;
    return s;
}

// Writes every manager event and every deletion of the watched nodes as "<event>:<name>".
class Listener : public RTTI_Node
{
public:
    using Record = EVS_RecordT<RTTI_Node*, ManagerEvent::ITEM const>;

    void Watch(RTTI_Manager& manager)
    {
        EVS_Connect(manager.NodeEvent, &manager, this, m_OnEvent, &Listener::OnEvent);
    }
    void WatchDeletion(Resource* node)
    {
        // Each watched node gets a handler of its own. The vector stores pointers, so a handler
        // keeps its address when the vector grows.
        auto* handler = new EVS_HandlerTemplate<Listener>;
        m_Handlers2.push_back(handler);
        EVS_Connect(node->NodeGetsDeleted, node, this, *handler, &Listener::OnDeleted);
        m_Deleting.push_back(node);
    }
    ~Listener() override
    {
        // Must come before the deletes: the events would otherwise still be connected to freed
        // handlers. It also has to happen here, while m_OnEvent and the log still exist, and not
        // after the members are destroyed.
        Node_DisconnectEvents(this);
        for (auto* h : m_Handlers2) delete h;
    }

    void OnEvent(const Record& record)
    {
        // Argument 0 is the node and argument 1 the event number. The cast requires that a watched
        // manager holds nothing but Resource nodes.
        m_Log.push_back(std::to_string(record.Arg<1>()) + ":" +
                        static_cast<Resource*>(record.Arg<0>())->m_Name);
    }
    void OnDeleted(const EVS_RecordT<>& record)
    {
        // This event has no arguments, so the sender is found by comparing the address of the
        // event with that of each watched node.
        for (Resource* node : m_Deleting)
            if (&node->NodeGetsDeleted == record.m_Event) m_Log.push_back("deleted:" + node->m_Name);
    }

    EVS_HandlerTemplate<Listener> m_OnEvent;
    std::vector<EVS_HandlerTemplate<Listener>*> m_Handlers2;
    std::vector<Resource*> m_Deleting;
    std::vector<std::string> m_Log;
};

using Log = std::vector<std::string>;

TEST(RttiManager, InsertRefusesNullAndManagedNodesWithoutEvents)
{
    RTTI_Manager manager;
    // Declared after the manager and therefore destroyed first, so it disconnects while the
    // manager is still alive.
    Listener listener;
    listener.Watch(manager);
    EXPECT_EQ(RTTI_Manager::INSERT_RESULT::IR_NODE_IS_NULL,
              manager.Manager_InsertNode(nullptr, Name("a"), 0));
    auto* a = new Resource("a");
    // With 1 as the last argument the call reports what would happen without inserting, so the
    // real insertion below can still succeed.
    EXPECT_EQ(RTTI_Manager::INSERT_RESULT::IR_SUCCEEDED, manager.Manager_InsertNode(a, Name("a"), 1));
    EXPECT_EQ(nullptr, a->Node_GetManager()); // a check changes nothing
    EXPECT_EQ(RTTI_Manager::INSERT_RESULT::IR_SUCCEEDED, manager.Manager_InsertNode(a, Name("a"), 0));
    EXPECT_EQ(RTTI_Manager::INSERT_RESULT::IR_NODE_ALREADY_MANAGED,
              manager.Manager_InsertNode(a, Name("b"), 0));
    RTTI_Manager other;
    EXPECT_EQ(RTTI_Manager::INSERT_RESULT::IR_NODE_ALREADY_MANAGED,
              other.Manager_InsertNode(a, Name("b"), 0));
    EXPECT_EQ(&manager, a->Node_GetManager());
    EXPECT_EQ(0, MOS_StringTemp(a->Node_GetManagedName(Name("none"))).StringTemp_Compare(u"a"));
    // One event in all: neither the check nor any refused insertion fires.
    EXPECT_EQ((Log{"0:a"}), listener.m_Log);
    EXPECT_EQ(0, MOS_StringTemp(ManagerState::GetStaticEnumByString()->EnumByString_GetString(2))
                     .StringTemp_Compare(u"NS_DEREFERENCED"));
}

TEST(RttiManager, ReferencesMoveTheStateAndNameLookup)
{
    RTTI_Manager manager;
    Listener listener;
    listener.Watch(manager);
    auto* a = new Texture("a");
    manager.Manager_InsertNode(a, Name("a"), 0);
    const RTTI_Class* base = Resource::GetStaticClass();
    EXPECT_EQ(ManagerState::NS_INSERTED, manager.Manager_GetNodeState(a));
    EXPECT_EQ(a, manager.Manager_FindNode(base, Name("a"))); // a base class finds the derived node
    // Managed names are case-sensitive, unlike class names in the factory.
    EXPECT_EQ(nullptr, manager.Manager_FindNode(base, Name("A")));

    // The state changes with the first reference and with the last release. The second reference
    // and the first release therefore leave no entry in the log.
    RTTI_Reference<RTTI_Node> first(a), second(a);
    EXPECT_EQ(ManagerState::NS_REFERENCED, manager.Manager_GetNodeState(a));
    EXPECT_EQ(a, manager.Manager_FindNode(base, Name("a")));
    first.Reference_Release();
    EXPECT_EQ(ManagerState::NS_REFERENCED, manager.Manager_GetNodeState(a));
    second.Reference_Release();
    EXPECT_EQ(ManagerState::NS_DEREFERENCED, manager.Manager_GetNodeState(a));
    // A dereferenced node is still managed but no longer found by name, whereas a freshly inserted
    // one is found before it has any reference. A new reference makes it visible again.
    EXPECT_EQ(nullptr, manager.Manager_FindNode(base, Name("a")));
    first = a;
    EXPECT_EQ(ManagerState::NS_REFERENCED, manager.Manager_GetNodeState(a));
    EXPECT_EQ(a, manager.Manager_FindNode(RTTI_Node::GetStaticClass(), Name("a")));
    EXPECT_EQ((Log{"0:a", "1:a", "2:a", "1:a"}), listener.m_Log);

    CON_Array1D<RTTI_Node*, 0> nodes;
    // No managed node is of the manager's class, so the result is 0. The next call uses the base
    // class and finds the Texture.
    EXPECT_EQ(0, manager.Manager_CollectNodes(RTTI_Manager::GetStaticClass(), nodes));
    EXPECT_EQ(1, manager.Manager_CollectNodes(base, nodes));
    EXPECT_EQ(a, nodes[0]);
}

TEST(RttiManager, DeleteUnreferencedKeepsReferencedNodesAndFiresInOrder)
{
    RTTI_Manager manager;
    Listener listener;
    listener.Watch(manager);
    auto* inserted = new Resource("i");
    auto* referenced = new Resource("r");
    auto* dereferenced = new Resource("d");
    for (Resource* node : {inserted, referenced, dereferenced})
    {
        manager.Manager_InsertNode(node, Name(node->m_Name.c_str()), 0);
        listener.WatchDeletion(node);
    }
    RTTI_Reference<RTTI_Node> keep(referenced), watchD(dereferenced);
    {
        RTTI_Reference<RTTI_Node> once(dereferenced);
    }
    // The block above already gave back its reference, so this release is the last one and makes
    // the node dereferenced.
    watchD.Reference_Release();
    // With zeros the reference follows the node without counting, so the node can be deleted as
    // unreferenced and the watcher must then become null.
    watchD.Reference_Retarget(dereferenced, 0, 0); // a silent watcher: no state change
    EXPECT_EQ(ManagerState::NS_DEREFERENCED, manager.Manager_GetNodeState(dereferenced));
    listener.m_Log.clear();

    manager.Manager_DeleteUnreferenced();
    // Event 3 goes out for both nodes before either is deleted. Deletion then runs in the opposite
    // order, with event 4 directly before the node's own deletion event.
    EXPECT_EQ((Log{"3:i", "3:d", "4:d", "deleted:d", "4:i", "deleted:i"}), listener.m_Log);
    EXPECT_EQ(referenced, keep.Get());
    EXPECT_EQ(nullptr, watchD.Get());
    EXPECT_EQ(ManagerState::NS_REFERENCED, manager.Manager_GetNodeState(referenced));

    listener.m_Log.clear();
    // Here references do not protect a node: r is deleted and keep becomes null. The log shows no
    // event 2 for the lost reference.
    manager.Manager_DeleteAll();
    EXPECT_EQ(nullptr, keep.Get());
    EXPECT_EQ((Log{"3:r", "4:r", "deleted:r"}), listener.m_Log);
}

TEST(RttiManager, SecondNodeOfATakenNameIsManagedButNotFound)
{
    RTTI_Manager manager;
    auto* first = new Resource("1");
    auto* second = new Resource("2");
    manager.Manager_InsertNode(first, Name("same"), 0);
    // The insertion succeeds, but the name stays with the first node, which the lookup keeps
    // returning.
    manager.Manager_InsertNode(second, Name("same"), 0);
    EXPECT_EQ(first, manager.Manager_FindNode(Resource::GetStaticClass(), Name("same")));
    manager.Manager_GarbageNode(first);
    manager.Manager_CollectGarbage();
    // The name is free now, yet second does not take it over at once. It has to go through a state
    // change first.
    EXPECT_EQ(ManagerState::NS_INSERTED, manager.Manager_GetNodeState(second));
    RTTI_Reference<RTTI_Node> ref(second); // its next state change puts it into the name tree
    EXPECT_EQ(second, manager.Manager_FindNode(Resource::GetStaticClass(), Name("same")));
}

TEST(RttiManager, DirectDeletionOfAManagedNodeLeavesNoTrace)
{
    RTTI_Manager manager;
    auto* a = new Resource("a");
    manager.Manager_InsertNode(a, Name("a"), 0);
    // The node has to leave both the name lookup and the node list, or the manager's destructor
    // would delete it a second time.
    delete a;
    EXPECT_EQ(nullptr, manager.Manager_FindNode(Resource::GetStaticClass(), Name("a")));
    CON_Array1D<RTTI_Node*, 0> nodes;
    EXPECT_EQ(0, manager.Manager_CollectNodes(RTTI_Node::GetStaticClass(), nodes));
}

TEST(RttiManager, ImportNodeChecks)
{
    RTTI_Manager source, target, third;
    auto* a = new Resource("a");
    auto* b = new Resource("b");
    source.Manager_InsertNode(a, Name("a"), 0);
    third.Manager_InsertNode(b, Name("b"), 0);
    using R = RTTI_Manager::IMPORT_RESULT;
    EXPECT_EQ(R::IR_NODE_IS_NULL, target.Manager_ImportNode(&source, nullptr, 1));
    EXPECT_EQ(R::IR_SOURCE_MANAGER_IS_NULL, target.Manager_ImportNode(nullptr, a, 1));
    // b belongs to a third manager. The import is refused and b stays where it is.
    EXPECT_EQ(R::IR_NODE_NOT_IN_SOURCE_MANAGER, target.Manager_ImportNode(&source, b, 0));
    EXPECT_EQ(&third, b->Node_GetManager());
    // The check succeeds and a remains in the source manager.
    EXPECT_EQ(R::IR_SUCCEEDED, target.Manager_ImportNode(&source, a, 1));
    EXPECT_EQ(&source, a->Node_GetManager());

    Listener inSource, inTarget;
    inSource.Watch(source);
    inTarget.Watch(target);
    RTTI_Reference<RTTI_Node> ref(a);
    // Drops the event caused by ref, so that the log shows what the import itself fires in the
    // source, which is nothing.
    inSource.m_Log.clear();
    EXPECT_EQ(R::IR_SUCCEEDED, target.Manager_ImportNode(&source, a, 0));
    EXPECT_EQ(&target, a->Node_GetManager());
    EXPECT_EQ(ManagerState::NS_REFERENCED, target.Manager_GetNodeState(a));
    EXPECT_EQ(a, target.Manager_FindNode(Resource::GetStaticClass(), Name("a")));
    EXPECT_EQ(nullptr, source.Manager_FindNode(Resource::GetStaticClass(), Name("a")));
    EXPECT_EQ((Log{}), inSource.m_Log);
    // The node arrives with its name and its reference, so the target reports it as inserted and
    // then as referenced.
    EXPECT_EQ((Log{"0:a", "1:a"}), inTarget.m_Log);
}

TEST(RttiManager, ImportManagerMergesByName)
{
    // Both managers are on the heap because the test destroys them one by one and checks the
    // references in between.
    auto* target = new RTTI_Manager;
    auto* source = new RTTI_Manager;
    auto* mainTex = new Texture("main-tex");
    target->Manager_InsertNode(mainTex, Name("tex"), 0);
    auto* privateTex = new Texture("private-tex");
    auto* privateMesh = new Resource("private-mesh");
    auto* unused = new Resource("unused");
    source->Manager_InsertNode(privateTex, Name("tex"), 0);
    source->Manager_InsertNode(privateMesh, Name("mesh"), 0);
    source->Manager_InsertNode(unused, Name("unused"), 0);
    // The three references stand for three outcomes: toTex is redirected to the target's node,
    // toMesh follows its node into the target, and toUnused is turned into a silent watcher of a
    // node that gets deleted.
    RTTI_Reference<RTTI_Node> toTex(privateTex), toMesh(privateMesh), toUnused(unused);
    toUnused.Reference_Release();
    toUnused.Reference_Retarget(unused, 0, 0);

    Listener listener;
    listener.Watch(*target);
    target->Manager_ImportManager(source);
    EXPECT_EQ(mainTex, toTex.Get()); // the target's node wins
    // The losing node is not moved. It stays with the source and is deleted together with it
    // further down.
    EXPECT_EQ(source, privateTex->Node_GetManager());
    EXPECT_EQ(target, privateMesh->Node_GetManager());
    EXPECT_EQ(privateMesh, toMesh.Get());
    EXPECT_EQ(privateMesh, target->Manager_FindNode(RTTI_Node::GetStaticClass(), Name("mesh")));
    // The log names the moved node alone. There is no event for main-tex, although toTex now
    // points to it.
    EXPECT_EQ((Log{"0:private-mesh", "1:private-mesh"}), listener.m_Log);
    EXPECT_EQ(nullptr, toUnused.Get()); // the source's unreferenced nodes were deleted first

    // A node of another class under the same name does not take the references.
    auto* source2 = new RTTI_Manager;
    auto* otherClass = new Shader("tex-as-shader");
    source2->Manager_InsertNode(otherClass, Name("tex"), 0);
    RTTI_Reference<RTTI_Node> toOther(otherClass);
    target->Manager_ImportManager(source2);
    EXPECT_EQ(otherClass, toOther.Get());
    // The Shader moves over even though the target already has a Texture called tex, and toOther
    // keeps its node.
    EXPECT_EQ(target, otherClass->Node_GetManager());
    toOther.Reference_Release();
    delete source2;

    // Importing null or the manager itself must leave the target usable, since the checks below
    // still rely on its nodes.
    target->Manager_ImportManager(nullptr);
    target->Manager_ImportManager(target);
    RTTI_Reference<RTTI_Node> watchPrivate;
    watchPrivate.Reference_Retarget(privateTex, 0, 0);
    delete source; // the private copy dies with its manager
    EXPECT_EQ(nullptr, watchPrivate.Get());
    // Both references still count at this point and become null all the same when their nodes die
    // with the manager.
    delete target;
    EXPECT_EQ(nullptr, toMesh.Get());
    EXPECT_EQ(nullptr, toTex.Get());
}

TEST(RttiManager, UniqueNamesDrawFromOneCounter)
{
    // The counter is process-wide: tex-0 and #1 when this is the first use in the process.
    MOS_StringT<24, 1> first = RTTI_Manager::Manager_MakeUniqueName(Name("tex"));
    // An empty base name gives the form with # in place of a name and a dash.
    MOS_StringT<24, 1> second = RTTI_Manager::Manager_MakeUniqueName(MOS_StringT<24, 1>());
    std::u16string a(first.StringMemory_GetText(), size_t(first.StringMemory_GetLength()));
    std::u16string b(second.StringMemory_GetText(), size_t(second.StringMemory_GetLength()));
    ASSERT_EQ(0u, a.find(u"tex-"));
    ASSERT_EQ(0u, b.find(u"#"));
    // Skips the four characters of the tex- prefix, which the assertions above have established.
    // The rest is decimal digits, so narrowing them to char loses nothing.
    const int n = std::stoi(std::string(a.begin() + 4, a.end()));
    // Only the distance between the two numbers is checked, because earlier uses in the process
    // may have advanced the counter.
    EXPECT_EQ(n + 1, std::stoi(std::string(b.begin() + 1, b.end())));
}
} // namespace
