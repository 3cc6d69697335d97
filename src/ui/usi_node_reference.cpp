/*
 * Holds the tree of another layout file as children and loads it again when the file name no
 * longer matches the one last loaded. LoadedFileName is the shared record: both loaders write it
 * after inserting the tree, Clone presets it, and CreateResources compares it with
 * IncludeFileName. Saving and archiving go past the group class straight to USI_Node, which keeps
 * the included children out of the output.
 */
#include "ui/usi_node_reference.h"

#include "data/des_file.h"
#include "files/mos_file.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"

#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Reference, "USI_Node_Reference", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Reference, "USI_Node_Reference", "USI_Node_Group")

void USI_Node_Reference::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Group::DefineProperties(list);
    auto* include = new USI_Property::PropertyFile(&IncludeFileName);
    include->m_Filter = "User Interface Files (*.usi)";
    list.AddProperty(u"IncludeFileName", include);
}

void USI_Node_Reference::LoadIncludeFile()
{
    // The old tree goes before the checks, so a failed check leaves the node without children.
    DeleteChildren();
    if (!Validate(0)) return;
    USI_File file;
    InsertChild(file.Load(IncludeFileName, 0, 0), -1);
    LoadedFileName = IncludeFileName;
}

void USI_Node_Reference::CreateResources(int32_t flag)
{
    if (!LoadedFileName.FileName_IsEqual(IncludeFileName))
    {
        DeleteChildren();
        if (USI_File::HasFiles(IncludeFileName))
        {
            USI_File file;
            InsertChild(file.Load(IncludeFileName, flag ? 0 : 1, 0), -1);
            LoadedFileName = IncludeFileName;
        }
    }
    // Runs last so that the group's pass also covers a tree inserted just above.
    USI_Node_Group::CreateResources(flag);
}

int32_t USI_Node_Reference::Validate(int32_t flag)
{
    if (!USI_Node_Group::Validate(flag)) return 0;
    const MOS_StringT<24, 1>& name = IncludeFileName.FileName_GetFullName();
    if (name.StringMemory_IsEmpty())
    {
        ReportConsistencyFailure(u"Include file name is an empty string");
        return 0;
    }
    const MOS_StringTemp full(name.StringMemory_GetText(), name.StringMemory_GetLength());
    // A hit in either place is enough; the failure is reported only when both lookups miss.
    if (!MOS_FileName_Exists(USI_File::GetCacheFileName(IncludeFileName), 0) &&
        !DES_File::File_ExistsAsDes(full))
    {
        return ConsistencyResult(USI_QuotedMessage("Include file ", name, " not found."));
    }
    const MOS_StringT<24, 1> texts =
        USI_File::GetTextResourceFileName(IncludeFileName).FileName_GetFullName();
    if (!DES_File::File_ExistsAsDes(
            MOS_StringTemp(texts.StringMemory_GetText(), texts.StringMemory_GetLength())))
    {
        return ConsistencyResult(USI_QuotedMessage("Include file text resource", texts, " not found."));
    }
    return 1;
}

int32_t USI_Node_Reference::Save(DES_Writer& writer, USI_File* file)
{
    return USI_Node::Save(writer, file);
}

USI_Node* USI_Node_Reference::Clone()
{
    return USI_CloneNode<USI_Node_Group>(this, [this](USI_Node_Reference* reference)
    {
        reference->IncludeFileName = IncludeFileName;
        // Marks the cloned children as current. With an empty name here, the clone's first
        // CreateResources would delete them and go back to the file.
        reference->LoadedFileName = IncludeFileName;
    });
}

void USI_Node_Reference::GetPath(MOS_StringT<24, 1>& out)
{
    USI_Node::GetPath(out);
    const MOS_StringT<24, 1>& name = IncludeFileName.FileName_GetFullName();
    if (name.StringMemory_IsEmpty()) return;
    out += "{File:";
    out += name;
    out += "}";
}

void USI_Node_Reference::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node::RTI_Serialize(archive);
    archive.Archive_SerializeFileName(IncludeFileName);
}
