/*
 * Puts the current language's strings on the main window's buttons, menu items, labels and path
 * list. Three helpers decide, button by button, whether a string is only a hint, a hint with the
 * caption cleared, or both hint and caption. ApplyMainTexts reads the IDS_ strings, so it must run
 * after LoadLanguage, as FormCreate calls it. The connect button's hint depends on FCaptureState
 * at the moment of the call.
 */
#include "main/MainUnit.h"

#include "lang/ResStr.h"
#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

namespace {

// Only the hint changes; any caption the button already has stays.
void hint(PictureButton* button, const QString& text) {
    button->setHint(text);
}

// The caption is cleared, so the button shows only its picture and the text appears only as a
// hint.
void hintNoCaption(PictureButton* button, const QString& text) {
    button->setHint(text);
    button->setText(QString());
}

// The same text serves as both hint and visible caption, for buttons whose skin leaves room for
// words.
void hintAndCaption(PictureButton* button, const QString& text) {
    button->setHint(text);
    button->setText(text);
}

} // namespace

void TfrmMain::ApplyMainTexts() {
    hint(btnClose, IDS_MAIN_BUTTON_CLOSE);
    hintNoCaption(btnEmail, IDS_MAIN_BUTTON_EMAIL);
    hintNoCaption(btnSetting, IDS_MAIN_BUTTON_SETTINGS);
    hint(btnShowAll, IDS_MAIN_BUTTON_SHOWALL);
    hint(btnShowImage, IDS_MAIN_BUTTON_SHOWIMAGE);
    hint(btnShowVideo, IDS_MAIN_BUTTON_SHOWVIDEO);
    hintNoCaption(btnDeviceSetting, IDS_MAIN_BUTTON_DEVICESETTING);
    hintNoCaption(btnFullScreen, IDS_MAIN_BUTTON_FULLSCREEN);
    // The hint follows the state at this call: csDisconnected gives the connect text, every other
    // state the disconnect text. A later state change keeps the old hint until this runs again.
    hintNoCaption(btnConnect, FCaptureState == csDisconnected ? IDS_MAIN_BUTTON_CONNECT
                                                              : IDS_MAIN_BUTTON_DISCONNECT);
    hint(btnHome, IDS_MAIN_BUTTON_STARTPAGE);
    hint(btnMin, IDS_MAIN_BUTTON_MIN);
    hint(btnHelp, IDS_MAIN_BUTTON_HELP);
    hint(btnDeletePath, IDS_MAIN_BUTTON_DELETEPATH);
    hint(btnNewPath, IDS_MAIN_BUTTON_NEWPATH);
    hint(btnRenamePath, IDS_MAIN_BUTTON_RENAMEPATH);
    // The DV, TV and other-device command bars each have their own copy of a button, and every
    // copy gets the same string.
    for (PictureButton* button : {btnDVCaptureSetting, btnTVCaptureSetting, btnODCaptureSetting})
        hintAndCaption(button, IDS_MAIN_BUTTON_CAPTURESETTING);
    for (PictureButton* button : {btnDVStart, btnTVStart, btnODStart})
        hintAndCaption(button, IDS_MAIN_BUTTON_STARTRECORDING);
    // The File Browse bar's shot button shares the string with the three capture bars.
    for (PictureButton* button : {btnDVShotFrame, btnTVShotFrame, btnODShotFrame, btnBFShotFrame})
        hintNoCaption(button, IDS_MAIN_BUTTON_SHOTFRAME);
    hintNoCaption(btnDVCommand, IDS_MAIN_BUTTON_DVCOMMAND);
    hint(btnHead, IDS_MAIN_BUTTON_HEAD);
    hint(btnEnd, IDS_MAIN_BUTTON_END);
    hint(btnBack, IDS_MAIN_BUTTON_BACK);
    hint(btnPause, IDS_MAIN_BUTTON_PAUSE);
    hint(btnPlay, IDS_MAIN_BUTTON_PLAY);
    hint(btnStop, IDS_MAIN_BUTTON_STOP);
    hint(btnRewinds, IDS_MAIN_BUTTON_REWINDS);
    hint(btnFastForwards, IDS_MAIN_BUTTON_FASTFORWARDS);
    lblExplain->setText(IDS_MAIN_LABEL_EXPLAIN);

    // The Navigate menu items were first given the actions' English captions in CreateMenus; these
    // replace them.
    mniDV->setText(IDS_MAIN_MENU_TVCAPTURE);
    mniTV->setText(IDS_MAIN_MENU_TVTUNERCAPTURE);
    mniOD->setText(IDS_MAIN_MENU_OTHERDEVICECAPTURE);
    mniBF->setText(IDS_MAIN_MENU_FILEBROWSE);

    mniDVPlay->setText(IDS_MAIN_MENU_DVPLAY);
    mniStop->setText(IDS_MAIN_MENU_DVSTOP);
    mniFreeze->setText(IDS_MAIN_MENU_DVFREEZE);
    mniThaw->setText(IDS_MAIN_MENU_DVTHAW);
    mniFf->setText(IDS_MAIN_MENU_DVFF);
    mniRew->setText(IDS_MAIN_MENU_DVREW);
    mniRecord->setText(IDS_MAIN_MENU_DVRECORD);
    mniRecordFreeze->setText(IDS_MAIN_MENU_DVRECORDFREEZE);
    mniRecordStrobe->setText(IDS_MAIN_MENU_DVRECORDSTROBE);
    mniStepFwd->setText(IDS_MAIN_MENU_DVSTEPFWD);
    mniStepRev->setText(IDS_MAIN_MENU_DVSTEPREV);
    mniModeShuttle->setText(IDS_MAIN_MENU_DVMODESHUTTL);
    mniPlayFastestFwd->setText(IDS_MAIN_MENU_DVPLAYFASTESTFWD);
    mniPlaySlowestFwd->setText(IDS_MAIN_MENU_DVPLAYSLOWESTFWD);
    mniPlayFastestRev->setText(IDS_MAIN_MENU_DVPLAYFASTESTREV);
    mniPlaySlowestRev->setText(IDS_MAIN_MENU_DVPLAYSLOWESTREV);
    // The whole-tape item in the DV command menu; its check state is handled in MainTape.cpp.
    mniCaptureWholeTape->setText(IDS_MAIN_MENU_DVCAPTUREWHOLETAPE);

    // These items are the library's actions themselves (aliased in CreateMenus), so the new
    // caption also applies to the actions wherever else they appear.
    mniFile_Copy->setText(IDS_MAIN_MENU_COPYFILE);
    mniFile_Delete->setText(IDS_MAIN_MENU_DELETEFILE);
    mniFile_Rename->setText(IDS_MAIN_MENU_RENAMEFILE);
    mniFile_Refresh->setText(IDS_MAIN_MENU_REFRESHFILELIST);
    mniFile_Open->setText(IDS_MAIN_MENU_OPENFILE);
    mniFile_Play->setText(IDS_MAIN_MENU_PLAYFILE);

    mniSelect_DV->setText(IDS_MAIN_MENU_SELECTDVCAPTURE);
    mniSelect_TV->setText(IDS_MAIN_MENU_SELECTTVTUNERCAPTURE);
    mniSelect_OD->setText(IDS_MAIN_MENU_SELECTOTHERDEVICECAPTURE);

    mniHelp->setText(IDS_MAIN_MENU_HELPCONTENT);
    mniOnlineResources->setText(IDS_MAIN_MENU_ONLINERESOURCES);
    mniAbout->setText(IDS_MAIN_MENU_ABOUT);
    mnuLanguage->setTitle(IDS_MAIN_MENU_LANGUAGE);

    {
        // The selected folder stays selected; rewriting an entry raises no change event.
        const QSignalBlocker blocker(cmbPath);
        // The count checks let this run while the list is still empty or has only one entry; with
        // one entry, only entry 0 is renamed.
        if (cmbPath->count() > 0)
            cmbPath->setItemText(0, IDS_MAIN_COMBO_PATH_0);
        if (cmbPath->count() > 1)
            cmbPath->setItemText(1, IDS_MAIN_COMBO_PATH_1);
    }

    // The Home page's mode buttons have no hint: lblExplain says what each does. Their names
    // show where the skin gives them room.
    for (PictureButton* button : {btnBF, btnTV, btnOD, btnDV})
        button->setHint(QString());
    // The names are set even while the cards' captions are hidden, so they are ready as soon as a
    // skin shows them.
    btnDV->setText(IDS_MAIN_BUTTON_DVCAPTURE);
    btnTV->setText(IDS_MAIN_BUTTON_TVTUNERCAPTURE);
    btnOD->setText(IDS_MAIN_BUTTON_OTHERDEVICECAPTURE);
    btnBF->setText(IDS_MAIN_BUTTON_FILEBROWSE);
    lblWhatToDo->setText(IDS_MAIN_LABEL_WHATTODO);
}
