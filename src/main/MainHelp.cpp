#include "main/MainUnit.h"

#include "dialogs/frmAbout.h"
#include "platform/desktop/DesktopOpen.h"
#include "platform/widgets/PictureButton.h"

#include <QFileInfo>
#include <QMenu>

void TfrmMain::btnHelpClick() {
    mnuHelp->popup(btnHelp->mapToGlobal(QPoint(0, btnHelp->height() + 1)));
}

void TfrmMain::ActionHelpExecute() {
    // The manual of the chosen language stands in help/ under the language file's name
    // ("german" for german.ini); a language without one gets the English manual.
    const QString language = QFileInfo(LanguageName).completeBaseName();
    for (const QString& folder : {language, QStringLiteral("english")}) {
        const QString page =
            ProgramFolder + QStringLiteral("help/") + folder + QStringLiteral("/index.html");
        if (!folder.isEmpty() && !folder.contains(u'/') && QFileInfo(page).isFile()) {
            desktop::openLocalFile(page);
            return;
        }
    }
    desktop::openLocalFile(ProgramFolder + QStringLiteral("help/index.html"));
}

void TfrmMain::ActionEmailExecute() {
    desktop::openUrl(QUrl(QStringLiteral("mailto:")));
}

void TfrmMain::mniOnlineResourcesClick() {
    desktop::openUrl(QUrl(ProductOnlineUrl));
}

void TfrmMain::mniAboutClick() {
    TAboutForm about(this);
    about.exec();
}

void TfrmMain::btnDVCommandClick() {
    mnuDVCommand->popup(btnDVCommand->mapToGlobal(QPoint(0, 0)));
}

void TfrmMain::DVCommandClick(int commandIndex) {
    // A device without a tape transport refuses; nothing in the window changes either way.
    VideoGrabber->SendDVCommand(commandIndex);
}
