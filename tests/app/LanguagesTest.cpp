// The window in every language it ships, on the offscreen platform: each
// catalogue is found from the user's locale with its fallbacks, puts its
// plural forms in the right place, keeps English exactly as it was where
// there is none, and fits: at the smallest window size no label's or
// button's text is cut off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/TunerWindow.h"
#include "app/VelmoraTuner.h"
#include "capture/unit/LiveAudioUnit.h"
#include "tests/support/QtTestEnvironment.h"
#include "toolkit/Controls.h"
#include "toolkit/QtControls.h"
#include "toolkit/QtLanguage.h"
#include "toolkit/QtWords.h"

namespace {

using Pitch = toolkit::Reading::Pitch;
using Part = toolkit::Reading::Part;

const QString kFolder = QStringLiteral(FRETLUME_TRANSLATIONS_BUILD_DIR);

QString install(const char* locale) {
    testqt::application();
    return toolkit::installTranslations(QLocale(QString::fromLatin1(locale)), kFolder);
}

class Languages : public ::testing::Test {
protected:
    void TearDown() override { install("C"); }
};

// The catalogue of the user's language, or the nearest one; none for the C
// locale and for a language not shipped.
TEST_F(Languages, TheCatalogueOfTheLocaleOrItsLanguageIsFound) {
    struct Case {
        const char* locale;
        const char* file;  // empty: none
    };
    const Case cases[] = {
        {"de_DE", "fretlume_de.qm"},
        {"de_AT", "fretlume_de.qm"},
        {"pt_BR", "fretlume_pt_BR.qm"},
        {"zh_CN", "fretlume_zh_CN.qm"},
        {"fr_CA", "fretlume_fr.qm"},
        {"C", ""},
        {"en_US", ""},
        {"ja_JP", ""},
    };
    for (const Case& c : cases) {
        const QString file = install(c.locale);
        EXPECT_EQ(file.isEmpty() ? std::string() : QFileInfo(file).fileName().toStdString(), c.file) << c.locale;
    }
}

// Where no catalogue speaks, every text is today's English, plurals too.
TEST_F(Languages, WithoutACatalogueTheWordsAreEnglish) {
    install("C");
    EXPECT_EQ(toolkit::needleText(-1), QStringLiteral("1 cent flat"));
    EXPECT_EQ(toolkit::needleText(-31), QStringLiteral("31 cents flat"));
    EXPECT_EQ(toolkit::needleText(12), QStringLiteral("12 cents sharp"));
    EXPECT_EQ(toolkit::needleText(0), QStringLiteral("in tune"));
    EXPECT_EQ(toolkit::readingText({"E4", Pitch::Flat, 42, Part::Whole}), QStringLiteral("E4, flat, 42 cents"));
    EXPECT_EQ(toolkit::readingText({"E4", Pitch::Flat, 1, Part::Whole}), QStringLiteral("E4, flat, 1 cent"));
    EXPECT_EQ(toolkit::readingText({"A2", Pitch::InTune, 0, Part::Whole}), QStringLiteral("A2, in tune"));
    EXPECT_EQ(toolkit::readingText({"E2", Pitch::Sharp, 5, Part::StateAndCents}), QStringLiteral("sharp, 5 cents"));
    EXPECT_EQ(toolkit::readingText({"E2", Pitch::Sharp, 31, Part::Cents}), QStringLiteral("31 cents"));
    EXPECT_EQ(toolkit::readingText({"B3", Pitch::Unknown, 0, Part::Cents}), QStringLiteral("B3"));
    EXPECT_EQ(toolkit::lightNameAndState(QStringLiteral("Flat"), toolkit::lightState(false, {})),
              QStringLiteral("Flat, off"));
    EXPECT_EQ(toolkit::lightState(true, QStringLiteral("the string is in tune")),
              QStringLiteral("lit: the string is in tune"));
    EXPECT_EQ(toolkit::shownNoteNames(), QStringList({"E2", "A2", "D3", "G3", "B3", "E4"}));
    TunerWindow window(nullptr);
    EXPECT_EQ(window.ui.flatLabel->text(), QStringLiteral("♭ flat"));
    EXPECT_EQ(window.ui.storeButton->text(), QStringLiteral("Get the phone app"));
}

// Each plural form lands where its language wants it: Polish, Russian and
// Czech take three forms for whole numbers, by different rules; German and
// French two; Chinese one.
TEST_F(Languages, EachLanguageSaysItsOwnPluralForms) {
    struct Case {
        const char* locale;
        int cents;
        const char* reading;  // a new note, flat
        const char* needle;   // sharp
    };
    const Case cases[] = {
        {"de", 42, "E4, zu tief, 42 Cent", "42 Cent zu hoch"},
        {"de", 1, "E4, zu tief, 1 Cent", "1 Cent zu hoch"},
        {"pl", 1, "E4, za nisko, 1 cent", "1 cent za wysoko"},
        {"pl", 2, "E4, za nisko, 2 centy", "2 centy za wysoko"},
        {"pl", 5, "E4, za nisko, 5 centów", "5 centów za wysoko"},
        {"pl", 12, "E4, za nisko, 12 centów", "12 centów za wysoko"},
        {"pl", 22, "E4, za nisko, 22 centy", "22 centy za wysoko"},
        {"ru", 1, "E4, занижено, 1 цент", "завышено на 1 цент"},
        {"ru", 2, "E4, занижено, 2 цента", "завышено на 2 цента"},
        {"ru", 5, "E4, занижено, 5 центов", "завышено на 5 центов"},
        {"ru", 21, "E4, занижено, 21 цент", "завышено на 21 цент"},
        {"ru", 22, "E4, занижено, 22 цента", "завышено на 22 цента"},
        {"cs", 1, "E4, nízko, 1 cent", "vysoko o 1 cent"},
        {"cs", 2, "E4, nízko, 2 centy", "vysoko o 2 centy"},
        {"cs", 5, "E4, nízko, 5 centů", "vysoko o 5 centů"},
        {"cs", 22, "E4, nízko, 22 centů", "vysoko o 22 centů"},
        {"fr", 1, "Mi4, trop bas, 1 cent", "1 cent trop haut"},
        {"fr", 31, "Mi4, trop bas, 31 cents", "31 cents trop haut"},
        {"zh_CN", 1, "E4，偏低，1 音分", "偏高 1 音分"},
        {"zh_CN", 31, "E4，偏低，31 音分", "偏高 31 音分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.cents));
        ASSERT_FALSE(install(c.locale).isEmpty());
        EXPECT_EQ(toolkit::readingText({"E4", Pitch::Flat, c.cents, Part::Whole}).toStdString(), c.reading);
        EXPECT_EQ(toolkit::needleText(c.cents).toStdString(), c.needle);
    }
    // The note B is H where musicians call it so.
    install("de_DE");
    EXPECT_EQ(toolkit::shownNoteName("B3"), QStringLiteral("H3"));
    EXPECT_EQ(toolkit::readingText({"B3", Pitch::InTune, 0, Part::Whole}), QStringLiteral("H3, gestimmt"));
}

// The shipped languages, from translations/LINGUAS.
QStringList shipped() { return QString::fromLatin1(FRETLUME_LANGUAGES).split(QLatin1Char(','), Qt::SkipEmptyParts); }

struct Cut {
    QString widget, text;
    int needs, has;
};

// Every label and button of the window whose text does not fit its face,
// with the note button showing each note in turn.
std::vector<Cut> cutTexts(TunerWindow& window) {
    std::vector<Cut> cut;
    auto check = [&cut](QWidget* widget, const QString& text, int margin) {
        const int needs = widget->fontMetrics().horizontalAdvance(text) + margin;
        const int has = widget->contentsRect().width();
        if (needs > has) cut.push_back({widget->objectName(), text, needs, has});
    };
    for (QLabel* label : window.findChildren<QLabel*>()) check(label, label->text(), 0);
    toolkit::QtButton note(window.ui.noteButton);
    for (const char* name : {"E2", "A2", "D3", "G3", "B3", "E4"}) {
        note.setTitle(name);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            // A button draws its text inside its frame, with a little room
            // either side of it.
            check(button, button->text(), 4);
        }
    }
    return cut;
}

// The cause below the audio alert's text speaks the user's language too,
// with the address and the system's words put in as they are.
TEST_F(Languages, TheAudioAlertsCauseIsInTheUsersLanguage) {
    using live_unit::StartCause;
    const live_unit::StartFailure noServer{StartCause::NoServer, "unix:/run/user/0/pulse/native", "Connection refused"};
    ASSERT_FALSE(install("de_DE").isEmpty());
    EXPECT_EQ(VelmoraTuner::audioErrorCause(noServer),
              "Ursache: Unter unix:/run/user/0/pulse/native hat kein Soundserver geantwortet (Connection refused).");
    EXPECT_EQ(VelmoraTuner::audioErrorCause({StartCause::RateRefused, "", ""}),
              "Ursache: Das Eingabegerät hat die Abtastrate von 44100 Hz abgelehnt.");
    install("C");
    EXPECT_EQ(VelmoraTuner::audioErrorCause(noServer),
              "What went wrong: no sound server answered at unix:/run/user/0/pulse/native (Connection refused).");
}

TEST_F(Languages, EveryShippedLanguageFitsTheSmallestWindow) {
    ASSERT_GE(shipped().size(), 14);
    {
        // The check itself: a label too long for its place is found.
        install("C");
        TunerWindow window(nullptr);
        window.show();
        window.resize(QSize(420, 280));
        window.ui.inTuneLabel->setText(QStringLiteral("a label far too long for a third of the window's width"));
        QCoreApplication::processEvents();
        const std::vector<Cut> cut = cutTexts(window);
        ASSERT_EQ(cut.size(), 1U);
        EXPECT_EQ(cut[0].widget, QStringLiteral("inTuneLabel"));
    }
    QString widest;
    int widestLabels = 0;
    for (const QString& lang : shipped()) {
        SCOPED_TRACE(lang.toStdString());
        ASSERT_FALSE(install(lang.toLatin1().constData()).isEmpty());
        TunerWindow window(nullptr);
        toolkit::QtButton note(window.ui.noteButton);
        note.setFont(toolkit::boldSystemFontOfSize(48.0f));
        QCoreApplication::sendPostedEvents();
        window.show();
        window.resize(QSize(420, 280));
        QCoreApplication::processEvents();
        ASSERT_EQ(window.size(), QSize(420, 280));
        EXPECT_NE(window.ui.storeButton->text(), QStringLiteral("Get the phone app"));
        for (const Cut& c : cutTexts(window)) {
            ADD_FAILURE() << c.widget.toStdString() << ": \"" << c.text.toStdString() << "\" needs " << c.needs
                          << " px, has " << c.has;
        }
        int labels = 0;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            labels += label->fontMetrics().horizontalAdvance(label->text());
        }
        labels += window.ui.storeButton->fontMetrics().horizontalAdvance(window.ui.storeButton->text());
        if (labels > widestLabels) {
            widestLabels = labels;
            widest = lang;
        }
    }
    // The language of the widest texts, as a person would see it.
    const QString artifacts = qEnvironmentVariable("FRETLUME_TEST_ARTIFACTS");
    if (!artifacts.isEmpty() && !widest.isEmpty()) {
        install(widest.toLatin1().constData());
        TunerWindow window(nullptr);
        toolkit::QtButton note(window.ui.noteButton);
        note.setFont(toolkit::boldSystemFontOfSize(48.0f));
        note.setTitle("G3");
        note.highlight(true);
        QCoreApplication::sendPostedEvents();
        window.show();
        window.resize(QSize(420, 280));
        QCoreApplication::processEvents();
        QDir().mkpath(artifacts);
        const QString file = artifacts + QStringLiteral("/window-420x280-%1.png").arg(widest);
        EXPECT_TRUE(window.grab().save(file));
        std::printf("widest texts: %s, shown in %s\n", qPrintable(widest), qPrintable(file));
    }
}

}  // namespace
