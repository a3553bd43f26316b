/*
 * Tests the settings dialog TfrmSetting by driving its widgets and then checking what reached the
 * CaptureEngine and TGlobalVars that the fixture owns. Each test builds a dialog with make(),
 * which loads the current engine and vars into the controls and shows it. Message boxes and the
 * file chooser are replaced, so message texts pile up in errors and the chooser answers with
 * chosenFile. The tests check that each page keeps a changed flag and that Apply writes only the
 * active page. They check that OK, followed by an explicit ApplyChangedPages call, writes every
 * marked page.
 */
#include "core/Globals.h"
#include "dialogs/FormSetting.h"
#include "dialogs/setting/SettingCodecPage.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>

namespace {

// Each test gets a fresh temporary directory, vars and engine. SetUp seeds three vars fields so
// that tests can see whether the dialog kept or overwrote them; for example, an
// AutoShotFrameInterval of 30 must survive a refused Apply.
class SettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // bitmap() and the overlay test write their files into this directory, so a failed
        // directory stops the test here.
        ASSERT_TRUE(dir.isValid());
        vars.AutoShotFrameInterval = 30;
        vars.ShotImageType = true;
        vars.BitmapOverlaySize = 100;
    }
    // The dialog is returned in a unique_ptr so tests can reset it and call make() again to see
    // what a fresh load shows. The hooks answer every message with Ok after recording its text.
    // The chooser records its title and returns chosenFile, and an empty chosenFile acts as a
    // cancelled choice. LoadSettings must run before show so the controls start from the engine's
    // and vars' values.
    std::unique_ptr<TfrmSetting> make() {
        auto dialog = std::make_unique<TfrmSetting>(engine, vars, [this] { ++overlayUpdates; });
        dialog->services.messages.exec = [this](QWidget*, const MessageBoxes::Message& box) {
            errors << box.text;
            return QMessageBox::Ok;
        };
        dialog->services.chooseFile = [this](QWidget*, const QString& title, const QString&) {
            fileTitles << title;
            return chosenFile;
        };
        dialog->LoadSettings();
        dialog->show();
        return dialog;
    }
    // A 101 x 61 bitmap with a magenta bottom-left pixel.
    QString bitmap() {
        QImage image(101, 61, QImage::Format_RGB32);
        image.fill(Qt::green);
        // With 61 rows, 60 is the last row, which is the bottom in Qt's downward y axis.
        image.setPixel(0, 60, qRgb(255, 0, 255));
        const QString name = dir.path() + QStringLiteral("/logo.bmp");
        image.save(name, "BMP");
        return name;
    }

    QTemporaryDir dir;
    TGlobalVars vars;
    CaptureEngine engine;
    // errors keeps message texts in order and is not cleared between dialogs, so tests with
    // several cases clear it themselves.
    QStringList errors, fileTitles;
    QString chosenFile;
    // Counts calls of the callback handed to each dialog, which the tests tie to overlay changes.
    int overlayUpdates = 0;
};

} // namespace

TEST_F(SettingTest, OpensOnCodecWithApplyDisabledAndOkWithoutEditsAppliesNothing) {
    auto d = make();
    EXPECT_EQ(d->pageSetting->currentIndex(), 0);
    // Tab 4 exists but must start hidden.
    EXPECT_FALSE(d->pageSetting->isTabVisible(4));
    EXPECT_FALSE(d->btnApply->isEnabled());
    // Right after LoadSettings no page may be marked, or OK would rewrite settings the user never
    // touched.
    for (int page = 0; page < TfrmSetting::PageCount; ++page)
        EXPECT_FALSE(d->changed(page)) << page;
    const CaptureSettings before = engine.settings();
    const TGlobalVars varsBefore = vars;
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    // OK only accepts the dialog; the test calls ApplyChangedPages as the caller would after
    // Accepted. With no page marked, nothing changes and the callback never runs.
    d->ApplyChangedPages();
    EXPECT_TRUE(engine.settings() == before);
    EXPECT_EQ(vars.AutoShotFrameInterval, varsBefore.AutoShotFrameInterval);
    EXPECT_EQ(overlayUpdates, 0);
}

