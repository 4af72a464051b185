/*
 * Keeps key and object pairs in a flat vector scanned from the front; setObject replaces or
 * appends, so keys stay unique and the first match is the only one.
 */
#include "toolkit/Dictionary.h"

namespace toolkit {

void Dictionary::setObject(Object* object, std::string key) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = object;
            return;
        }
    }
    // The key is moved only here, once the loop has no more comparisons to make with it.
    entries_.emplace_back(std::move(key), object);
}

Object* Dictionary::objectForKey(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    // A key stored with a null object gives the same result; allKeys tells the two apart.
    return nullptr;
}

std::vector<Object*> Dictionary::allValues() const {
    std::vector<Object*> values;
    values.reserve(entries_.size());
    for (const auto& entry : entries_) {
        values.push_back(entry.second);
    }
    return values;
}

std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) {
        keys.push_back(entry.first);
    }
    return keys;
}

}  // namespace toolkit
