/*
 * Defines the application-wide state record and path strings. InitGlobalPaths derives every path
 * from the program folder, which defaults to the executable's folder, so it must run before
 * anything reads them; Capture.ini goes beside the program when that folder is writable.
 */
#include "core/Globals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

TGlobalVars GlobalVars;

QString ProgramFolder;
QString ConfigFile;
QString LanguageFolder;
QString LanguageName = QStringLiteral("english.ini");

const QString ProductName = QStringLiteral("Kavori");
const QString ProductTitle = QStringLiteral("Video Capture 1.0");
const QString ProductRightsHolder = QStringLiteral("The Kavori developers");
const QString ProductOnlineUrl = QStringLiteral("https://kavori.example.org/resources/");
const QString ProductSupportEmail = QStringLiteral("support@kavori.example.org");
const QString ProductHomePage = QStringLiteral("https://kavori.example.org/");

namespace {

// Adds a trailing slash unless the text is empty or already ends in one, so "/opt/app" becomes
// "/opt/app/" and an empty folder stays empty.
QString withSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

} // namespace

void InitGlobalPaths(const QString& programFolder, const QString& configFolder) {
    ProgramFolder =
        withSlash(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
    LanguageFolder = ProgramFolder + QStringLiteral("Lang/");
    // Resets the language to the default on each call, so LanguageFile never keeps a name left
    // from an earlier call.
    LanguageName = QStringLiteral("english.ini");
    GlobalVars.SkinFolder = ProgramFolder + QStringLiteral("skin/");
    GlobalVars.LanguageFile = LanguageFolder + LanguageName;

    QString folder = configFolder;
    if (folder.isEmpty()) {
        // An installed program lives in a folder the user may not write; its settings then go
        // to the user's configuration folder, which SaveConfig creates when it first writes.
        const QFileInfo program(ProgramFolder);
        // An existing, writable program folder keeps the settings beside the program; otherwise
        // they go to a subfolder of the user's configuration location.
        if (program.isDir() && program.isWritable())
            folder = ProgramFolder;
        else
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/kavori/");
    }
    ConfigFile = withSlash(folder) + QStringLiteral("Capture.ini");
}
