#include "application/src/application_main/app_scene_graph.h"

#include "application/src/application_main/sgb_factory.h"
#include "base/mos_file_name.h"
#include "files/mos_file.h"
#include "data/dab_database.h"
#include "base/mos_terminate.h"

APP_SceneGraph::~APP_SceneGraph()
{
    delete m_DataBase;
    m_DataBase = nullptr;
    delete m_Factory;
    m_Factory = nullptr;
}

void APP_SceneGraph::SceneGraph_Create(const MOS_StringTemp& databaseName)
{
    delete m_DataBase;
    m_DataBase = nullptr;
    delete m_Factory;
    m_Factory = nullptr;
    m_Factory = new SGB_Factory();
    m_DataBase = new DAB_DataBase(databaseName, m_Factory);
    if (m_Factory->m_DataBase.Get() != m_DataBase) m_Factory->m_DataBase.Reference_Assign(m_DataBase);
}

DAB_Node* APP_SceneGraph::SceneGraph_GetRoot() const
{
    return m_DataBase ? m_DataBase->DataBase_GetRoot() : nullptr;
}

int32_t APP_SceneGraph::Append(const MOS_StringTemp& fileName, int32_t preferText, DAB_Node* parent,
                               int64_t maximumAge)
{
    MOS_FileName name;
    name.FileName_Set(fileName);
    MOS_StringT<24, 1> packed(fileName);
    packed += u"~";
    MOS_FileName packedName;
    packedName.FileName_Set(packed);
    if (!MOS_FileName_Exists(name, 0) && !MOS_FileName_Exists(packedName, 0))
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_StringT<24, 1> message(u"file not found: ");
            message += name.FileName_GetFullName();
            MOS_Terminate_TextString("APP_SceneGraph::Append", MOS_StringTemp(message));
        }
        return 0;
    }
    if (!m_DataBase) return 0;
    m_DataBase->DataBase_Load(fileName, preferText, parent, maximumAge);
    return 1;
}

int32_t APP_SceneGraph::SceneGraph_SaveNode(const MOS_StringTemp& fileName, DAB_Node* node, int32_t stamp,
                                            const MOS_StringTemp* temporaryName)
{
    if (!m_DataBase) return 0;
    return m_DataBase->DataBase_SaveNode(node, fileName, u".template.,.garbage.", stamp, temporaryName);
}
