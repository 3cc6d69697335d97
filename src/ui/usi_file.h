// A layout file being read or written. A layout ("x.usi", DES text, or its compiled cache
// "x.usi.bin") is read once per run into a master tree; every load hands out a clone of the master.
// The layout's texts come from "<folder><language>/x.loc" and are served to the nodes while they
// load. A text is found by its ID under the keys "ID%03i" + "_text" and "ID%03i" + "_cmnt", its
// value the UTF-8 bytes of the text stored one per character. Made on the stack for one load.
// Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/rtti_node.h"
#include "ui/usi_visitor.h"

#include <cstdint>

class DES_Section;
class DES_Writer;
class RTTI_Class;
class USI_Node;

class USI_File
{
public:
    // The version word that opens every cache. A cache of an older build with this word is told
    // apart by its content: the reader checks its lengths and counts against the file.
    static constexpr int32_t kCacheVersion = 6;
    // The text of an ID that the text resource does not hold.
    static constexpr const char16_t* kMissingText = u"???MissingText???";

    // One layout read in this run: the name as requested and its master tree (null once deleted).
    struct LoadedFile
    {
        MOS_FileName name;
        RTTI_Reference<USI_Node> root;
    };

    // Walks a new tree and lets every reference node load its include file; the walk does not
    // descend into references.
    class LoadVisitor : public USI_Visitor
    {
    public:
        int32_t VisitGroup(USI_Node_Group* group) override;
    };

    USI_File() = default;
    USI_File(const USI_File&) = delete;
    USI_File& operator=(const USI_File&) = delete;
    virtual ~USI_File() = default;

    // A new tree (the caller owns it): a clone of the layout's master with its resources made. The
    // first load of a layout reads its cache (unless "-compileusi" is given, text only is set or
    // there is none) or its text, with the texts of the current language. createResources makes
    // the master's resources too. Failures are fatal stops while checks are on; with checks off
    // the answer is null.
    USI_Node* Load(const MOS_FileName& name, int32_t createResources, int32_t textOnly);

    // The text of the ID ("???MissingText???" when the resource has none) and its comment (empty
    // when it has none). Without a text resource: the fatal stop with checks on, else the missing
    // text.
    MOS_StringT<24, 1> LoadTextResource(int32_t id, MOS_StringT<24, 1>& comment);
    // Writes the text, and the comment when it is not empty, with the text writer. Without a
    // writer: the fatal stop with checks on, else nothing.
    void SaveTextResource(int32_t id, const MOS_StringT<24, 1>& text, const MOS_StringT<24, 1>& comment);

    // 1 when the name is not empty, its cache or its text (or the text's "~" form) exists, and
    // its text resource exists; else 0.
    static int32_t HasFiles(const MOS_FileName& name);
    // The name with the extension ".usi.bin".
    static MOS_FileName GetCacheFileName(const MOS_FileName& name);
    // "<folder><language code>/<name>.loc" for the current language ("en" without one).
    static MOS_FileName GetTextResourceFileName(const MOS_FileName& name);

    // The current language's index (0 "en" ... 5 "tr"), or -1 for none; set by the application
    // when it makes its locale. Unset means none.
    static int32_t (*LanguageIndex)();

    // Deletes every master tree and forgets the list; the UI device's destructor calls it.
    static void DeleteLoadedFiles();
    // The master of a layout read in this run, or null.
    static USI_Node* FindMaster(const MOS_FileName& name);

    static RTTI_Class* GetLogClass();

    // The "TextResource" section of the layout's text file while a load runs; not owned here.
    DES_Section* m_TextResource = nullptr;
    // Where SaveTextResource writes; not owned.
    DES_Writer* m_TextWriter = nullptr;
    // The number an editor would give the next new text.
    int32_t m_NextTextID = 1;

protected:
    // Builds the master tree of a layout that is not in the list (the caller owns it); null when
    // checks are off and something failed.
    USI_Node* LoadMaster(const MOS_FileName& name, int32_t createResources, int32_t textOnly);

private:
    USI_Node* ReadCache(const MOS_FileName& cacheName, const MOS_FileName& name, int32_t& fallBack);
    USI_Node* ReadText(const MOS_FileName& name);
};
