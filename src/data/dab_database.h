// A data tree with its factory: loading DES node records into the tree, saving a subtree, and
// creating nodes from templates.
#pragma once

#include "data/dab_node.h"
#include "runtime/rtti_node.h"

class DAB_Factory;
class DES_Section;
class DES_Writer;

class DAB_DataBase : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DAB_DataBase)

public:
    DAB_DataBase(const MOS_StringTemp& name, DAB_Factory* factory);
    ~DAB_DataBase() override;

    DAB_Factory* DataBase_GetFactory() const;
    DAB_Node* DataBase_GetRoot() const { return m_Root; }

    // Loads a DES file below the parent; 0 (logged) when it cannot be read or parsed.
    int DataBase_Load(const MOS_StringTemp& fileName, int preferText, DAB_Node* parent, int64_t maximumAge);
    void DataBase_ReadNodes(DES_Section& section, DAB_Node* parent, int64_t maximumAge);
    // Writes the node and its subtree into a temporary file (temporaryName, else the file name
    // with ".tmp"), flushes it to the disk, checks that it loads back as the node's record and
    // renames it over the file. 1 saved; 0 (logged) when any step failed, the temporary file then
    // being removed and the former file left as it was.
    int DataBase_SaveNode(DAB_Node* node, const MOS_StringTemp& fileName, const MOS_StringTemp& exclusions,
                          int stamp, const MOS_StringTemp* temporaryName = nullptr);
    int DataBase_WriteNode(int32_t number, DAB_Node* node, DES_Writer& writer,
                           const CON_Array1D<DAB_Text>& exclusions, int stamp);
    DAB_Node* DataBase_ReadNodeFromString(const MOS_StringTemp& path, const MOS_StringTemp& newName,
                                          int32_t* result);

    DAB_Node* m_Root = nullptr;
    DAB_Factory* m_Factory = nullptr;
};