TEST_F(SettingTest, ApplyWritesTheActivePageOnly) {
    // page is the tab index, edit changes one control on that tab, and applied tells whether that
    // edit reached the engine.
    struct Case {
        int page;
        std::function<void(TfrmSetting&)> edit;
        std::function<bool()> applied;
    };
    const std::vector<Case> cases = {
        {0, [](TfrmSetting& d) { d.tabCodec->rdgCompressionMode1->click(); },
         [this] { return engine.settings().CompressionMode == cm_CompressOnTheFly; }},
        {1, [](TfrmSetting& d) { d.tabShotFrame->txtPrefix->setText(QStringLiteral("Tape")); },
         [this] { return engine.settings().AutoFilePrefix == QLatin1String("Tape"); }},
        {2, [](TfrmSetting& d) { d.tabOverlay->mmoText->setPlainText(QStringLiteral("Hello")); },
         [this] { return engine.settings().TextOverlay_String == QLatin1String("Hello"); }},
        {3, [](TfrmSetting& d) { d.tabVideoEffect->chkGreyColor->setChecked(true); },
         [this] { return engine.settings().VideoProcessing_GrayScale; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto d = make();
        // Every page gets an edit; only the active one is applied.
        for (const Case& other : cases)
            other.edit(*d);
        // The page is chosen after all edits so the Apply state reflects only the active page's
        // flag.
        d->pageSetting->setCurrentIndex(c.page);
        ASSERT_TRUE(d->btnApply->isEnabled());
        const CaptureSettings before = engine.settings();
        d->btnApply->click();
        EXPECT_TRUE(c.applied());
        // Apply clears the flag of the page it wrote and disables itself. The other three pages
        // must stay marked and unwritten.
        EXPECT_FALSE(d->btnApply->isEnabled());
        EXPECT_FALSE(d->changed(c.page));
        for (const Case& other : cases) {
            if (other.page != c.page) {
                EXPECT_TRUE(d->changed(other.page)) << other.page;
                EXPECT_FALSE(other.applied()) << other.page;
            }
        }
        // Puts the engine back to defaults so the next case's applied() checks start from values
        // none of the edits produce.
        engine.setSettings(CaptureSettings());
    }
}

TEST_F(SettingTest, FlagsFollowPageSwitchesAndOkAppliesTheChangedPagesOnly) {
    auto d = make();
    d->pageSetting->setCurrentIndex(2);
    d->tabOverlay->txtTextLeft->setText(QStringLiteral("40"));
    // Apply's enabled state follows the flag of whichever page is shown: page 2 is marked and page
    // 0 is not.
    EXPECT_TRUE(d->btnApply->isEnabled());
    d->pageSetting->setCurrentIndex(0);
    EXPECT_FALSE(d->btnApply->isEnabled());
    d->pageSetting->setCurrentIndex(2);
    EXPECT_TRUE(d->btnApply->isEnabled());

    // A change on the Video Effect page's sliders made and undone still counts; OK applies
    // the overlay page and that one, nothing else.
    d->pageSetting->setCurrentIndex(3);
    // Moving the hue to 10 and back to 0 still leaves page 3 marked, because each value change
    // marks it.
    d->tabVideoEffect->trkHue->setValue(10);
    d->tabVideoEffect->trkHue->setValue(0);
    d->tabShotFrame->txtPrefix->setText(
        d->tabShotFrame->txtPrefix->text()); // no change: not marked
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->changed(0));
    EXPECT_FALSE(d->changed(1));
    EXPECT_TRUE(d->changed(2));
    EXPECT_TRUE(d->changed(3));
    // Only pages 2 and 3 were marked, so the overlay's left edge reaches the engine and the
    // callback runs once.
    d->ApplyChangedPages();
    EXPECT_EQ(engine.settings().TextOverlay_Left, 40);
    EXPECT_EQ(overlayUpdates, 1);
}

TEST_F(SettingTest, NumericEditsDropWhatIsNotAWholeNumber) {
    // The test types typed at the end of start and expects left to remain; marksChanged is checked
    // only when start was empty. For example, "1" plus "2x3" leaves "123" because the x is
    // dropped, "-5" leaves "5", and eleven nines keep only nine.
    struct Case {
        const char* start;
        const char* typed;
        const char* left;
        bool marksChanged;
    };
    for (const Case& c :
         {Case{"12", "a", "12", true}, Case{"", "a", "", false}, Case{"", "-", "", false},
          Case{"", "-5", "5", true}, Case{"1", "2x3", "123", true}, Case{"", " ", "", false},
          Case{"", "99999999999", "999999999", true}}) {
        SCOPED_TRACE(std::string(c.start) + "+" + c.typed);
        auto d = make();
        d->pageSetting->setCurrentIndex(1);
        d->tabShotFrame->txtAutoShotInterval->setText(QLatin1String(c.start));
        // An empty text is not a number and marks nothing.
        const bool before = d->changed(1);
        // Setting "12" marks page 1 at once, but setting "" does not.
        EXPECT_EQ(before, *c.start != 0);
        d->tabShotFrame->txtAutoShotInterval->setFocus();
        // end(false) puts the cursor after the text without selecting it, so the typed keys append
        // instead of replacing.
        d->tabShotFrame->txtAutoShotInterval->end(false);
        QTest::keyClicks(d->tabShotFrame->txtAutoShotInterval, QLatin1String(c.typed));
        EXPECT_EQ(d->tabShotFrame->txtAutoShotInterval->text(), QLatin1String(c.left));
        EXPECT_EQ(d->tabShotFrame->txtAutoShotInterval->cursorPosition(),
                  d->tabShotFrame->txtAutoShotInterval->text().size());
        if (!before) {
            EXPECT_EQ(d->changed(1), c.marksChanged);
        }
    }
}

TEST_F(SettingTest, EffectSlidersShowPercentAndSendTheirValues) {
    CaptureSettings s = engine.settings();
    s.VideoProcessing_Brightness = -128;
    s.VideoProcessing_Saturation = 20;
    s.VideoProcessing_Hue = -90;
    engine.setSettings(s);
    auto d = make();
    // Brightness, contrast and saturation load with their sign flipped: -128 becomes position 128
    // and 20 becomes -20. Hue loads unchanged.
    EXPECT_EQ(d->tabVideoEffect->trkBright->value(), 128)
        << "a brightness of -128 loads as position 128";
    EXPECT_EQ(d->tabVideoEffect->trkSaturation->value(), -20);
    EXPECT_EQ(d->tabVideoEffect->trkHue->value(), -90);
    EXPECT_EQ(d->tabVideoEffect->lblHuePercent->text(), QStringLiteral("-25%"));
    EXPECT_EQ(d->tabVideoEffect->lblBrightPercent->text(), QStringLiteral("100%"));

    struct Case {
        QSlider* slider;
        QLabel* label;
        int position;
        const char* percent;
    };
    // The expected labels fit position times 100 over 128, or over 360 for hue, truncated toward
    // zero. So 64 gives 50%, 1 gives 0%, -64 gives -50% and 179 gives 49% (from 49.7). Each
    // label's text is also the slider's tooltip.
    for (const Case& c :
         {Case{d->tabVideoEffect->trkBright, d->tabVideoEffect->lblBrightPercent, 64, "50%"},
          Case{d->tabVideoEffect->trkContrast, d->tabVideoEffect->lblContrastPercent, 1, "0%"},
          Case{d->tabVideoEffect->trkSaturation, d->tabVideoEffect->lblSaturationPercent, -64,
               "-50%"},
          Case{d->tabVideoEffect->trkHue, d->tabVideoEffect->lblHuePercent, 179, "49%"}}) {
        c.slider->setValue(c.position);
        EXPECT_EQ(c.label->text(), QLatin1String(c.percent));
        EXPECT_EQ(c.slider->toolTip(), QLatin1String(c.percent));
    }
    d->pageSetting->setCurrentIndex(3);
    d->btnApply->click();
    const CaptureSettings& after = engine.settings();
    // Apply flips the sign back for the first three sliders (64 to -64, 1 to -1, -64 to 64) and
    // stores hue as is.
    EXPECT_EQ(after.VideoProcessing_Brightness, -64);
    EXPECT_EQ(after.VideoProcessing_Contrast, -1);
    EXPECT_EQ(after.VideoProcessing_Saturation, 64);
    EXPECT_EQ(after.VideoProcessing_Hue, 179);

    // Reset All puts every effect back and marks the page for Apply.
    d->tabVideoEffect->rdgRotationN[5]->click();
    d->tabVideoEffect->chkInvertColors->setChecked(true);
    d->btnApply->click();
    EXPECT_EQ(engine.settings().VideoProcessing_Rotation, rt_90_deg_mirror);
    d->tabVideoEffect->btnResetAll->click();
    EXPECT_TRUE(d->btnApply->isEnabled());
    d->btnApply->click();
    // Equality with a default-constructed CaptureSettings shows that the sliders, the rotation and
    // the inverted colours all went back to their defaults.
    EXPECT_TRUE(engine.settings() == CaptureSettings()) << "every effect back to its default";
}

TEST_F(SettingTest, CodecPage) {
    CaptureSettings s = engine.settings();
    // With the type set to ct_Audio, the audio compression box loads checked and the video box
    // unchecked.
    s.CompressionType = ct_Audio;
    engine.setSettings(s);
    auto d = make();
    ASSERT_GT(d->tabCodec->cmbVideoCodec->count(), 1);
    // Readable names, not factory names.
    for (int i = 0; i < d->tabCodec->cmbVideoCodec->count(); ++i)
        EXPECT_EQ(d->tabCodec->cmbVideoCodec->itemText(i),
                  EncoderRegistry::videoEncoders()[i].displayName);
    // The audio format list has a fixed size, and its first entry comes from the language strings.
    EXPECT_EQ(d->tabCodec->cmbAudioFormat->count(), 33);
    EXPECT_EQ(d->tabCodec->cmbAudioFormat->itemText(0), IDS_SETTING_CODEC_COMBO_AUDIOFORMAT_0);
    EXPECT_FALSE(d->tabCodec->chkEnaleVideoCompression->isChecked());
    EXPECT_TRUE(d->tabCodec->chkEnableAudioCompression->isChecked());

    // A codec chosen in the list reaches the engine at once and marks nothing.
    d->tabCodec->cmbVideoCodec->setCurrentIndex(1);
    EXPECT_EQ(engine.settings().VideoCompressor, 1);
    EXPECT_FALSE(d->changed(0));

    // ASF switches the AVI controls off and its own button on.
    EXPECT_FALSE(d->tabCodec->btnASFSetting->isEnabled());
    // This radio selects ASF, as RecordingMethod shows after Apply. It disables every AVI control
    // and marks page 0.
    d->tabCodec->rdgCodecType1->click();
    EXPECT_TRUE(d->tabCodec->btnASFSetting->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{
             d->tabCodec->cmbVideoCodec, d->tabCodec->cmbAudioCodec,
             d->tabCodec->btnVideoCodecSetting, d->tabCodec->btnAudioCodecSetting,
             d->tabCodec->rdgCompressionMode, d->tabCodec->chkEnaleVideoCompression,
             d->tabCodec->chkEnableAudioCompression})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d->changed(0));

    // Both compression boxes cleared: the type stays what it was.
    d->tabCodec->chkEnableAudioCompression->setChecked(false);
    d->tabCodec->cmbAudioFormat->setCurrentIndex(5);
    d->btnApply->click();
    EXPECT_EQ(engine.settings().CompressionType, ct_Audio);
    EXPECT_EQ(engine.settings().RecordingMethod, rm_ASF);
    EXPECT_EQ(engine.settings().AudioFormat, af_11025_8b_1ch);
    // Checking the video box makes the type ct_Video on the next Apply.
    d->tabCodec->chkEnaleVideoCompression->setChecked(true);
    d->btnApply->click();
    EXPECT_EQ(engine.settings().CompressionType, ct_Video);
}

