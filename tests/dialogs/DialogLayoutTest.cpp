/*
 * Opens each settings dialog and the tuner's channel list in English, German and French, and
 * checks what a user would see: captions shown whole, controls inside their parents, fixed-size
 * dialogs no larger than 1024 x 768, and channel lines that need no horizontal scrolling.
 * layoutFaults shows a dialog, visits each visible tab page and collects readable fault texts. The
 * fixture resets the simulated camera and tuner, and saves GlobalVars in SetUp and restores it in
 * TearDown, so the device lists and Mode set here do not reach other tests. Each test loads
 * English again at its end for the same reason.
 */
#include "core/Globals.h"
#include "dialogs/DeviceControlsPage.h"
#include "dialogs/FormASFSetting.h"
#include "dialogs/FormCameraControl.h"
#include "dialogs/FormCaptureSetting.h"
#include "dialogs/FormDeviceSetting.h"
#include "dialogs/FormSetting.h"
#include "dialogs/FormVideoQuality.h"
#include "dialogs/StreamFormatPage.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/devices/simulated/VirtualV4L2Device.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What a user would see wrong in a shown dialog, on every page: a caption cut short, a
// control standing (partly) outside the widget that holds it, a dialog larger than the
// smallest screen we support.
QStringList layoutFaults(QDialog& dialog) {
    QStringList faults;
    // Showing the dialog and processing events lets the layouts run, so the sizes and geometries
    // read below are final.
    dialog.show();
    QApplication::processEvents();
    // 1024 x 768 is the limit named above. A dialog 1025 pixels wide gives one fault, "<name> is
    // 1025 x <height>", before any tab is visited.
    if (dialog.width() > 1024 || dialog.height() > 768)
        faults << QStringLiteral("%1 is %2 x %3")
                      .arg(dialog.objectName())
                      .arg(dialog.width())
                      .arg(dialog.height());
    // Widgets on a page that is not current report isVisible false and would be skipped, so the
    // tab widgets are gathered to bring each page forward in turn.
    QList<QTabWidget*> tabs = dialog.findChildren<QTabWidget*>();
    const auto check = [&] {
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // Hidden widgets and widgets without a parent widget are skipped, since there is no
            // parent rectangle to compare them with.
            if (!w->isVisible() || !w->parentWidget())
                continue;
            // Widgets without an object name are reported by class name, so the fault text still
            // points at something.
            const QString name = w->objectName().isEmpty()
                                     ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
            // geometry() is in the parent's coordinates, so it is compared with the parent's own
            // rect(). Children of a scroll area, or of a widget whose parent is a scroll area, may
            // extend beyond their parent by design.
            if (!w->parentWidget()->rect().contains(w->geometry()) &&
                !w->parentWidget()->inherits("QScrollArea") &&
                !w->parentWidget()->parentWidget()->inherits("QScrollArea"))
                faults << name + QStringLiteral(" outside its parent");
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            // Word-wrapped labels and labels holding a pixmap are left out, because their width
            // need not match a one-line size hint. A button 80 pixels wide with a hint of 95 gives
            // "clipped (80 of 95 pixels)".
            const bool hasText = (label && !label->text().isEmpty() && !label->wordWrap() &&
                                  label->pixmap().isNull()) ||
                                 (button && !button->text().isEmpty());
            if (hasText && w->width() < w->sizeHint().width())
                faults << name + QStringLiteral(" clipped (%1 of %2 pixels)")
                                     .arg(w->width())
                                     .arg(w->sizeHint().width());
        }
    };
    // A dialog without tabs is checked once, as shown.
    if (tabs.isEmpty())
        check();
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i))
                continue;
            // Making the page current and processing events lays the page out before it is
            // checked.
            t->setCurrentIndex(i);
            QApplication::processEvents();
            check();
        }
    // Widgets outside the tab widgets are checked once per page, so the same fault can be found
    // several times; only one copy is kept.
    faults.removeDuplicates();
    return faults;
}

class DialogLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting both simulated devices keeps controls changed by an earlier test from altering
        // what the dialogs show.
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner})
            SimulatedDevices::node(id)->reset();
        // The whole settings object is copied, and TearDown puts it back.
        saved = GlobalVars;
        GlobalVars.TVVideoList = {QStringLiteral("Kavori Test Tuner")};
        GlobalVars.ODVideoList = {QStringLiteral("Kavori Test Camera")};
        GlobalVars.TVAudioList = {QStringLiteral("Kavori Test Tuner Audio")};
        GlobalVars.ODAudioList = {QStringLiteral("Kavori Test Microphone")};
        // Index 0 picks the one entry of each list.
        GlobalVars.TVVideoDevice = GlobalVars.ODVideoDevice = 0;
        GlobalVars.TVAudioDevice = GlobalVars.ODAudioDevice = 0;
        // The camera is chosen by its listed name, so the engine has a video device for the pages
        // that read one.
        engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camera")));
    }
    void TearDown() override {
        GlobalVars = saved;
        for (auto id : {SimulatedDevices::Id::Camera, SimulatedDevices::Id::Tuner})
            SimulatedDevices::node(id)->reset();
    }
    TGlobalVars saved;
    // A separate, default settings object is handed to the setting and capture dialogs; the global
    // one is left for the dialogs that read it.
    TGlobalVars vars;
    CaptureEngine engine;
};

} // namespace

