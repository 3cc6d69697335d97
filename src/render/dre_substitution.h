// A visual's substitution list: names mapped to resources (a texture for a texture's source name, a
// colour for a material's name). Every change is announced by SubstitutionModified.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <memory>
#include <vector>

class DRE_Resource;
class DRE_Texture;
class DRE_Color;

namespace EVS_Tag
{
struct SubstitutionModified;
}

class DRE_Substitution : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DRE_Substitution)

public:
    struct Substitution
    {
        MOS_StringT<24, 1> m_Name;
        RTTI_Reference<DRE_Resource> m_Resource;
    };

    DRE_Substitution();
    // Every entry, first to last, is announced as removed.
    ~DRE_Substitution() override;

    // Sets or adds the entry; a node that is not a resource leaves the entry without resource. An
    // equal resource changes nothing and announces nothing.
    void Substitution_Set(const MOS_StringT<24, 1>& name, RTTI_Node* resource);
    // 1 when an entry was removed.
    int32_t Substitution_Remove(const MOS_StringT<24, 1>& name);
    // The first entry of this name (A-Z in either case) holding a texture; null for an empty name.
    DRE_Texture* Substitution_FindTexture(const MOS_StringT<24, 1>& name) const;
    // The first entry of exactly this name holding a colour.
    DRE_Color* Substitution_FindColor(const MOS_StringT<24, 1>& name) const;
    int32_t Substitution_GetCount() const { return int32_t(m_Entries.size()); }
    // The entry at the position in insertion order; null outside.
    const Substitution* Substitution_GetEntry(int32_t i) const
    {
        return i >= 0 && i < Substitution_GetCount() ? m_Entries[size_t(i)].get() : nullptr;
    }

    // Change code (1 set or changed, 0 removed), the entry's name, its resource or null.
    EVS_Event3<int, const MOS_StringT<24, 1>*, DRE_Resource*, DRE_Substitution, EVS_Tag::SubstitutionModified>
        SubstitutionModified;

private:
    RTTI_Node* Find(const MOS_StringT<24, 1>& name, const RTTI_Class* cls, int noCase) const;

    std::vector<std::unique_ptr<Substitution>> m_Entries; // in insertion order
};
