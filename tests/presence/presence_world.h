// The presence tests' world: the program's own database (content/dab-tarvo.des) turned into its
// binary form and packed into a depot by the pack builder, loaded from the depot into a scene
// graph with the real factory, so the record nodes come from the program's templates; a frame
// collects the deferred deletions. The trace records the events of watched nodes in firing order.
#pragma once

#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_factory.h"
#include "asset/sga_asset_services.h"
#include "base/mat_vector.h"
#include "base/os_string_conversion.h"
#include "data/dab_database.h"
#include "files/mos_pack_file.h"
#include "pack_writer.h"
#include "support/data_big_depot.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using PresenceText = MOS_StringT<24, 1>;

// Records "<name>" or "<name> <arg> ..." for every firing of the watched events.
class PresenceTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(PresenceTrace, "PresenceTrace", RTTI_Node)

public:
    template <class... A> void Watch(EVS_EventT<A...>& event, RTTI_Node* sender, const std::string& name)
    {
        m_Handlers.push_back(std::make_unique<EVS_HandlerTemplate<PresenceTrace>>());
        m_Names[&event] = name;
        EVS_Connect(event, sender, this, *m_Handlers.back(), &PresenceTrace::On<A...>);
    }
    template <class... A> void On(const EVS_RecordT<A...>& record)
    {
        std::string line = m_Names[record.m_Event];
        Append(line, record, std::index_sequence_for<A...>{});
        m_Lines.push_back(line);
    }
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }

    std::vector<std::string> m_Lines;

private:
    template <class R, size_t... I>
    static void Append(std::string& line, const R& record, std::index_sequence<I...>)
    {
        ((line += " " + Format(record.template Arg<I>())), ...);
    }
    static std::string Format(const PresenceText& text) { return Narrow(text); }
    static std::string Format(const PresenceText* text) { return text ? Narrow(*text) : std::string("null"); }
    static std::string Format(float value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", double(value));
        return buffer;
    }
    static std::string Format(const MAT_Vector3& v)
    {
        return Format(v.x) + "," + Format(v.y) + "," + Format(v.z);
    }
    template <class T> static std::string Format(const T& value) { return std::to_string(int64_t(value)); }

    std::vector<std::unique_ptr<EVS_HandlerTemplate<PresenceTrace>>> m_Handlers;
    std::map<const EVS_Event*, std::string> m_Names;
};

// The interface controller's integer events by name.
class UiRecorder : public RTTI_Node, public SGA_InterfaceEvents
{
public:
    RTTI_Node* InterfaceEvents_GetSender() override { return this; }
    void InterfaceEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        m_Events.push_back(Narrow(std::u16string_view(name.m_Text, size_t(name.m_Length))) + " " +
                           std::to_string(value));
    }
    std::vector<std::string> m_Events;
};

// The depot of the world: the program's database in its binary form with the program's layouts
// and the pictures made for them (the scene windows that the tests start load them). Built once
// per process from the content folders, which do not change while the tests run; each world
// writes and opens its own copy. error says why it could not be built.
struct PresenceDepot
{
    std::vector<uint8_t> bytes;
    std::string error;

    static const PresenceDepot& Get()
    {
        static const PresenceDepot depot = Build();
        return depot;
    }

private:
    static PresenceDepot Build()
    {
        PresenceDepot made;
        const std::string source = std::string(TARVO_TEST_FIXTURES) + "/../../content/dab-tarvo.des";
        std::ifstream in(source, std::ios::binary);
        const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (text.empty())
        {
            made.error = "cannot read " + source;
            return made;
        }
        std::string error;
        const std::vector<uint8_t> binary = Pack_DesToBinary(text, error);
        if (binary.empty())
        {
            made.error = "the database could not be converted: " + error;
            return made;
        }
        std::vector<PackItem> items;
        std::vector<std::string> folders{std::string(TARVO_TEST_FIXTURES) + "/../../content/gui"};
        const std::string generated = std::string(TARVO_GENERATED_CONTENT) + "/gui";
        if (std::filesystem::exists(generated)) folders.push_back(generated);
        if (!Pack_CollectFolders(folders, false, items, error))
        {
            made.error = "the layouts could not be collected: " + error;
            return made;
        }
        for (PackItem& item : items) item.path = "gui/" + item.path;
        items.push_back({"dab-tarvo.des~", binary});
        made.bytes = Pack_Build(items, PackOptions());
        if (made.bytes.empty()) made.error = "the depot could not be built";
        return made;
    }
};

class PresenceWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("tarvo_presence_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const PresenceDepot& depot = PresenceDepot::Get();
        ASSERT_TRUE(depot.error.empty()) << depot.error;
        const std::filesystem::path file = m_Folder / "presence.big";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(depot.bytes.data()), std::streamsize(depot.bytes.size()));
        // The depot that the last world opened, when its bytes are still the ones written here.
        MOS_PackFile::Depot* packed = std::exchange(KeptDepot(), nullptr);
        if (!packed) packed = new MOS_PackFile::Depot(OS_ToFileName(file.u16string()), 0x22);
        ASSERT_TRUE(packed->Depot_IsOpen());
        ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(packed));

        m_Graph.SceneGraph_Create(u"tarvo");
        ASSERT_EQ(m_Graph.Append(u"dab-tarvo.des", 0, Root(), 0), 1);
        ASSERT_NE(Root()->Node_GetChildByPath(u"data.template.user", 0), nullptr);
        m_Holder = Factory()->Node_Create(u"dab_node", u"presencetest", 0);
        Root()->Node_ChildAttach(m_Holder);
    }
    void TearDown() override
    {
        if (m_Holder) Factory()->Factory_DeleteNode(&m_Holder, 0, 1);
        Frame();
        m_Graph.SceneGraph_Create(u"gone");
        // The world's depot is held in memory and the same in every world of the process: it
        // leaves the pack and serves the next world, which saves reading and checking it again.
        // A test that deleted the pack's depots deleted it too; the next world opens a new one.
        MOS_PackFile& pack = MOS_PackFile::GetInstance();
        MOS_PackFile::Depot* depot = pack.PackFile_FindDepotByName(OS_ToFileName((m_Folder / "presence.big").u16string()));
        if (depot && pack.PackFile_RemoveDepot(depot)) KeptDepot() = depot;
        test_data_big::DeleteDepots();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Out of the pack between two worlds; reachable from here, so never a leak.
    static MOS_PackFile::Depot*& KeptDepot()
    {
        static MOS_PackFile::Depot* kept = nullptr;
        return kept;
    }

    DAB_Node* Root() const { return m_Graph.SceneGraph_GetRoot(); }
    SGB_Factory* Factory() const { return m_Graph.SceneGraph_GetFactory(); }
    DAB_DataBase* DataBase() const { return m_Graph.SceneGraph_GetDataBase(); }

    // A node made from the template and kept below the test's holder node; null (a failure) when
    // the template is missing or of another class.
    template <class T> T* Make(const char16_t* templatePath, const char16_t* name = u"made")
    {
        int32_t code = 0;
        DAB_Node* node = DataBase()->DataBase_ReadNodeFromString(templatePath, name, &code);
        EXPECT_TRUE(RTTI_IsKindOf(node, T::GetStaticClass())) << Narrow(templatePath);
        if (!RTTI_IsKindOf(node, T::GetStaticClass())) return nullptr;
        m_Holder->Node_ChildAttach(node);
        return static_cast<T*>(node);
    }
    // Moves the children of the program's definition of the presence client (its list nodes and
    // values) below the node, as the client made from the definition holds them.
    void AdoptPresenceDefinition(DAB_Node* presence)
    {
        DAB_Node* definition = Root()->Node_GetChildByPath(u"presence.presencecontroller", 0);
        ASSERT_NE(definition, nullptr);
        while (definition->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* child = definition->Node_GetChildAt(0);
            definition->Node_ChildDetach(child);
            presence->Node_ChildAttach(child);
        }
    }
    // The end of a frame: deferred deletions happen.
    void Frame() { Factory()->Factory_GarbageCollect(); }

    LogCapture m_Log;
    SwitchTable m_Switches;
    std::filesystem::path m_Folder;
    APP_SceneGraph m_Graph;
    DAB_Node* m_Holder = nullptr;
    PresenceTrace m_Trace;
};
