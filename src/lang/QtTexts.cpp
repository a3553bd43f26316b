/*
 * Reads the Locale and Name keys of a language file's LANGUAGE section. It keeps at most one Qt
 * translator installed for the qtbase catalogue. LoadQtTexts first removes and deletes the
 * previous translator, then installs a new one only if its catalogue loads.
 */
#include "lang/QtTexts.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

const QString Section = QStringLiteral("LANGUAGE");

// Owned by the application, so it goes with it; replaced at every switch.
QPointer<QTranslator>& installed() {
    // A QPointer becomes null when its object is deleted, so a translator destroyed along with the
    // application is never removed or deleted twice.
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QString LanguageLocale(const QString& languageFile) {
    return IniFile(languageFile).readString(Section, QStringLiteral("Locale"), QString());
}

QString LanguageOwnName(const QString& languageFile) {
    return IniFile(languageFile).readString(Section, QStringLiteral("Name"), QString());
}

void LoadQtTexts(const QString& languageFile) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const QString locale = LanguageLocale(languageFile);
    if (locale.isEmpty())
        return;
    // The old translator is gone before the new load is tried. A locale whose catalogue fails to
    // load therefore leaves no Qt translator at all.
    if (QTranslator* old = installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    auto* translator = new QTranslator(application);
    if (translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        installed() = translator;
    } else {
        delete translator;
    }
}
