// The holder of the client's data tree: its database and the class factory that creates the
// tree's nodes. Main thread.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

class DAB_DataBase;
class DAB_Node;
class SGB_Factory;

class APP_SceneGraph
{
public:
    APP_SceneGraph() = default;
    APP_SceneGraph(const APP_SceneGraph&) = delete;
    APP_SceneGraph& operator=(const APP_SceneGraph&) = delete;
    // Deletes the database, then the factory.
    virtual ~APP_SceneGraph();

    // Deletes a previous database and factory (in that order) and builds both anew.
    void SceneGraph_Create(const MOS_StringTemp& databaseName);
    // Loads a database file (or its "~" sibling) below the parent. A file that exists under neither
    // name is the fatal stop "file not found: " while checks are on, else 0.
    int32_t Append(const MOS_StringTemp& fileName, int32_t preferText, DAB_Node* parent, int64_t maximumAge);
    // Writes the node with its subtree through the temporary file into the file (see
    // DAB_DataBase::DataBase_SaveNode); 1 saved, 0 failed with the former file kept.
    int32_t SceneGraph_SaveNode(const MOS_StringTemp& fileName, DAB_Node* node, int32_t stamp,
                                const MOS_StringTemp* temporaryName = nullptr);

    DAB_DataBase* SceneGraph_GetDataBase() const { return m_DataBase; }
    SGB_Factory* SceneGraph_GetFactory() const { return m_Factory; }
    DAB_Node* SceneGraph_GetRoot() const;

private:
    DAB_DataBase* m_DataBase = nullptr;
    SGB_Factory* m_Factory = nullptr;
};
