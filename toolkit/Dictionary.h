// A keyed table of objects with string keys.
//
// The table refers to its values and does not own them: what the program
// keeps in it lives for the whole process and is never freed.
//
// Threads: build it on one thread, then hand it over (e.g. by starting the
// thread that reads it); from then on any number of threads may read it
// with no lock, as long as nobody writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/Object.h"

namespace toolkit {

class Dictionary : public Object {
public:
    // Stores `object` under `key`; a key already present gets the new object
    // in the same place of the table's order.
    void setObject(Object* object, std::string key);

    // The object under `key`, or nullptr. Allocates nothing, so it may be
    // called on every display tick. Virtual only so tests can watch lookups.
    virtual Object* objectForKey(std::string_view key) const;

    // A new list of all values, in the table's own order (the order in which
    // their keys were first inserted).
    std::vector<Object*> allValues() const;

    // The keys, in the same order as allValues.
    std::vector<std::string> allKeys() const;

    std::size_t count() const { return entries_.size(); }

private:
    // A handful of entries: a flat list beats any hashed or sorted table here
    // and keeps the insertion order for free.
    std::vector<std::pair<std::string, Object*>> entries_;
};

}  // namespace toolkit
