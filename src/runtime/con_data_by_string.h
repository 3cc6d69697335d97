// A registry of objects by name: each name maps to at most one object and each object to at most
// one name. Lookups go by name or by object; the registry does not own the objects. One thread.
#pragma once

#include "base/mos_string.h"

#include <cstdint>
#include <map>
#include <string>

template <class T> class CON_DataByString
{
public:
    using Key = std::u16string;

    // The object of the name, or null.
    T* DataByString_Find(const MOS_StringTemp& name) const
    {
        const auto it = m_ByName.find(Key(name.m_Text, size_t(name.m_Length)));
        return it == m_ByName.end() ? nullptr : it->second;
    }
    // The name of the object, or null.
    const Key* DataByString_FindName(const T* object) const
    {
        const auto it = m_ByObject.find(object);
        return it == m_ByObject.end() ? nullptr : &it->second;
    }
    // false when the name or the object is already registered.
    bool DataByString_Add(const MOS_StringTemp& name, T* object)
    {
        Key key(name.m_Text, size_t(name.m_Length));
        if (!object || m_ByName.count(key) || m_ByObject.count(object)) return false;
        m_ByObject.emplace(object, key);
        m_ByName.emplace(std::move(key), object);
        return true;
    }
    // Removes the object's entry; false when it has none.
    bool DataByString_Remove(const T* object)
    {
        const auto it = m_ByObject.find(object);
        if (it == m_ByObject.end()) return false;
        m_ByName.erase(it->second);
        m_ByObject.erase(it);
        return true;
    }
    // Hands out every object and empties the registry.
    template <class F> void DataByString_TakeAll(F&& take)
    {
        std::map<Key, T*> all;
        all.swap(m_ByName);
        m_ByObject.clear();
        for (auto& entry : all) take(entry.second);
    }
    int32_t DataByString_GetCount() const { return int32_t(m_ByName.size()); }
    const std::map<Key, T*>& DataByString_GetAll() const { return m_ByName; }

private:
    std::map<Key, T*> m_ByName;
    std::map<const T*, Key> m_ByObject;
};
