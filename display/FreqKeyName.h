// The note entry and the note table: the six open strings in standard tuning.
//
//   key   name  Hz        key   name  Hz
//   "E2"  E2     82       "G"   G3   196
//   "A2"  A2    110       "B"   B3   247
//   "D"   D3    146       "E4"  E4   329
//
// The name on the note button is always the entry's keyName, never its key.
// Entries and tables are created once and never freed; they stay valid for
// the life of the process and are read-only after creation, so any thread
// may read them with no lock once they have been handed over.
#pragma once

#include <cstdint>
#include <string>

#include "edition/Edition.h"
#include "toolkit/Dictionary.h"
#include "toolkit/Object.h"

class FreqKeyName : public toolkit::Object {
public:
    std::string keyName;  // the entry's own copy of the name
    int32_t freqHz = 0;   // whole hertz

    // A new, plain FreqKeyName (whichever class it is called through) with
    // its own copy of `name` and `frequency` unchanged; nothing is checked.
    // Owned by the caller.
    static FreqKeyName* createKeyName(const std::string& name, int32_t frequency);

    // A new note table with the six entries above, inserted in that order
    // (column by column). Owned by the caller, who never frees it.
    static toolkit::Dictionary* FL_GET_TONAL_FREQUENCES();
};
