#include "data/dab_database.h"

#include "base/mos_string_tokenizer.h"
#include "base/os_log.h"
#include "data/dab_factory.h"
#include "data/dab_node_config.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/mos_file.h"

RTTI_DEFINE_CLASS(DAB_DataBase, "DAB_DataBase", RTTI_Node)

namespace
{
void DataBaseLog(int32_t level, const char* method, const MOS_StringTemp& text, const MOS_StringTemp& name)
{
    RTTI_Class* cls = DAB_DataBase::GetStaticClass();
    if (!cls->Class_IsLogEnabled(level, cls)) return;
    DAB_Text line(text);
    line += name;
    cls->Class_Log(level, method, MOS_StringTemp(line));
}
} // namespace

DAB_DataBase::DAB_DataBase(const MOS_StringTemp& name, DAB_Factory* factory) : m_Factory(factory)
{
    if (factory) m_Root = factory->Node_Create(u"dab_node", name, 0);
}

DAB_DataBase::~DAB_DataBase()
{
    if (!m_Root) return;
    auto* owner = static_cast<RTTI_Node*>(m_Root->Node_GetListOwner());
    if (RTTI_IsKindOf(owner, DAB_Factory::GetStaticClass()))
        static_cast<DAB_Factory*>(owner)->Factory_DeleteNode(&m_Root, 0, 0);
    m_Root = nullptr;
}

DAB_Factory* DAB_DataBase::DataBase_GetFactory() const
{
    if (!m_Factory) MOS_LogWriteString(DAB_Text("DAB_DataBase::DataBase_GetFactory(): factory not set"));
    return m_Factory;
}

int DAB_DataBase::DataBase_Load(const MOS_StringTemp& fileName, int preferText, DAB_Node* parent,
                                int64_t maximumAge)
{
    DES_File file;
    DES_Section root;
    // A file that cannot be read is reported; the data already in the tree stays.
    if (!file.Load(fileName, &root, 0, preferText) || !root.Section_IsValid())
    {
        DataBaseLog(RTTI_Class::LOG_ERROR, "DAB_DataBase::DataBase_Load", u"database could not be loaded: ",
                    fileName);
        return 0;
    }
    DataBase_ReadNodes(root, parent, maximumAge);
    DAB_NodeConfig::NodeConfig_Apply(parent);
    return 1;
}

void DAB_DataBase::DataBase_ReadNodes(DES_Section& section, DAB_Node* parent, int64_t maximumAge)
{
    DAB_Factory* factory = DataBase_GetFactory();
    if (!factory || !parent) return;
    DES_Section record;
    for (int32_t i = 0; section.Section_GetIndexedSection(u"n", i, record, 0); ++i)
    {
        DES_String type;
        DES_String name;
        if (!record.Section_GetString(u"t", type, 0) || !record.Section_GetString(u"n", name, 0))
        {
            DataBaseLog(RTTI_Class::LOG_ERROR, "DAB_DataBase::DataBase_ReadNodes",
                        u"node record without type or name skipped in ",
                        MOS_StringTemp(section.Section_GetName()));
            continue;
        }
        DAB_Node* node = factory->Node_Create(MOS_StringTemp(type), MOS_StringTemp(name), 0);
        if (!node) continue;
        node->Node_ReadValuesFromDes(record);
        if (maximumAge > 0 && DAB_NodeConfig::NodeConfig_IsExpired(node, maximumAge))
        {
            auto* owner = static_cast<DAB_Factory*>(node->Node_GetListOwner());
            owner->Factory_DeleteNode(&node, 0, 1);
            continue;
        }
        // A second record of a name the parent already holds is dropped with its subtree.
        if (parent->Node_GetChild(MOS_StringTemp(node->Node_GetName()), 0))
        {
            DataBaseLog(RTTI_Class::LOG_WARN, "DAB_DataBase::DataBase_ReadNodes",
                        u"node record of a name already used by a sibling skipped: ", MOS_StringTemp(name));
            auto* owner = static_cast<DAB_Factory*>(node->Node_GetListOwner());
            owner->Factory_DeleteNode(&node, 0, 1);
            continue;
        }
        DataBase_ReadNodes(record, node, maximumAge);
        parent->Node_ChildAttach(node);
    }
}

