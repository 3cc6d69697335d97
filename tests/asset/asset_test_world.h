// The asset tests' world: one asset class per kind (files and smiley packs are the real classes),
// a factory that knows them, a database of templates, kind list nodes and options read from DES
// text, the asset controller under "asset.assetcontroller", a held clock and a memory system whose
// stress level the test sets.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/sga_animation_converter.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "asset/sga_skeleton_modifier.h"
#include "files/mos_stream.h"
#include "cache/cache_test_util.h"
#include "cache/mos_file_version.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "platform/app_memorys.h"
#include "platform/os_command_line.h"
#include "platform/thread_test_util.h"
#include "runtime/rtti_heart_beat.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A load data of one step that answers by the main file's first word: "corrupt" fails, "cancel"
// cancels, anything else loads.
class AssetTestData : public SGA_Asset::LoadData
{
public:
    // With a count of one, the whole verdict falls in step 0, which is why LoadData_Load ignores
    // its step argument.
    int32_t LoadData_GetStepCount() override { return 1; }
    bool LoadData_IsStepThreaded(int32_t) override { return true; }
    int32_t LoadData_Load(int32_t, SGA_AssetFiles& files) override
    {
        MOS_ReadFile in;
        std::string word;
        // At most 7 bytes are taken, the length of "corrupt", so a file holding "corrupted" also
        // compares equal below. When the file can't be opened, the word stays empty and the load
        // counts as a success; a test that wants a failure has to write the word into the main
        // file.
        if (in.ReadFile_Open(files.m_MainFile, 0))
            word.assign(reinterpret_cast<const char*>(in.ReadFile_GetData()), std::min<uint32_t>(in.ReadFile_GetLimit(), 7));
        if (word == "corrupt") return STEP_FAILED;
        // Only the first 6 characters are compared because the word can carry a seventh:
        // "cancel\n" still cancels. An empty or shorter word is no match and falls through to
        // loading.
        if (word.compare(0, 6, "cancel") == 0) return STEP_CANCEL;
        return STEP_CONTINUE;
    }
};

// While set, the test kinds are not ready for their data.
inline bool& AssetTestHoldData()
{
    // A local static of an inline function is one flag for the whole process, shared by the test
    // kinds of all translation units. SetUp and TearDown leave it alone, so a test that sets it
    // has to clear it again.
    static bool hold = false;
    return hold;
}

