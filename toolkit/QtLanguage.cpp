#include "toolkit/QtLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace toolkit {
namespace {

// The translators installed; they live until replaced or the process ends.
std::unique_ptr<QTranslator>& program() {
    static auto* const translator = new std::unique_ptr<QTranslator>;
    return *translator;
}

std::unique_ptr<QTranslator>& qt() {
    static auto* const translator = new std::unique_ptr<QTranslator>;
    return *translator;
}

// Replaces `slot`'s translator with one of `locale` from `folder`, if there
// is a catalogue; QTranslator::load walks the locale's languages in order,
// each from its most to its least specific name.
bool replace(std::unique_ptr<QTranslator>& slot, const QLocale& locale, const QString& name, const QString& folder) {
    if (slot) {
        QCoreApplication::removeTranslator(slot.get());
        slot.reset();
    }
    if (locale.language() == QLocale::C) {
        return false;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    slot = std::move(translator);
    return true;
}

}  // namespace

QString translationsFolder(const QString& fromExecutable) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + fromExecutable);
}

QString installTranslations(const QLocale& locale, const QString& folder) {
    replace(qt(), locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!replace(program(), locale, QStringLiteral("fretlume"), folder)) {
        return {};
    }
    return program()->filePath();
}

}  // namespace toolkit
