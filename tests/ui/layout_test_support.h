// Test helpers for layout files: a scratch folder that is the current folder while a test runs, a
// test node with a localized text and a picture name that it swaps for the no-bitmap picture when
// its resources are made, and layout and text-resource writers.
#pragma once

#include "files/mos_pack_file.h"
#include "files/rti_archive.h"
#include "platform/os_windows.h"
#include "support/data_big_depot.h"
#include "ui/ui_test_support.h"
#include "ui/usi_file.h"
#include "ui/usi_node_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace ui_test
{

// A primitive with a localized "Text" and a "FileName" that "-usi_nobmp" replaces when resources
// are made, as picture nodes do.
class TestLabel : public USI_Node_Primitive
{
public:
    static const RTI_ClassDefinition* GetStaticClassDefinition()
    {
        static RTI_ClassDefinition definition(u"USI_Node_Primitive", u"UiTestLabel", &New, sizeof(TestLabel));
        return &definition;
    }
    const RTI_ClassDefinition* GetClassDefinition() const override { return GetStaticClassDefinition(); }
    static RTI_Class* New() { return new TestLabel(); }

    const char16_t* GetClassName() const override { return u"TestLabel"; }
    void Render() override {}
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem&, GEO_Box&) override { return 0; }
    USI_Node* PickNode(const MAT_Vector3&, uint32_t) override { return nullptr; }
    void DefineProperties(USI_PropertyList& list) override
    {
        USI_Node_Primitive::DefineProperties(list);
        list.AddProperty(u"Text", new USI_Property::PropertyText(&m_Text));
        list.AddProperty(u"FileName", new USI_Property::PropertyFile(&m_FileName));
    }
    void CreateResources(int32_t) override
    {
        ++m_Resources;
        if (USI_Node::Debug_NoBitmap) m_FileName = USI_Node::GetNoBitmapFileName();
    }
    USI_Node* Clone() override
    {
        auto* clone = static_cast<TestLabel*>(USI_Node_Primitive::Clone());
        clone->m_FileName = m_FileName;
        clone->TextProperty()->AssignData(*TextProperty());
        return clone;
    }
    void RTI_Serialize(RTI_Archive& archive) override
    {
        USI_Node_Primitive::RTI_Serialize(archive);
        archive.Archive_SerializeFileName(m_FileName);
        USI_Property::PropertyText* text = TextProperty();
        int32_t id = text->m_TextID;
        archive.Archive_SerializeTextID(&id);
        if (!archive.Archive_IsReading()) return;
        text->m_TextID = id;
        if (auto* file = static_cast<USI_File*>(archive.m_Context))
            m_Text = file->LoadTextResource(id, text->m_Comment);
    }
    USI_Property::PropertyText* TextProperty()
    {
        return USI_Property::PropertyText::DynamicCast(FindProperty(u"Text"));
    }

    MOS_StringT<24, 1> m_Text;
    MOS_FileName m_FileName;
    int32_t m_Resources = 0;
};

inline USI_Node* CreateLayoutTestNode(const MOS_StringTemp& name)
{
    if (MOS_StringTemp(name).StringTemp_IsEqual(u"TestLabel")) return new TestLabel();
    return CreateTestNode(name);
}

// A window named Root holding labels: each pair is a label's name and text ID.
inline std::string LayoutText(const std::vector<std::pair<std::string, int>>& labels, const std::string& extra = "")
{
    std::string text = "[UIFile]\n{\nType = \"Window\"\n" + extra + "[Properties]\n{\nName_String = \"Root\"\n}\n";
    for (size_t i = 0; i < labels.size(); ++i)
        text += "[Child" + std::to_string(i) + "]\n{\nType = \"TestLabel\"\n[Properties]\n{\nName_String = \"" +
                labels[i].first + "\"\nIsEnabled = 1\nText_TextID = " + std::to_string(labels[i].second) +
                "\nFileName_String = \"gui/picture/" + labels[i].first + ".tga\"\n}\n}\n";
    return text + "}\n";
}

// A reference named name to the include file.
inline std::string ReferenceChild(int index, const std::string& name, const std::string& include)
{
    return "[Child" + std::to_string(index) + "]\n{\nType = \"Reference\"\n[Properties]\n{\nName_String = \"" +
           name + "\"\nIncludeFileName_String = \"" + include + "\"\n}\n}\n";
}

// A window named Root with the given children sections.
inline std::string WindowText(const std::string& children)
{
    return "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"Root\"\n}\n" + children + "}\n";
}

// A text resource: each pair is an ID and its text (UTF-8, stored one byte per character).
inline std::string TextsText(const std::vector<std::pair<int, std::string>>& texts)
{
    std::string text = "[TextResource]\n{\n";
    for (const auto& [id, value] : texts)
    {
        char key[32];
        std::snprintf(key, sizeof key, "ID%03i", id);
        text += std::string(key) + "_text = \"" + value + "\"\n";
    }
    return text + "}\n";
}

// A UI test whose current folder is a fresh scratch folder; the masters of the layouts go with the
// device at the end of each test.
class LayoutTest : public UiTest
{
protected:
    void SetUp() override
    {
        LogSwitches().m_Values["-USI_File"] = "w,e";
        UiTest::SetUp();
        m_Device->m_CreateCallback = &CreateLayoutTestNode;
        static int counter = 0;
        m_Folder = std::filesystem::path(::testing::TempDir()) /
                   ("usi_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_Folder);
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);
        USI_File::LanguageIndex = nullptr;
    }
    void TearDown() override
    {
        UiTest::TearDown();
        m_Os.reset();
        test_data_big::DeleteDepots();
        USI_File::LanguageIndex = nullptr;
        USI_Node::Debug_NoBitmap = 0;
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Folder);
    }

    void Write(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = m_Folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    std::string Read(const std::string& path)
    {
        std::ifstream in(m_Folder / path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(m_Folder / path); }
    void Remove(const std::string& path) { std::filesystem::remove(m_Folder / path); }

    // Adds a switch to the command line (the platform object is made on first use).
    void AddSwitch(const char16_t* name)
    {
        if (!m_Os) m_Os = std::make_unique<OS_Windows>();
        m_Os->OS_GetCommandLine().CommandLine_AddParameter(name, u"");
    }
    void RemoveSwitches() { m_Os.reset(); }

    static USI_Node* Load(const char* name, int32_t createResources = 1, int32_t textOnly = 0)
    {
        USI_File file;
        return file.Load(MOS_FileName(name), createResources, textOnly);
    }

    std::filesystem::path m_Folder;
    std::filesystem::path m_Previous;
    std::unique_ptr<OS_Windows> m_Os;
};

} // namespace ui_test