namespace
{
// True when the file parses as DES and its first record "n0" names the node's class and name.
bool LoadsBackAs(const MOS_FileName& file, DAB_Node* node)
{
    std::vector<uint8_t> bytes;
    if (!MOS_FileBase::File_ReadContentInFileSystem(file, bytes)) return false;
    MOS_FileName copy(file);
    DES_File des;
    DES_Section root;
    if (!des.Load(bytes.data(), bytes.size(), copy.FileName_GetFullName(), &root, 0)) return false;
    DES_Section record;
    DES_String type, name;
    if (!root.Section_GetIndexedSection(u"N", 0, record, 0) || !record.Section_GetString(u"t", type, 0) ||
        !record.Section_GetString(u"n", name, 0))
        return false;
    DAB_Text ownName;
    const DAB_Text& own = node->Node_GetName();
    for (int32_t i = 0; i < own.StringMemory_GetLength(); ++i) ownName.StringT_AppendChar(own[i] & 0xFF);
    return MOS_StringTemp(type).StringTemp_CompareNoCase(MOS_StringTemp(node->GetClass()->Class_GetName())) ==
               0 &&
           MOS_StringTemp(name).StringTemp_CompareNoCase(MOS_StringTemp(ownName)) == 0;
}
} // namespace

int DAB_DataBase::DataBase_SaveNode(DAB_Node* node, const MOS_StringTemp& fileName,
                                    const MOS_StringTemp& exclusions, int stamp,
                                    const MOS_StringTemp* temporaryName)
{
    if (!node) return 0;
    CON_Array1D<DAB_Text> texts;
    MOS_StringTokenizer tokenizer(DAB_Text(exclusions), 0, u',');
    tokenizer.Tokenizer_GetAllTokens(texts);

    DAB_Text temporary(temporaryName ? *temporaryName : fileName);
    if (!temporaryName) temporary += ".tmp";
    const MOS_FileName temporaryFile(temporary);
    DES_Writer writer;
    if (!writer.Writer_Open(MOS_StringTemp(temporary), 0, 1, &fileName))
    {
        DataBaseLog(RTTI_Class::LOG_ERROR, "DAB_DataBase::DataBase_SaveNode", u"file could not be opened: ",
                    MOS_StringTemp(temporary));
        MOS_File::File_Delete(temporaryFile, true);
        return 0;
    }
    DataBase_WriteNode(0, node, writer, texts, stamp);
    // Written, flushed to the disk and readable as the node's record before it replaces the file.
    int ok = writer.Writer_Close(1);
    ok = ok && LoadsBackAs(temporaryFile, node);
    ok = ok && MOS_File::File_Rename(temporaryFile, MOS_FileName(DAB_Text(fileName)), true);
    if (!ok)
    {
        MOS_File::File_Delete(temporaryFile, true);
        DataBaseLog(RTTI_Class::LOG_ERROR, "DAB_DataBase::DataBase_SaveNode", u"file could not be saved: ",
                    fileName);
    }
    return ok;
}

int DAB_DataBase::DataBase_WriteNode(int32_t number, DAB_Node* node, DES_Writer& writer,
                                     const CON_Array1D<DAB_Text>& exclusions, int stamp)
{
    for (const DAB_Text& text : exclusions)
        if (text.StringMemory_GetLength() > 0)
        {
            // Letters A to Z compared without regard to case, anywhere in the name.
            const DAB_Text& name = node->Node_GetName();
            const int32_t n = text.StringMemory_GetLength();
            for (int32_t pos = 0; pos + n <= name.StringMemory_GetLength(); ++pos)
                if (MOS_StringTemp(name.StringMemory_GetText() + pos, n)
                        .StringTemp_CompareNoCase(MOS_StringTemp(text)) == 0)
                    return 0;
        }
    if (stamp) DAB_NodeConfig::NodeConfig_StampOnSave(node);
    writer.Writer_BeginSection(u"n", number);
    node->Node_WriteToDes(writer);
    int32_t written = 0;
    for (int32_t i = 0; i < node->Node_GetNumOfChildren(); ++i)
        written += DataBase_WriteNode(written, node->Node_GetChildAt(i), writer, exclusions, stamp);
    writer.Writer_EndSection();
    return 1;
}

DAB_Node* DAB_DataBase::DataBase_ReadNodeFromString(const MOS_StringTemp& path, const MOS_StringTemp& newName,
                                                    int32_t* result)
{
    int32_t code = 0;
    DAB_Node* clone = nullptr;
    CON_Array1D<DAB_Node*> matches;
    const int32_t count = m_Root ? m_Root->Node_FindAllByPath(path, matches) : 0;
    if (count == 1)
    {
        DAB_Factory* factory = DataBase_GetFactory();
        clone = factory ? factory->Factory_CloneNode(matches[0], newName, 1) : nullptr;
        code = clone ? 6 : 5;
    }
    else if (count > 1)
        code = 1;
    if (result) *result = code;
    return clone;
}
