#include "app/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// KAVORI_DATA_FROM_BIN, from the build: the install tree's data folder relative to its
// executables' folder ("../share/kavori").

TGlobalVars GlobalVars;

QString ProgramFolder;
QString ConfigFile;
QString LanguageFolder;
QString LanguageName = QStringLiteral("english.ini");
bool ProgramInstalled = false;

const QString ProductName = QStringLiteral("Kavori");
const QString ProductTitle = QStringLiteral("Video Capture 1.0");
const QString ProductRightsHolder = QStringLiteral("The Kavori developers");
const QString ProductOnlineUrl = QStringLiteral("https://kavori.example.org/resources/");
const QString ProductSupportEmail = QStringLiteral("support@kavori.example.org");
const QString ProductHomePage = QStringLiteral("https://kavori.example.org/");

namespace {

QString withSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

} // namespace

ProgramLocation FindProgramFolder(const QString& executableFolder) {
    const auto holdsResources = [](const QString& folder) {
        return QFileInfo(folder + QStringLiteral("Lang")).isDir();
    };
    const QString beside = withSlash(executableFolder);
    if (holdsResources(beside))
        return {beside, false};
    const QString data = withSlash(QDir::cleanPath(beside + QStringLiteral(KAVORI_DATA_FROM_BIN)));
    if (holdsResources(data))
        return {data, true};
    return {};
}

void InitGlobalPaths(const QString& programFolder, const QString& configFolder) {
    if (programFolder.isEmpty()) {
        const QString executableFolder = QCoreApplication::applicationDirPath();
        const ProgramLocation found = FindProgramFolder(executableFolder);
        // Without resources anywhere the window still comes up, plain; the folder beside the
        // executable is where a user would look for what is missing.
        if (found.folder.isEmpty())
            qWarning("Kavori: no language files, skin or manual beside %s or in %s",
                     qUtf8Printable(executableFolder),
                     qUtf8Printable(QDir::cleanPath(withSlash(executableFolder) +
                                                    QStringLiteral(KAVORI_DATA_FROM_BIN))));
        ProgramFolder = found.folder.isEmpty() ? withSlash(executableFolder) : found.folder;
        ProgramInstalled = found.installed;
    } else {
        ProgramFolder = withSlash(programFolder);
        ProgramInstalled = false;
    }
    LanguageFolder = ProgramFolder + QStringLiteral("Lang/");
    LanguageName = QStringLiteral("english.ini");
    GlobalVars.SkinFolder = ProgramFolder + QStringLiteral("skin/");
    GlobalVars.LanguageFile = LanguageFolder + LanguageName;

    QString folder = configFolder;
    if (folder.isEmpty()) {
        // A program folder copied whole keeps its settings with it. An install tree is shared
        // by every user (and root could write into it), so an installed program, like one in
        // a folder the user may not write, keeps them in the user's configuration folder,
        // which SaveConfig creates when it first writes.
        const QFileInfo program(ProgramFolder);
        if (!ProgramInstalled && program.isDir() && program.isWritable())
            folder = ProgramFolder;
        else
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/kavori/");
    }
    ConfigFile = withSlash(folder) + QStringLiteral("Capture.ini");
}