// Every dialog, in English, German and French (whose captions run longer), shows each caption
// whole and each control inside its frame, at a fixed size.
TEST_F(DialogLayoutTest, CaptionsAreWholeAndControlsInsideTheirFrames) {
    const QString lang = testsupport::sourceDir() + QStringLiteral("/resources/Lang/");
    using Make = std::function<std::unique_ptr<QDialog>()>;
    // Dialogs are kept as factories so each language builds fresh ones with that language's
    // captions. Each lambda captures the fixture by reference.
    const QList<QPair<const char*, Make>> dialogs = {
        {"setting",
         [&] {
             auto d = std::make_unique<TfrmSetting>(engine, vars, nullptr);
             d->LoadSettings();
             return std::unique_ptr<QDialog>(std::move(d));
         }},
        {"asf",
         [&] {
             auto d = std::make_unique<TfrmASFSetting>(engine);
             d->LoadASFSettings();
             return std::unique_ptr<QDialog>(std::move(d));
         }},
        {"capture",
         [&] {
             auto d = std::make_unique<TfrmCaptureSetting>(engine, vars, 0);
             d->LoadCaptureSettings();
             return std::unique_ptr<QDialog>(std::move(d));
         }},
        {"device OD",
         [&] {
             // Mode is set before the dialog is constructed and loaded: 2 for the "device OD"
             // case, 1 for "device TV" below.
             GlobalVars.Mode = 2;
             auto d = std::make_unique<TfrmDeviceSetting>(&engine);
             d->LoadDeviceSettings();
             return std::unique_ptr<QDialog>(std::move(d));
         }},
        {"device TV",
         [&] {
             GlobalVars.Mode = 1;
             auto d = std::make_unique<TfrmDeviceSetting>(&engine);
             d->LoadDeviceSettings();
             return std::unique_ptr<QDialog>(std::move(d));
         }},
        {"camera", [&] { return std::unique_ptr<QDialog>(new TfrmCameraControl(&engine)); }},
        {"quality", [&] { return std::unique_ptr<QDialog>(new TfrmVideoQuality(&engine)); }},
        {"format", [&] { return std::unique_ptr<QDialog>(new StreamFormatPage(&engine)); }},
        {"controls", [&] { return std::unique_ptr<QDialog>(new DeviceControlsPage(&engine)); }},
    };
    for (const char* language : {"english.ini", "german.ini", "french.ini"}) {
        // The language is loaded before any dialog of that round is built.
        LoadLanguage(lang + QLatin1String(language));
        for (const auto& [name, make] : dialogs) {
            SCOPED_TRACE(std::string(language) + " " + name);
            // The camera is chosen again before each dialog, so every dialog starts from the same
            // engine device whatever the one before it did.
            engine.setVideoDevice(engine.VideoDeviceIndex(QStringLiteral("Kavori Test Camera")));
            std::unique_ptr<QDialog> dialog = make();
            // The program's own dialogs keep one size, as designed or grown for the language;
            // the device's pages may be resized.
            if (QLatin1String(name) != QLatin1String("format") &&
                QLatin1String(name) != QLatin1String("controls")) {
                // Equal minimum and maximum sizes mean the dialog cannot be resized.
                EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            }
            const QStringList faults = layoutFaults(*dialog);
            // All faults go into one failure message, separated by "; ".
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
        }
    }
    LoadLanguage(lang + QStringLiteral("english.ini"));
}

// The tuner's channel list shows its longest lines whole, "overridden" and all, beside the
// tuner's settings in every language: a cut line hides whether the channel was overridden.
TEST_F(DialogLayoutTest, ChannelListShowsItsLongestLinesWhole) {
    const QString lang = testsupport::sourceDir() + QStringLiteral("/resources/Lang/");
    // The highest channel of the longest plan (cable, 1 to 125) at a frequency with as many
    // digits as any analogue carrier has below 1 GHz.
    TTVChannelInfo locked;
    locked.Channel = 125;
    locked.SignalLocked = true;
    locked.VideoFrequency = locked.OverrideFrequency = 888888888;
    // The copy differs only in its lock state, which gives a second line with the same channel and
    // frequency.
    TTVChannelInfo lost = locked;
    lost.SignalLocked = false;
    for (const char* language : {"english.ini", "german.ini", "french.ini"}) {
        SCOPED_TRACE(language);
        LoadLanguage(lang + QLatin1String(language));
        GlobalVars.Mode = 1;
        TfrmDeviceSetting dialog(&engine);
        dialog.LoadDeviceSettings();
        // Each call adds one line, so the list holds exactly two rows, as asserted below.
        dialog.VideoGrabberTVChannelSelected(locked);
        dialog.VideoGrabberTVChannelSelected(lost);
        dialog.show();
        // Page 1 is made current after show, so the list is visible and its viewport has its real
        // width when measured.
        dialog.pageDeviceSetting->setCurrentIndex(1);
        QApplication::processEvents();
        QListWidget* list = dialog.lstChannels;
        ASSERT_EQ(list->count(), 2);
        for (int row = 0; row < list->count(); ++row) {
            const QString text = list->item(row)->text();
            // horizontalAdvance gives the text's width in pixels in the list's font. Adding the
            // item's left edge accounts for any indent or icon before the text.
            const int needed = list->fontMetrics().horizontalAdvance(text);
            SCOPED_TRACE(text.toStdString());
            EXPECT_LE(list->visualItemRect(list->item(row)).left() + needed,
                      list->viewport()->width());
        }
        // A maximum of 0 means the list never scrolls sideways, so no line reaches past the
        // viewport.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    }
    LoadLanguage(lang + QStringLiteral("english.ini"));
}