// MP4 and Matroska name their codecs: the lists and the compression boxes go, when to
// compress and the encoders' own settings stay (for x264enc and the type's sound encoder).
TEST_F(SettingTest, CodecPageH264Types) {
    QStringList edited;
    // Each tuple holds a member pointer to a type radio, the recording method Apply must store,
    // and the sound encoder factory whose editor the audio settings button must open.
    for (const auto& [radio, method, audio] :
         {std::tuple{&SettingCodecPage::rdgCodecType2, rm_MP4, Containers::audioEncoder(rm_MP4)},
          std::tuple{&SettingCodecPage::rdgCodecType3, rm_MKV, QStringLiteral("opusenc")}}) {
        auto d = make();
        // The hook records which factory's editor was requested and returns an empty optional, so
        // no property is changed.
        d->editEncoderProperties = [&](QWidget*, const QString& factory,
                                       const QMap<QString, QString>&,
                                       const QMap<QString, QString>&) {
            edited << factory;
            return std::optional<QMap<QString, QString>>();
        };
        SettingCodecPage* page = d->tabCodec;
        (page->*radio)->click();
        EXPECT_FALSE(page->btnASFSetting->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{
                 page->cmbVideoCodec, page->cmbAudioCodec, page->chkEnaleVideoCompression,
                 page->chkEnableAudioCompression, page->rdgCompressionMode0})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 page->btnVideoCodecSetting, page->btnAudioCodecSetting, page->rdgCompressionMode,
                 page->rdgCompressionMode1, page->rdgCompressionMode2})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        page->rdgCompressionMode2->click();
        // edited is shared across both loop passes, so it is cleared before the two button clicks
        // whose factories are compared.
        edited.clear();
        page->btnVideoCodecSetting->click();
        page->btnAudioCodecSetting->click();
        EXPECT_EQ(edited, QStringList({QStringLiteral("x264enc"), audio}));
        d->btnApply->click();
        EXPECT_EQ(engine.settings().RecordingMethod, method);
        // Compression mode radio 2 is stored as cm_CompressAfterRecording.
        EXPECT_EQ(engine.settings().CompressionMode, cm_CompressAfterRecording);
        d.reset();
        // A fresh dialog reloads from the engine, so the chosen type's radio must be checked and
        // the AVI codec list disabled.
        d = make();
        EXPECT_TRUE((d->tabCodec->*radio)->isChecked());
        EXPECT_FALSE(d->tabCodec->rdgCodecType0->isChecked());
        EXPECT_FALSE(d->tabCodec->cmbVideoCodec->isEnabled());
    }
    // Back to AVI: its controls come back.
    auto d = make();
    d->tabCodec->rdgCodecType0->click();
    EXPECT_TRUE(d->tabCodec->cmbVideoCodec->isEnabled());
    EXPECT_TRUE(d->tabCodec->rdgCompressionMode0->isEnabled());
    d->btnApply->click();
    EXPECT_EQ(engine.settings().RecordingMethod, rm_AVI);
}