// Quality is pasted into the body of Asset_UsesQualitySuffix as an expression, so it may use that
// method's parameter and has to call it level. #Cls makes the class name the registered type name,
// the same text the template records in SetUp give as their type.
#define ASSET_TEST_KIND(Cls, Kind, Quality)                                                                  \
    class Cls : public SGA_Asset                                                                             \
    {                                                                                                        \
        RTTI_DECLARE_CLASS_INLINE(Cls, #Cls, SGA_Asset)                                                      \
    public:                                                                                                  \
        int32_t Asset_GetKind() const override { return Kind; }                                              \
        bool Asset_UsesQualitySuffix(int32_t level) const override { return Quality; }                       \
        LoadData* Asset_CreateLoadData() override { return new AssetTestData; }                              \
        bool Asset_IsReadyForData() const override { return !AssetTestHoldData(); }                          \
    };

// With level == 0 the suffix applies at level 0 and not at 1; the visual and avatar kinds below
// accept both. Kinds 3 and 5 are left out here because SGA_File and SGA_Smiley take those places
// in SetUp's template table.
ASSET_TEST_KIND(AssetTestAnimation, 0, level == 0)
ASSET_TEST_KIND(AssetTestVisual, 1, level == 0 || level == 1)
ASSET_TEST_KIND(AssetTestAvatar, 2, level == 0 || level == 1)
ASSET_TEST_KIND(AssetTestFace, 4, level == 0)
ASSET_TEST_KIND(AssetTestPoke, 6, level == 0)
ASSET_TEST_KIND(AssetTestTexture, 7, level == 0)
ASSET_TEST_KIND(AssetTestSound, 8, level == 0)
#undef ASSET_TEST_KIND

class AssetTestFactory : public SGB_Factory
{
public:
    // Registration happens in the constructor so that the classes are known before SetUp loads the
    // DES text that names them as types. A further test kind needs a line here as well as its
    // macro line.
    AssetTestFactory()
    {
        Factory_RegisterClass<AssetTestAnimation>();
        Factory_RegisterClass<AssetTestVisual>();
        Factory_RegisterClass<AssetTestAvatar>();
        Factory_RegisterClass<AssetTestFace>();
        Factory_RegisterClass<AssetTestPoke>();
        Factory_RegisterClass<AssetTestTexture>();
        Factory_RegisterClass<AssetTestSound>();
        Factory_RegisterClass<SGA_AssetLoader>();
    }
};

// A memory system that only reports the stress level the test gives it.
class AssetTestMemory : public APP_Memory
{
public:
    void Memory_GetReport(MOS_StringT<24, 1>& out) override { out = MOS_StringTemp(u"test"); }
    int32_t Memory_GetStressLevel() override { return m_Level; }
    // malloc may return null for a size of 0, so one byte is requested instead and null keeps
    // meaning that memory ran out.
    void* Memory_Alloc(uint64_t size, int32_t, void**) override { return std::malloc(size ? size : 1); }
    void Memory_Free(void* block) override { std::free(block); }

    int32_t m_Level = 0;
};

// Builds one DES record; the body goes inside the braces, so records passed as body become
// children. For example (1, "dab_node", "options") gives [n1] with t = "dab_node" and n =
// "options". Type and name are inserted without escaping, so they must not contain quotes. The
// index is the record's place among its siblings and starts at 0 again in each body.
inline std::string AssetTestRecord(int index, const std::string& type, const std::string& name,
                                   const std::string& body = "")
{
    return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + body + "}\n";
}

class AssetWorld : public ::testing::Test
{
protected:
    // Factory and database refer to each other: the database takes the factory's address, and the
    // factory gets its reference back once both are constructed.
    AssetWorld() : m_DataBase(u"tarvo", &m_Factory) { m_Factory.m_DataBase.Reference_Assign(&m_DataBase); }

    // Builds the tree as text, loads it, publishes the services and only then starts the
    // controller. A derived fixture has to set its switches and m_ExtraControllerRecords before
    // calling this. The switches are inserted rather than assigned, so a value set earlier for the
    // same key stays.
    void SetUp() override
    {
        // A derived fixture may have set switches of its own classes before.
        m_Switches.m_Values.insert(
            {{"-SGA_AssetController", "i,w,e"}, {"-SGA_AssetLoader", "w,e"}, {"-CON_EnumByString", "w"}});
        // The position in this table is the kind number: index 3 is "file", index 5 "smiley",
        // index 7 "texture". The list names below follow the same order, and the loop walks both
        // with one index, so a new kind has to be added to both tables and to the loop's count of
        // 9.
        const char* templates[][2] = {{"AssetTestAnimation", "animation"}, {"AssetTestVisual", "visual"},
                                      {"AssetTestAvatar", "avatar"},       {"SGA_File", "file"},
                                      {"AssetTestFace", "face"},           {"SGA_Smiley", "smiley"},
                                      {"AssetTestPoke", "poke"},           {"AssetTestTexture", "texture"},
                                      {"AssetTestSound", "sound"}};
        const char* lists[] = {"animations", "visuals", "avatars", "files", "faces",
                               "smilies",    "pokes",   "textures", "sounds"};
        std::string templateRecords, listRecords;
        for (int i = 0; i < 9; ++i)
        {
            templateRecords += AssetTestRecord(i, templates[i][0], templates[i][1]);
            listRecords += AssetTestRecord(i, "dab_node", lists[i]);
        }
        // The nesting gives the paths used later: "asset" holds "template" and "assetcontroller",
        // and "options" stands beside "asset" under the root. The controller's own children take
        // indices 0 to 2, which is why extra records begin at 3.
        const std::string text =
            AssetTestRecord(0, "dab_node", "asset",
                            AssetTestRecord(0, "dab_node", "template", templateRecords) +
                                AssetTestRecord(1, "SGA_AssetController", "assetcontroller",
                                                AssetTestRecord(0, "dab_node", "assets", listRecords) +
                                                    AssetTestRecord(1, "SGA_AssetLoader", "assetloader") +
                                                    AssetTestRecord(2, "dab_string", "PathTexture",
                                                                    "d0 = \"http://t.example.org/tex/\"\n") +
                                                    m_ExtraControllerRecords)) +
            AssetTestRecord(1, "dab_node", "options");
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process use the same name in turn, as TearDown removes the
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("tarvo_asset_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::filesystem::path file = m_Folder / "assets.des";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the database reads the file.
        std::ofstream(file, std::ios::binary) << text;
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs and therefore copes with a world that is only partly set up.
        ASSERT_EQ(m_DataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, Root(), 0), 1);

        m_Controller = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        ASSERT_NE(m_Controller, nullptr);
        m_Options = Root()->Node_GetChild(u"options", 0);
        // The services are global and point into this fixture. They are filled in before
        // AssetController_Start so that the start already finds them.
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.heartBeat = &m_Beat;
        services.dataBase = &m_DataBase;
        services.options = m_Options;
        services.assetController = m_Controller;
        services.commandLine = &m_CommandLine;
        services.memory = &m_Memory;
        m_Controller->AssetController_Start();
    }

    void TearDown() override
    {
        // The converter's and modifier's jobs live in the process; each world starts without them.
        SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
        SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
        // The fixture's members are destroyed after this, so the global pointers to them are reset
        // here and can't dangle into the next test.
        SGA_GetAssetServices() = SGA_AssetServices();
        std::error_code ignored;
        // The overload with an error code doesn't throw, so a folder that is missing or can't be
        // removed doesn't fail the test.
        std::filesystem::remove_all(m_Folder, ignored);
    }

    DAB_Node* Root() { return m_DataBase.DataBase_GetRoot(); }
    DAB_Node* List(int kind) { return m_Controller->AssetController_GetKindList(kind); }
    SGA_Asset* Request(int kind, const char16_t* name, uint32_t flags = 0, int32_t priority = 1)
    {
        return m_Controller->AssetController_RequestAsset(kind, MOS_StringTemp(name), flags, priority);
    }
    DAB_Node* Add(DAB_Node* parent, const char16_t* type, const char16_t* name)
    {
        DAB_Node* node = m_Factory.Node_Create(MOS_StringTemp(type), MOS_StringTemp(name), 1);
        parent->Node_ChildAttach(node);
        return node;
    }
    // The template of that name becomes one of the given class.
    void UseTemplateClass(const char16_t* type, const char16_t* name)
    {
        // The name has to be one of SetUp's template names, such as u"file", and the type a class
        // the factory can create. The old node goes first, so the two don't stand under the same
        // name.
        DAB_Node* templates = Root()->Node_GetChildByPath(u"asset.template", 0);
        DAB_Node* node = templates->Node_GetChild(name, 0);
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        Add(templates, type, name);
    }
    // The frame's deferred deletions.
    void EndFrame() { m_Factory.Factory_GarbageCollect(); }

    LogCapture m_Log;
    SwitchTable m_Switches;
    CachePlatform m_Platform; // the loader's cache folder lies in its temporary home
    ManualClock m_Clock;
    AssetTestMemory m_Memory;
    OS_CommandLine m_CommandLine;
    RTTI_HeartBeat m_Beat;
    // Declared before m_DataBase, whose constructor takes its address: members are constructed in
    // this order and destroyed in reverse, so the factory outlives the database.
    AssetTestFactory m_Factory;
    DAB_DataBase m_DataBase;
    // This pointer and m_Options are looked up in the loaded tree by SetUp and stay null until
    // then; the nodes belong to the tree, and the fixture doesn't delete them.
    SGA_AssetController* m_Controller = nullptr;
    DAB_Node* m_Options = nullptr;
    std::filesystem::path m_Folder;
    // Further children of the asset controller (DES records from index 3 on), set before SetUp.
    std::string m_ExtraControllerRecords;
};
