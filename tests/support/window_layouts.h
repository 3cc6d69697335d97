// Scene-window layouts written by a test: a scratch folder made the current folder (the layouts'
// names resolve there), a UI device when the process has none, and small layout files with their
// English text resource. Everything goes again when the object dies.
#pragma once

#include "data/dab_database.h"
#include "files/mos_file.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class WindowLayouts
{
public:
    WindowLayouts()
    {
        static int counter = 0;
        m_Folder = std::filesystem::temp_directory_path() /
                   ("tarvo_layouts_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_Folder);
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);
        if (!USI_Device::GetInstance()) m_Device = std::make_unique<USI_Device>();
    }
    ~WindowLayouts()
    {
        if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
        USI_File::DeleteLoadedFiles();
        if (USI_Device* device = USI_Device::GetInstance()) device->GarbageCollect();
        m_Device.reset();
        std::filesystem::current_path(m_Previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    WindowLayouts(const WindowLayouts&) = delete;
    WindowLayouts& operator=(const WindowLayouts&) = delete;

    void Write(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = m_Folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    // "gui/<name>.usi" holding the text, with an empty "gui/en/<name>.loc".
    void Layout(const std::string& name, const std::string& text)
    {
        Write("gui/" + name + ".usi", text);
        Write("gui/en/" + name + ".loc", "[TextResource]\n{\n}\n");
    }

    // One node section: its type, name, extra properties and children.
    static std::string Node(int index, const std::string& type, const std::string& name,
                            const std::string& properties = "", const std::string& children = "")
    {
        return "[Child" + std::to_string(index) + "]\n{\nType = \"" + type +
               "\"\n[Properties]\n{\nName_String = \"" + name + "\"\n" + properties + "}\n" + children +
               "}\n";
    }
    // A layout whose root is of the type (a window by default) with the children.
    static std::string Root(const std::string& name, const std::string& children = "",
                            const std::string& type = "Window")
    {
        return "[UIFile]\n{\nType = \"" + type + "\"\n[Properties]\n{\nName_String = \"" + name + "\"\n}\n" +
               children + "}\n";
    }
    // The wrapper "gui/tooltip.usi": a window with the tool-tip node and the anchor group, each
    // when asked for.
    void Wrapper(bool toolTip = true, bool anchor = true)
    {
        std::string children;
        int index = 0;
        if (toolTip) children += Node(index++, "ToolTip", "ToolTip");
        if (anchor) children += Node(index++, "Group", "ToolTipAnchor");
        Layout("tooltip", Root("ToolTipRoot", children));
    }

    // Adds the scene template "scene.template.<name>" of the class type with a "usi" value to the
    // database; 1 when it loaded.
    int Template(DAB_DataBase& dataBase, const std::string& type, const std::string& name,
                 const std::string& usi)
    {
        const std::filesystem::path file = m_Folder / (name + ".des");
        std::ofstream(file, std::ios::binary) << "[n0]\n{\nt = \"" + type + "\"\nn = \"" + name +
                                                     "\"\n[n0]\n{\nt = \"dab_string\"\nn = \"usi\"\nd0 = \"" +
                                                     usi + "\"\n}\n}\n";
        DAB_Node* templates = dataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        return templates &&
               dataBase.DataBase_Load(MOS_StringT<24, 1>(file.u16string().c_str()), 1, templates, 0);
    }

    const std::filesystem::path& Folder() const { return m_Folder; }

private:
    std::filesystem::path m_Folder;
    std::filesystem::path m_Previous;
    std::unique_ptr<USI_Device> m_Device;
};