// The quality slider of MP4 and Matroska holds x264's rate factor: the better picture (the
// lower factor) to the right. It reaches the engine with Apply, shows what the engine has at
// the next opening, and is the one place the rate factor is set: the encoder's editor is shown
// the slider's factor, and a factor set there moves the slider.
TEST_F(SettingTest, H264QualitySlider) {
    {
        // Starts from AVI so the quality group loads disabled and enabling it can be tested.
        CaptureSettings s = engine.settings();
        s.RecordingMethod = rm_AVI;
        engine.setSettings(s);
    }
    auto d = make();
    SettingCodecPage* page = d->tabCodec;
    QSlider* slider = page->trkH264Quality;
    EXPECT_EQ(slider->value(), DefaultH264RateFactor);
    EXPECT_EQ(slider->minimum(), H264RateFactorRange.minimum);
    EXPECT_EQ(slider->maximum(), H264RateFactorRange.maximum);
    EXPECT_FALSE(page->grpH264Quality->isEnabled()) << "AVI has no H.264 quality";
    page->rdgCodecType2->click();
    EXPECT_TRUE(page->grpH264Quality->isEnabled());
    EXPECT_FALSE(page->lblH264Smaller->text().isEmpty());
    EXPECT_FALSE(page->lblH264Better->text().isEmpty());
    EXPECT_TRUE(page->trkH264Quality->toolTip().contains(QStringLiteral("23")));

    // A step to the right, toward the better picture, lowers the rate factor.
    slider->setFocus();
    // The slider runs backwards: Right and Up lower the value and Left raises it, so
    // DefaultH264RateFactor minus 1 is one step toward the better picture.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), DefaultH264RateFactor - 1);
    QTest::keyClick(slider, Qt::Key_Left);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(slider->value(), DefaultH264RateFactor + 1);
    QTest::keyClick(slider, Qt::Key_Up);
    EXPECT_EQ(slider->value(), DefaultH264RateFactor) << "up is toward the better picture too";
    slider->setValue(18);
    // Moving the slider marks page 0, so Apply can write 18.
    EXPECT_TRUE(d->btnApply->isEnabled());
    d->btnApply->click();
    EXPECT_EQ(engine.settings().H264RateFactor, 18);

    // The hook records the engine values shown to x264enc and answers with a quantizer of 31 and a
    // veryfast preset, as if the user had edited both.
    QMap<QString, QString> shown;
    std::optional<QMap<QString, QString>> answer =
        QMap<QString, QString>{{"quantizer", "31"}, {"speed-preset", "veryfast"}};
    d->editEncoderProperties = [&](QWidget*, const QString& factory,
                                   const QMap<QString, QString>& engineValues,
                                   const QMap<QString, QString>&) {
        if (factory == QLatin1String("x264enc"))
            shown = engineValues;
        return answer;
    };
    page->btnVideoCodecSetting->click();
    // The hook is reached for x264enc only if that encoder is available, so an empty map means
    // there is nothing to check.
    if (shown.isEmpty())
        GTEST_SKIP() << "x264enc is not installed";
    // The editor is shown the slider's 18 as its quantizer and superfast as its preset.
    EXPECT_EQ(shown.value(QStringLiteral("quantizer")), QStringLiteral("18"));
    EXPECT_EQ(shown.value(QStringLiteral("speed-preset")), QStringLiteral("superfast"));
    // The quantizer answered by the editor moves the slider to 31. The properties stored for
    // x264enc keep only the preset, so the slider stays the one home of the factor.
    EXPECT_EQ(slider->value(), 31);
    EXPECT_EQ(engine.settings().EncoderProperties.value(QStringLiteral("x264enc")),
              (QMap<QString, QString>{{"speed-preset", "veryfast"}}));
    d->btnApply->click();
    EXPECT_EQ(engine.settings().H264RateFactor, 31);

    d.reset();
    d = make();
    // A fresh dialog shows the applied 31, and the group is enabled because the engine still
    // records with MP4.
    EXPECT_EQ(d->tabCodec->trkH264Quality->value(), 31);
    EXPECT_TRUE(d->tabCodec->grpH264Quality->isEnabled());
}

