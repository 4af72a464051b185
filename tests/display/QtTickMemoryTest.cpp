// A long run of ticks against the Qt controls leaves memory flat: what each
// posted update holds is freed once the UI thread has carried it out.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include "analysis/FastFourier.h"
#include "display/DisplayContext.h"
#include "display/DisplayLoop.h"
#include "display/FreqKeyName.h"
#include "tests/support/CountingNew.h"
#include "tests/support/QtTestEnvironment.h"
#include "toolkit/Dictionary.h"
#include "toolkit/QtControls.h"

namespace {

struct Usage {
    int64_t newBytes;     // through operator new (Qt's objects, events, functors)
    int64_t mallocBytes;  // everything in the malloc heap (also Qt's string data)
};
Usage usage() { return {testmemory::liveBytes(), static_cast<int64_t>(mallinfo2().uordblks)}; }

// Never destroyed, like the note table in it.
toolkit::Dictionary& context = *new toolkit::Dictionary;

TEST(QtTickMemory, HundredThousandTicksLeaveMemoryFlat) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* flat = new QPushButton("flat");
    auto* keybutton = new QPushButton("--");
    auto* sharp = new QPushButton("sharp");
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    for (QWidget* w : {static_cast<QWidget*>(flat), static_cast<QWidget*>(keybutton), static_cast<QWidget*>(sharp),
                       static_cast<QWidget*>(slider)}) {
        layout->addWidget(w);
    }
    window.show();

    toolkit::QtSlider qtSlider(slider);
    toolkit::QtButton qtKey(keybutton), qtSharp(sharp), qtFlat(flat);
    display::fillDisplayContext(context, {&qtSlider, &qtKey, &qtSharp, &qtFlat},
                                FreqKeyName::FL_GET_TONAL_FREQUENCES());
    display::DisplayState state = display::startDisplay(&context);

    // Walks, reversals, in-tune hits and gaps, each held for a while.
    const int32_t estimates[] = {84, 80, 0, 82, 319, 253, 1000, 184, 348, 110};
    auto run = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            sampleAnalyzer.fundamentalFreq.store(estimates[(i / 97) % 10]);
            display::displayTick(state, nullptr);
            if (i % 50 == 49) QApplication::processEvents();  // about a second of ticks
        }
        QApplication::processEvents();
    };
    // Caches (fonts, palettes, the window's backing store) fill up first.
    run(0, 10000);
    const Usage before = usage();
    run(10000, 100000);
    const Usage after = usage();

    // 90 000 ticks: a leak of even 4 bytes a tick would show.
    constexpr int64_t kSlack = int64_t{256} * 1024;
    EXPECT_LT(after.newBytes - before.newBytes, kSlack);
    EXPECT_LT(after.mallocBytes - before.mallocBytes, kSlack);
}

}  // namespace
