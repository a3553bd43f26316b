/*
 * Checks the library view in the main window. The one disabled filter button must match both the
 * kinds of captions the view lists and the filter stored for the current mode. A refilled view
 * must scroll back to its first row, captions too wide must be cut at their start, and the File
 * menu must keep its order. ViewTest seeds each kind folder, and filterShownByView reads the
 * filter back from the captions as a bit set, so it can be compared with the button code from
 * filterShownByButtons.
 */
#include "LibraryFixture.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QScrollBar>

namespace {

// The filter the enabled buttons say is applied: the one button that is disabled.
int filterShownByButtons(TfrmMain& w) {
    // A button is disabled when its filter is the one applied, so each flag here means that filter
    // is on.
    const bool all = !w.btnShowAll->isEnabled(), image = !w.btnShowImage->isEnabled(),
               video = !w.btnShowVideo->isEnabled();
    // Exactly one button must be disabled; none or several gives -1, which no caption bit set can
    // equal, so the comparison fails.
    if (int(all) + int(image) + int(video) != 1)
        return -1;
    // Uses the same codes as filterShownByView. For example, only btnShowVideo disabled gives 2,
    // the value a view listing only .avi captions produces.
    return all ? 3 : image ? 1 : 2;
}

} // namespace

class ViewTest : public LibraryTest {
protected:
    // Every kind folder holds a picture and a video with its poster in Default.
    void SetUp() override {
        LibraryTest::SetUp();
        for (const char* kind : {"DV", "TV", "OtherDevices"}) {
            const QString folder = storage + kind + "/Default/";
            writeJpeg(folder + kind + "-shot.jpg");
            writeFile(folder + kind + "-clip.avi", "video");
            writeJpeg(folder + kind + "-clip.jpg");
        }
    }
    // The filter the view's items show: 1 pictures only, 2 videos only, 3 both.
    int filterShownByView() {
        int shown = 0;
        for (const QString& caption : captions())
            shown |= caption.endsWith(".jpg") ? 1 : caption.endsWith(".avi") ? 2 : 4;
        return shown;
    }
};

// Whatever the user does in File Browse, the disabled filter button names the filter the
// view applies.
TEST_F(ViewTest, FilterButtonsAlwaysShowTheFilterTheViewApplies) {
    TfrmMain& w = create();
    // OD capture comes first, so the first step checks the state File Browse is entered with from
    // a capture mode.
    w.ActionOtherDeviceCapture->trigger();
    w.ActionFileBrowse->trigger();
    const struct {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"enter File Browse", [] {}},
        {"videos only", [&] { w.btnShowVideo->click(); }},
        {"browse TV", [&] { w.mniSelect_TV->trigger(); }},
        {"refresh", [&] { w.ActionRefresh->trigger(); }},
        {"Default", [&] { w.cmbPath->setCurrentIndex(1); }},
        {"All", [&] { w.cmbPath->setCurrentIndex(0); }},
        {"pictures only", [&] { w.btnShowImage->click(); }},
        {"browse DV", [&] { w.mniSelect_DV->trigger(); }},
        {"refresh", [&] { w.ActionRefresh->trigger(); }},
        {"both", [&] { w.btnShowAll->click(); }},
        {"browse OD", [&] { w.mniSelect_OD->trigger(); }},
        {"OD capture", [&] { w.ActionOtherDeviceCapture->trigger(); }},
        {"File Browse again", [&] { w.ActionFileBrowse->trigger(); }},
    };
    for (const auto& s : steps) {
        s.act();
        // Each step is checked twice: the buttons against the captions, then the captions against
        // the stored filter of File Browse, or of OD in any other mode.
        EXPECT_EQ(filterShownByButtons(w), filterShownByView()) << s.step;
        EXPECT_EQ(filterShownByView(), GlobalVars.Mode == Mode::FileBrowse
                                           ? GlobalVars.State(Mode::FileBrowse).Filter
                                           : GlobalVars.State(Mode::OD).Filter)
            << s.step;
    }
}