TEST_F(SettingTest, ShotFramePage) {
    auto d = make();
    // RGB24 chosen, applied, and found again on the next opening.
    d->tabShotFrame->rdgPictureType0->click();
    EXPECT_TRUE(d->tabShotFrame->rdgBitmapFormat->isEnabled());
    d->tabShotFrame->rdgBitmapFormatN[1]->click();
    d->tabShotFrame->trkPictureSize->setValue(20);
    // Reset returns the size slider from 20 to 100%, and txtSize follows each slider value as a
    // percentage.
    d->tabShotFrame->btnReset->click();
    EXPECT_EQ(d->tabShotFrame->txtSize->text(), QStringLiteral("100%"));
    d->tabShotFrame->trkPictureSize->setValue(150);
    EXPECT_EQ(d->tabShotFrame->txtSize->text(), QStringLiteral("150%"));
    d->tabShotFrame->txtCaptureCount->setText(QStringLiteral("4"));
    // The edits were made while page 0 was shown, so page 1 must be selected for Apply to write
    // them.
    d->pageSetting->setCurrentIndex(1);
    d->btnApply->click();
    EXPECT_EQ(engine.settings().FrameGrabberRGBFormat, fgf_RGB24);
    EXPECT_EQ(engine.settings().FrameCaptureZoomSize, 150);
    EXPECT_EQ(engine.settings().BurstCount, 4);
    EXPECT_FALSE(vars.ShotImageType);
    d.reset();
    d = make();
    EXPECT_TRUE(d->tabShotFrame->rdgBitmapFormatN[1]->isChecked());
    EXPECT_TRUE(d->tabShotFrame->rdgPictureType0->isChecked());

    // JPG takes effect at once, also when the dialog is then cancelled.
    d->tabShotFrame->rdgPictureType1->click();
    EXPECT_FALSE(d->tabShotFrame->rdgBitmapFormat->isEnabled());
    d->btnCancel->click();
    EXPECT_TRUE(vars.ShotImageType);
}

