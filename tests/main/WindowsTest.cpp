/*
 * Tests the main window's desktop links (help, mail, online resources, About) and the re-encoding
 * waiting window, plus how a failed second pass handles its source file. DesktopTest routes URL
 * opening to a catcher, so each test reads the URLs the window asked to open from catcher.urls
 * instead of launching anything. The re-encoding tests call the window's grabber handlers directly
 * in the order Started, Progress, Completed, which is the order they expect.
 */
#include "MainFixture.h"
#include "dialogs/FormWaiting.h"
#include "dialogs/frmAbout.h"
#include "lang/ResStr.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class DesktopTest : public MainWindowTest {
protected:
    // Handlers go in after the base set-up, so the window that create() builds already opens its
    // URLs through the catcher.
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const char* scheme : {"file", "mailto", "https", "http"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    }
    // The handlers are removed before the base tear-down, so no later test's URLs reach this
    // catcher.
    void TearDown() override {
        for (const char* scheme : {"file", "mailto", "https", "http"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        MainWindowTest::TearDown();
    }
    // Its open slot gets each URL that QDesktopServices::openUrl is asked to open for the four
    // schemes, and stores it in urls.
    UrlCatcher catcher;
};

TEST_F(DesktopTest, HelpEmailAndOnlineResources) {
    TfrmMain& w = create();
    EXPECT_EQ(w.ActionHelp->shortcut(), QKeySequence(Qt::Key_F1));
    // Help opens the same file in each of the three modes, so three triggers give three English
    // manual URLs.
    for (QAction* mode : {w.ActionOtherDeviceCapture, w.ActionFileBrowse, w.ActionHome}) {
        mode->trigger();
        w.ActionHelp->trigger();
    }
    ASSERT_EQ(catcher.urls.size(), 3);
    for (const QUrl& url : catcher.urls)
        EXPECT_EQ(url, QUrl::fromLocalFile(programFolder + "help/english/index.html"));

    // The manual opens in the chosen language.
    for (const char* language : {"german", "french", "english"}) {
        // Clearing first leaves exactly one URL per language to check: the one from the following
        // Help.
        catcher.urls.clear();
        for (QAction* item : w.mnuLanguage->actions())
            if (item->data().toString() == QLatin1String(language))
                item->trigger();
        w.ActionHelp->trigger();
        ASSERT_EQ(catcher.urls.size(), 1);
        EXPECT_EQ(
            catcher.urls.at(0).toString(),
            QUrl::fromLocalFile(programFolder + "help/" + language + "/index.html").toString());
    }

    catcher.urls.clear();
    w.ActionEmail->trigger();
    w.mniOnlineResources->trigger();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.at(0), QUrl("mailto:"));
    EXPECT_EQ(catcher.urls.at(1), QUrl(ProductOnlineUrl));
}

TEST_F(DesktopTest, MissingHelpFileIsNotOpened) {
    TfrmMain& w = create();
    // With the help folder gone, Help must not ask to open a file that is missing.
    QFile::remove(programFolder + "help"); // the link to the build's help folder
    w.ActionHelp->trigger();
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(DesktopTest, AboutWindowShowsTheProductAndOpensItsLinks) {
    TfrmMain& w = create();
    QStringList seen;
    // trigger() below blocks in the About dialog's modal loop, and this zero timer runs inside
    // that loop. Clicking OK ends it, so seen ends up with six texts, or with the single "no about
    // window" entry when no dialog was up.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
        if (!about) {
            seen << "no about window";
            return;
        }
        seen << about->windowTitle() << about->lblProductTitle->text()
             << about->lblCopyRight->text() << about->lblHomePage->text() << about->lblEmail->text()
             << about->btnOK->text();
        QTest::mouseClick(about->lblHomePage, Qt::LeftButton);
        QTest::mouseClick(about->lblEmail, Qt::LeftButton);
        about->btnOK->click();
    });
    w.mniAbout->trigger();
    // On failure the collected texts are printed, which shows whether the dialog appeared at all.
    ASSERT_EQ(seen.size(), 6) << seen.join(", ").toStdString();
    EXPECT_EQ(seen[0], IDS_ABOUTFORM_Title);
    EXPECT_EQ(seen[1], ProductName + ' ' + ProductTitle);
    EXPECT_TRUE(seen[2].contains(ProductRightsHolder));
    EXPECT_EQ(seen[3], ProductHomePage);
    EXPECT_EQ(seen[4], ProductSupportEmail);
    EXPECT_EQ(seen[5], IDS_ABOUTFORM_BUTTON_Ok);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(ProductHomePage));
    EXPECT_EQ(catcher.urls[1], QUrl("mailto:" + ProductSupportEmail));
}

TEST(WaitingWindow, BorderlessOnTopWithItsText) {
    ResetTextTable();
    TfrmWaiting waiting;
    EXPECT_EQ(waiting.size(), QSize(367, 48));
    EXPECT_TRUE(waiting.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(waiting.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(waiting.text(), QStringLiteral("Waiting..."));
    QWidget owner;
    owner.setGeometry(100, 100, 640, 480);
    waiting.showCentredOn(&owner);
    EXPECT_TRUE(waiting.isVisible());
    EXPECT_FALSE(waiting.isModal());
    // showCentredOn places the window on the owner's centre, here 100 + 640 / 2 = 420 by 100 + 480
    // / 2 = 340 plus the frame.
    EXPECT_EQ(waiting.frameGeometry().center(), owner.frameGeometry().center());
}

TEST_F(MainWindowTest, ReencodingEventsDriveTheWaitingWindow) {
    TfrmMain& w = create();
    w.VideoGrabberReencodingStarted("a", "b");
    ASSERT_NE(w.frmWaiting, nullptr);
    TfrmWaiting* first = w.frmWaiting;
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(first->isVisible());
    TReencodingProgress progress;
    progress.Percent = 42;
    w.VideoGrabberReencodingProgress(progress);
    EXPECT_EQ(first->text(), QStringLiteral("42%  completed..."));
    // This capture state is set before completion, so completing does not start a preview again.
    w.FCaptureState = 2; // no preview afterwards
    w.VideoGrabberReencodingCompleted("a", "b", false);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(first->isVisible());
    // A second pass reuses the window, showing the last text until the first report.
    w.VideoGrabberReencodingStarted("c", "d");
    // The same window object comes back, and its text is not reset by Started.
    EXPECT_EQ(w.frmWaiting, first);
    EXPECT_EQ(first->text(), QStringLiteral("42%  completed..."));
    w.VideoGrabberReencodingCompleted("c", "d", false);
}

// A pass that fails (false) moves the source to the final name only when no file is there yet.
TEST_F(MainWindowTest, AFailedSecondPassKeepsItsSource) {
    TfrmMain& w = create();
    const QString source = root.path() + "/first.avi";
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("recorded");
    }
    w.FCaptureState = 2;
    // The recording stays, under the name its poster stands for.
    const QString final = root.path() + "/final.avi";
    w.VideoGrabberReencodingStarted(source, final);
    w.VideoGrabberReencodingCompleted(source, final, false);
    EXPECT_FALSE(QFile::exists(source));
    QFile kept(final);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("recorded"));
    kept.close();

    // A file already under the final name is never replaced: the recording keeps its own.
    QFile::rename(final, source);
    {
        // An existing final.avi with different content lets the check tell which file was kept.
        QFile other(final);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("other");
    }
    w.VideoGrabberReencodingStarted(source, final);
    w.VideoGrabberReencodingCompleted(source, final, false);
    EXPECT_TRUE(QFile::exists(source));
    QFile untouched(final);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), QByteArray("other"));
}