// A refilled view starts at its first row, whatever was scrolled before.
TEST_F(ViewTest, ARefilledViewStartsAtTheTop) {
    // Writes 150 files, p000.jpg to p149.jpg (arg pads i to three digits), in DV and OtherDevices
    // so that both views are tall enough to scroll.
    for (const char* kind : {"DV", "OtherDevices"})
        for (int i = 0; i < 150; ++i)
            writeFile(storage + kind +
                          QStringLiteral("/Default/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                      "x");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    const struct {
        const char* step;
        std::function<void()> refill;
    } refills[] = {
        {"refresh", [&] { w.ActionRefresh->trigger(); }},
        {"filter", [&] { w.btnShowImage->click(); }},
        {"folder", [&] { w.cmbPath->setCurrentIndex(w.cmbPath->currentIndex() == 0 ? 1 : 0); }},
        {"mode", [&] { w.ActionFileBrowse->trigger(); }},
        {"kind", [&] { w.mniSelect_DV->trigger(); }},
    };
    QScrollBar* bar = view().verticalScrollBar();
    for (const auto& r : refills) {
        // Waits until there are rows to scroll before jumping to the bottom. ASSERT_GT then proves
        // the jump took effect, so a value of 0 afterwards can only come from the refill.
        ASSERT_TRUE(testsupport::waitFor([&] { return bar->maximum() > 0; })) << r.step;
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0) << r.step;
        r.refill();
        ASSERT_TRUE(testsupport::waitFor([&] { return bar->maximum() > 0; })) << r.step;
        // Lets events queued by the refill run before the scroll position is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), 0) << r.step;
        // The item at the top-left of the viewport must be index 0, not merely a scroll bar
        // reading 0.
        EXPECT_EQ(view().itemAt(QPoint(10, 10)), 0) << r.step << ": the first item shows";
    }
}

// Captions lose their start when they are too long, so the part that tells captures apart
// (date, time, number) stays.
TEST_F(ViewTest, LongCaptionsKeepTheirEnd) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    const QFontMetrics metrics = view().fontMetrics();
    // The same width is used for every case; the short name "a.jpg" checks that a caption that
    // fits is left whole.
    const int width = ThumbnailView::captionWidth();
    const struct {
        const char* name;
        const char* end; // what must show
    } cases[] = {
        {"File261214_153012_042.jpg", "042.jpg"},
        {"File261214_153012_043.jpg", "043.jpg"},
        {"Summer holiday at the lake 2026-07-14 18-30.avi", "18-30.avi"},
        {"a.jpg", "a.jpg"},
    };
    QStringList shown;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString text = ThumbnailView::captionText(name, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(text), width) << c.name;
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.end))) << qPrintable(text);
        if (metrics.horizontalAdvance(name) <= width) {
            EXPECT_EQ(text, name);
        }
        shown << text;
    }
    // The first two names differ only in their last digits, so cutting at the start keeps those
    // digits and the two captions stay apart.
    EXPECT_NE(shown.at(0), shown.at(1)) << "two captures of the same minute look different";
}

TEST_F(ViewTest, FileMenuOrder) {
    TfrmMain& w = create();
    QStringList order;
    // Separators are recorded as "-", so the expected list fixes where the single separator sits.
    for (QAction* action : w.mnuFile->actions())
        order << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(order, (QStringList{w.ActionOpen->text(), w.ActionCopy->text(),
                                  w.ActionDelete->text(), w.ActionRename->text(),
                                  w.ActionPlay->text(), "-", w.ActionRefresh->text()}));
    // The File menu items are the very action objects, not copies with their own state.
    EXPECT_EQ(w.mniFile_Play, w.ActionPlay);
    EXPECT_EQ(w.mniFile_Refresh, w.ActionRefresh);
}