TEST_F(SettingTest, AutoShotIntervalThatCannotBeAppliedStopsThePage) {
    struct Case {
        const char* interval;
        const char* burst;
        QString message;
    };
    // Each case pairs an interval and a burst count with the one message Apply must show: an empty
    // interval fails the integer check, and zero fails the ranges 1 to 86400 and 1 to 100.
    for (const Case& c : {Case{"", "2", QStringLiteral("'' is not a valid integer value")},
                          Case{"0", "2", QStringLiteral("'0' is not a value between 1 and 86400")},
                          Case{"5", "0", QStringLiteral("'0' is not a value between 1 and 100")}}) {
        SCOPED_TRACE(c.interval);
        errors.clear();
        auto d = make();
        d->pageSetting->setCurrentIndex(1);
        // The prefix edit shows that a refused Apply writes no field of the page, not even the
        // valid ones.
        d->tabShotFrame->txtPrefix->setText(QStringLiteral("Changed"));
        d->tabShotFrame->txtCaptureCount->setText(QLatin1String(c.burst));
        d->tabShotFrame->txtAutoShotInterval->setText(QLatin1String(c.interval));
        d->btnApply->click();
        EXPECT_EQ(errors, QStringList{c.message});
        EXPECT_TRUE(d->changed(1));
        EXPECT_TRUE(d->btnApply->isEnabled());
        // The engine's prefix stays File and the interval stays the 30 from SetUp.
        EXPECT_EQ(engine.settings().AutoFilePrefix, QStringLiteral("File"));
        EXPECT_EQ(vars.AutoShotFrameInterval, 30);

        // OK says the same and stays open on the page, so nothing typed is lost.
        d->pageSetting->setCurrentIndex(3);
        // OK shows the same message again, stays visible and switches back to page 1 from page 3.
        d->btnOK->click();
        EXPECT_EQ(errors.size(), 2);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->pageSetting->currentIndex(), 1);
    }
}

