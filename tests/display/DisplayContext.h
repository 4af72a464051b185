// A display context of recording fakes, as the controller builds it, for
// driving display ticks in tests. Contexts, controls and note tables live
// until the process ends, as in the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/DisplayContext.h"
#include "display/DisplayLoop.h"
#include "display/FreqKeyName.h"
#include "toolkit/Recording.h"

namespace testdisplay {

struct RecordingContext {
    toolkit::CallLog log;
    toolkit::RecordingSlider slider{"slider", log};
    toolkit::RecordingButton keybutton{"keybutton", log};
    toolkit::RecordingButton sharp{"sharp", log};
    toolkit::RecordingButton flat{"flat", log};
    toolkit::Dictionary* notes = FreqKeyName::FL_GET_TONAL_FREQUENCES();
    std::unique_ptr<toolkit::Dictionary> context;

    // With `logLookups` the context also logs every objectForKey.
    explicit RecordingContext(bool logLookups)
        : context(logLookups ? std::make_unique<toolkit::RecordingDictionary>(log)
                             : std::make_unique<toolkit::Dictionary>()) {
        display::fillDisplayContext(*context, {&slider, &keybutton, &sharp, &flat}, notes);
    }

    // The note table's entry named `name` ("E2", "D3", ...).
    const FreqKeyName* entry(const std::string& name) const {
        for (toolkit::Object* value : notes->allValues()) {
            const auto* e = static_cast<const FreqKeyName*>(value);
            if (e->keyName == name) return e;
        }
        return nullptr;
    }
};

// Never freed, as in the program: the list itself is never destroyed, so
// everything made here stays reachable (and is no leak) until the very end.
inline RecordingContext& newRecordingContext(bool logLookups = false) {
    static auto* const kept = new std::vector<RecordingContext*>;
    kept->push_back(new RecordingContext(logLookups));
    return *kept->back();
}

}  // namespace testdisplay
