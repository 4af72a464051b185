// The note table: its entries, and the entry copying its name.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "display/FreqKeyName.h"
#include "display/TunerDisplay.h"

namespace {

// Never freed, as in the program; the list is never destroyed either, so the
// tables stay reachable to the end.
toolkit::Dictionary* newTable() {
    static auto* const kept = new std::vector<toolkit::Dictionary*>;
    kept->push_back(FreqKeyName::FL_GET_TONAL_FREQUENCES());
    return kept->back();
}

// The defaulted comparison covers all three fields, so a wrong key, name or frequency each fails
// the table check.
struct Row {
    std::string key;
    std::string name;
    int32_t freqHz;
    friend bool operator==(const Row&, const Row&) = default;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.key << "/" << r.name << "/" << r.freqHz; }

TEST(NoteTable, HoldsTheSixStringsUnderTheirKeysInOrder) {
    toolkit::Dictionary* table = newTable();
    ASSERT_EQ(table->count(), 6u);
    const std::vector<std::string> keys = table->allKeys();
    const std::vector<toolkit::Object*> values = table->allValues();
    std::vector<Row> rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Gives null for an entry of another type, which ends the test before its fields are read.
        const auto* e = dynamic_cast<const FreqKeyName*>(values[i]);
        ASSERT_NE(e, nullptr);
        rows.push_back({keys[i], e->keyName, e->freqHz});
        // Keys and values come as two separate lists; looking each key up again proves that equal
        // positions belong together.
        EXPECT_EQ(table->objectForKey(keys[i]), values[i]);
    }
    // Key and name differ for D3, G3 and B3, which are stored under the bare letter. The two E
    // strings keep their octave, as one letter could not hold both.
    const std::vector<Row> expected = {
        {"E2", "E2", 82}, {"A2", "A2", 110}, {"D", "D3", 146}, {"G", "G3", 196}, {"B", "B3", 247}, {"E4", "E4", 329},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(table->objectForKey("D3"), nullptr);  // the key is the bare letter
}

TEST(NoteTable, EachCallBuildsANewTableWithNewEntries) {
    toolkit::Dictionary* first = newTable();
    toolkit::Dictionary* second = newTable();
    // Both tables are still alive at this point, so different addresses really mean different
    // objects and not reused memory.
    EXPECT_NE(first, second);
    EXPECT_NE(first->objectForKey("E2"), second->objectForKey("E2"));
}

TEST(NoteEntry, KeepsTheNameItWasMadeWith) {
    std::string name = "E2";
    FreqKeyName* entry = FreqKeyName::createKeyName(name, 82);
    // The caller's string ends up as "E4x"; an entry that merely referred to it would change along
    // with it.
    name[1] = '4';
    name += "x";
    EXPECT_EQ(entry->keyName, "E2");
    EXPECT_EQ(entry->freqHz, 82);
    delete entry;
}

// An empty name and a negative frequency are kept as given, so a caller that needs sensible values
// must check them beforehand.
TEST(NoteEntry, StoresAnythingUnchecked) {
    FreqKeyName* entry = FreqKeyName::createKeyName("", -5);
    EXPECT_EQ(entry->keyName, "");
    EXPECT_EQ(entry->freqHz, -5);
    delete entry;
}

TEST(NoteEntry, IsAPlainEntryWhenMadeThroughTheController) {
    FreqKeyName* entry = TunerDisplay::createKeyName("A2", 110);
    // Compares the object's actual type, so a derived class returned through the base pointer
    // would fail.
    EXPECT_EQ(typeid(*entry), typeid(FreqKeyName));
    delete entry;
}

}  // namespace