TEST_F(SettingTest, OverlayPageAndPicture) {
    // With EnableOverlay off, Apply stores the text but leaves TextOverlay_Enabled false.
    vars.EnableOverlay = false;
    auto d = make();
    d->tabOverlay->mmoText->setPlainText(QStringLiteral("Line 1\nLine 2"));
    // The width field is stored as TextOverlay_Right, and align button 1 as tf_Center.
    d->tabOverlay->txtTextWidth->setText(QStringLiteral("300"));
    d->tabOverlay->rdgTextAlignN[1]->click();
    d->pageSetting->setCurrentIndex(2);
    d->btnApply->click();
    EXPECT_EQ(engine.settings().TextOverlay_String, QStringLiteral("Line 1\nLine 2"));
    EXPECT_EQ(engine.settings().TextOverlay_Right, 300);
    EXPECT_EQ(engine.settings().TextOverlay_Align, tf_Center);
    EXPECT_FALSE(engine.settings().TextOverlay_Enabled) << "the overlay switch is off";
    vars.EnableOverlay = true;
    // The previous Apply cleared the page's flag, so an edit is needed before Apply reads the new
    // EnableOverlay.
    d->tabOverlay->txtTextLeft->setText(QStringLiteral("8"));
    d->btnApply->click();
    EXPECT_TRUE(engine.settings().TextOverlay_Enabled);

    // Browse: a picture is taken at once; the title is the language text.
    chosenFile = bitmap();
    const int updates = overlayUpdates;
    // Browsing loads the chosen picture into vars at once, without Apply, updates the preview, and
    // runs the callback once.
    d->tabOverlay->btnOverlayBrowse->click();
    EXPECT_EQ(fileTitles.value(0), MSG_SETTING_OVERLAY_OPENIMAGEFILE);
    ASSERT_TRUE(vars.OverlayBitmap);
    EXPECT_EQ(vars.OverlayBitmap->size(), QSize(101, 61));
    EXPECT_EQ(vars.BitmapFileName, chosenFile);
    EXPECT_FALSE(d->tabOverlay->imgOverlayBitmap->pixmap().isNull());
    EXPECT_EQ(overlayUpdates, updates + 1);

    // A damaged or huge picture is refused with a message; the picture in use stays.
    QFile damaged(dir.path() + QStringLiteral("/damaged.bmp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file starts with the two BMP letters and is filled out with 60 arbitrary bytes, so it
    // looks like a bitmap but cannot be decoded.
    damaged.write(QByteArray("BM") + QByteArray(60, '\x7f'));
    damaged.close();
    QByteArray huge;
    {
        // The scope closes the file once the 1 x 1 image is saved, before it is reopened for
        // patching.
        QImage one(1, 1, QImage::Format_RGB32);
        QFile f(dir.path() + QStringLiteral("/huge.bmp"));
        one.save(&f, "BMP");
    }
    {
        QFile f(dir.path() + QStringLiteral("/huge.bmp"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        huge = f.readAll();
        // Width and height fields of the header: 100000 x 100000.
        const qint32 side = 100000;
        // Bytes 18 and 22 of a BMP file hold the width and height. Both are overwritten with
        // side's bytes, leaving a file that claims to be 100000 x 100000.
        huge.replace(18, 4, QByteArray(reinterpret_cast<const char*>(&side), 4));
        huge.replace(22, 4, QByteArray(reinterpret_cast<const char*>(&side), 4));
        f.seek(0);
        f.write(huge);
    }
    // Each bad file must bring exactly one message and leave the earlier 101 x 61 picture and its
    // preview in place.
    for (const QString& bad : {damaged.fileName(), dir.path() + QStringLiteral("/huge.bmp")}) {
        errors.clear();
        chosenFile = bad;
        d->tabOverlay->btnOverlayBrowse->click();
        EXPECT_EQ(errors.size(), 1) << bad.toStdString();
        ASSERT_TRUE(vars.OverlayBitmap);
        EXPECT_EQ(vars.OverlayBitmap->size(), QSize(101, 61));
        EXPECT_FALSE(d->tabOverlay->imgOverlayBitmap->pixmap().isNull());
    }

    // Cancelling the file dialog removes the picture, even when the dialog is cancelled.
    chosenFile.clear();
    QTest::mouseClick(d->tabOverlay->imgOverlayBitmap, Qt::LeftButton);
    EXPECT_FALSE(vars.OverlayBitmap);
    EXPECT_TRUE(vars.BitmapFileName.isEmpty());
    EXPECT_TRUE(d->tabOverlay->imgOverlayBitmap->pixmap().isNull());
    d->btnCancel->click();
    EXPECT_FALSE(vars.OverlayBitmap);
}
