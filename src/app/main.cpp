#include "app/StartupPlugins.h"
#include "app/frmSplash.h"
#include "core/Config.h"
#include "core/Globals.h"
#include "dialogs/FormWaiting.h"
#include "dialogs/frmAbout.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "main/MainUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

namespace {

struct Options {
    bool splash = true;
    bool quitAfterShow = false;       // start-up measurement: print the time and end
    QString screenshot;               // look at the window: save it to this PNG and end
    Mode screenshotMode = Mode::Home; // the mode entered before the screenshot
    QString screenshotWindow;         // "about" or "waiting": that window instead of the main one
};

Options readOptions(const QStringList& arguments) {
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--no-splash"))
            options.splash = false;
        else if (argument == QLatin1String("--quit-after-show"))
            options.quitAfterShow = true;
        else if (argument == QLatin1String("--screenshot") && i + 1 < arguments.size())
            options.screenshot = arguments.at(++i);
        else if (argument == QLatin1String("--screenshot-mode") && i + 1 < arguments.size()) {
            const QString mode = arguments.at(++i).toLower();
            if (mode == QLatin1String("about") || mode == QLatin1String("waiting")) {
                options.screenshotWindow = mode;
                continue;
            }
            struct NamedMode {
                const char* name;
                Mode mode;
            };
            // A name not listed takes the first.
            constexpr NamedMode modes[] = {{"dv", Mode::DV},
                                           {"tv", Mode::TV},
                                           {"od", Mode::OD},
                                           {"bf", Mode::FileBrowse},
                                           {"home", Mode::Home}};
            options.screenshotMode = modes[0].mode;
            for (const NamedMode& named : modes)
                if (mode == QLatin1String(named.name))
                    options.screenshotMode = named.mode;
        }
        // Anything else (--test-devices) is the engine's.
    }
    return options;
}

void enterMode(TfrmMain& window, Mode mode) {
    switch (mode) {
    case Mode::DV:
        window.ActionDVCapture->trigger();
        break;
    case Mode::TV:
        window.ActionTVTunerCapture->trigger();
        break;
    case Mode::OD:
        window.ActionOtherDeviceCapture->trigger();
        break;
    case Mode::FileBrowse:
        window.ActionFileBrowse->trigger();
        break;
    case Mode::Home:
        window.ActionHome->trigger();
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();

    QApplication application(argc, argv);
    // Qt's own texts (the buttons of message boxes, the file and folder choosers) follow the
    // language chosen in Kavori, not the desktop's: loading a language file installs Qt's
    // translations for it (the main window loads it when it is made).
    const Options options = readOptions(QCoreApplication::arguments());
    InitGlobalPaths();
    QApplication::setApplicationName(ProductName);
    QApplication::setApplicationDisplayName(ProductName);
    // Ties the window to the installed desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kavori.kavori"));

    if (options.splash) {
        // The window loads the language again with the rest of Capture.ini.
        LoadLanguage(StoredLanguageFile());
        ShowSplash(GlobalVars.SkinFolder,
                   FormatText(IDS_SPLASHFORM_LABEL_Copyright, {ProductRightsHolder}));
    }

    TfrmMain frmMain(DefaultMainPlugins());
    // Made at start-up and kept hidden for the whole run; each About command makes its own.
    TAboutForm aboutForm(&frmMain);
    aboutForm.hide();

    if (options.quitAfterShow) {
        QObject::connect(&frmMain, &TfrmMain::shown, &frmMain, [&] {
            QTextStream(stdout) << "shown " << sinceStart.nsecsElapsed() / 1000 << " us"
                                << Qt::endl;
            frmMain.ActionCloseExecute();
        });
    }
    if (!options.screenshot.isEmpty()) {
        QObject::connect(&frmMain, &TfrmMain::shown, &frmMain, [&] {
            enterMode(frmMain, options.screenshotMode);
            // Long enough for a preview to deliver frames to the video area.
            QTimer::singleShot(2500, &frmMain, [&] {
                if (options.screenshotWindow == QLatin1String("about")) {
                    aboutForm.show();
                    aboutForm.grab().save(options.screenshot);
                } else if (options.screenshotWindow == QLatin1String("waiting")) {
                    TReencodingProgress progress;
                    progress.Percent = 42;
                    frmMain.VideoGrabberReencodingStarted(QString(), QString());
                    frmMain.VideoGrabberReencodingProgress(progress);
                    frmMain.frmWaiting->grab().save(options.screenshot);
                } else {
                    frmMain.grab().save(options.screenshot);
                }
                frmMain.ActionCloseExecute();
            });
        });
    }

    frmMain.show();
    return application.exec();
}
