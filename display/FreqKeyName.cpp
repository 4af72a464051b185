#include "display/FreqKeyName.h"

namespace {

struct NoteRow {
    const char* key;
    const char* name;
    int32_t freqHz;
};

// D, G and B go by their bare letter as key; 146 and 329 (not 147 and 330)
// and 247 (not 246) are the frequencies the display matches against.
constexpr NoteRow kNotes[] = {
    {"E2", "E2", 82}, {"A2", "A2", 110}, {"D", "D3", 146}, {"G", "G3", 196}, {"B", "B3", 247}, {"E4", "E4", 329},
};

}  // namespace

FreqKeyName* FreqKeyName::createKeyName(const std::string& name, int32_t frequency) {
    auto* entry = new FreqKeyName;
    entry->freqHz = frequency;
    entry->keyName = name;
    return entry;
}

toolkit::Dictionary* FreqKeyName::FL_GET_TONAL_FREQUENCES() {
    auto* table = new toolkit::Dictionary;
    for (const NoteRow& row : kNotes) {
        table->setObject(createKeyName(row.name, row.freqHz), row.key);
    }
    return table;
}
