// A group whose only child is the tree of another layout file, loaded through the layout cache so
// that the file is read once per run and every reference holds its own clone. The included tree is
// never saved or archived with the node: it is loaded again when the containing layout is.
// Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "ui/usi_node_group.h"

class USI_Node_Reference : public USI_Node_Group
{
    RTTI_DECLARE_CLASS(USI_Node_Reference)
    RTI_DECLARE_CLASS(USI_Node_Reference)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_Reference> m_CountedInstance;

    // The node as a reference when its class is a reference's or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Reference>;

    void DefineProperties(USI_PropertyList& list) override;
    // Replaces the included tree when the include file changed since it was loaded, then creates
    // the children's resources.
    void CreateResources(int32_t flag) override;
    // The group's checks, then the include file's name, layout and text resource.
    int32_t Validate(int32_t flag) override;
    // The node's own items only.
    int32_t Save(DES_Writer& writer, USI_File* file) override;
    // The included tree is cloned too; the clone counts it as loaded.
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Reference"; }
    // The node's path followed by "{File:<include file>}" when it names one.
    void GetPath(MOS_StringT<24, 1>& out) override;
    // The node's fields, then the include file's name; no children.
    void RTI_Serialize(RTI_Archive& archive) override;

    // Deletes the children and, when the include file passes the checks, appends its tree.
    virtual void LoadIncludeFile();

    MOS_FileName IncludeFileName;
    // The include file whose tree the node holds; empty while it holds none.
    MOS_FileName LoadedFileName;
};
