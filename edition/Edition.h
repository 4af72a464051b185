// The one place where the two editions differ.
//
// Fretlume (current edition) and FretlumeClassic (earlier edition) are built
// from the same sources; the build defines FRETLUME_CLASSIC to 0 or 1 through
// the fretlume_edition / fretlume_edition_classic targets. Every behaviour
// and every name that differs between them is decided here and nowhere else,
// so that a reader can see the whole difference in one screen.
#pragma once

#include <cstdint>

#ifndef FRETLUME_CLASSIC
#error "FRETLUME_CLASSIC must be defined by the build (link fretlume_edition or fretlume_edition_classic)"
#endif

namespace edition {

inline constexpr bool kClassic = FRETLUME_CLASSIC != 0;

// The program's name, as the user sees it in the title bar and the desktop menu.
inline constexpr const char* kProgramName = kClassic ? "FretlumeClassic" : "Fretlume";

// Analysis: the earlier edition evaluates the transform's twiddle cosine and
// sine in single precision (cosf/sinf); the current one in double precision,
// rounded to single.
inline constexpr bool kSinglePrecisionTwiddles = kClassic;

// Display: only the current edition writes "slider value = N" on every tick.
inline constexpr bool kWritesTrace = !kClassic;

// Window: only the current edition has the store button.
inline constexpr bool kHasStoreButton = !kClassic;

// Audio: the fixed numbers that identify each failing audio call in the error
// line "CoreAudio Error <operation> <status> line <number>".
struct AudioErrorLines {
    int32_t enableInput;    // input side switched on
    int32_t disableOutput;  // output side switched off
    int32_t defaultDevice;  // default input device looked up
    int32_t currentDevice;  // unit bound to that device
    int32_t getFormat;      // device-side stream format read
    int32_t setFormat;      // client-side stream format set
    int32_t setCallback;    // input callback registered
    int32_t bufferFrames;   // frames per I/O cycle read
    int32_t initialize;     // unit initialised
    int32_t start;          // unit started
    int32_t render;         // a block failed to render inside the callback
};

inline constexpr AudioErrorLines kAudioErrorLines =
    kClassic ? AudioErrorLines{103, 116, 130, 140, 161, 176, 199, 211, 227, 231, 261}
             : AudioErrorLines{197, 210, 224, 234, 255, 270, 293, 305, 321, 325, 363};

}  // namespace edition

// Operation names that the earlier edition spells differently. The code uses
// these macros where the name differs, so each class declares exactly the
// names of its edition.
#if FRETLUME_CLASSIC
#define FL_SET_READ_OKAY ClearWriteOkay
#define FL_UPDATE_STAT_DATA UpdateStatData
#define FL_GET_TONAL_FREQUENCES getTonalFrequences
#define FL_UPDATE_VL_DISPLAY UpdateVLDisplay
#else
#define FL_SET_READ_OKAY SetReadOkay
#define FL_UPDATE_STAT_DATA updateStatData
#define FL_GET_TONAL_FREQUENCES getGuitarTonalFrequences
#define FL_UPDATE_VL_DISPLAY updateVLDisplay
#endif
