/*
 * Tests for the ASF settings dialog and the profile resolver, run against a real capture engine.
 * `make` replaces the dialog's message box with one that records each text and returns at once. It
 * then loads the engine's settings into the fields and shows the dialog. The tests check the -1
 * rules for the fields, the range check at OK, how a profile click writes to the engine, and how
 * `AsfProfiles::resolve` merges the fields with a profile.
 */
#include "dialogs/FormASFSetting.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/AsfProfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The fixture owns the engine that every dialog reads and writes, and the texts the stubbed
// message box received.
class ASFSettingTest : public ::testing::Test {
protected:
    std::unique_ptr<TfrmASFSetting> make() {
        auto d = std::make_unique<TfrmASFSetting>(engine);
        EXPECT_FALSE(d->btnOK->isEnabled()) << "created with OK disabled";
        // The stub returns Ok at once, so a refusal at OK never blocks the test, and it records
        // each text so that refusals can be counted.
        d->services.messages.exec = [this](QWidget*, const MessageBoxes::Message& box) {
            errors << box.text;
            return QMessageBox::Ok;
        };
        // The check above runs before this call because loading is what enables OK.
        d->LoadASFSettings();
        d->show();
        return d;
    }
    // The click lands at the centre of the row inside the viewport, so the list handles it like a
    // user's click.
    void clickProfile(TfrmASFSetting& d, int row) {
        const QRect rect = d.lstProfile->visualItemRect(d.lstProfile->item(row));
        QTest::mouseClick(d.lstProfile->viewport(), Qt::LeftButton, {}, rect.center());
    }

    CaptureEngine engine;
    QStringList errors;
};

} // namespace

TEST_F(ASFSettingTest, FieldsAndTheMinusOneRules) {
    CaptureSettings s = engine.settings();
    s.ASFVideoWidth = 320;
    s.ASFVideoBitRate = 500000;
    engine.setSettings(s);
    auto d = make();
    EXPECT_TRUE(d->changed()) << "loading counts as a change";
    EXPECT_TRUE(d->btnOK->isEnabled());
    EXPECT_EQ(d->txtVideoWidth->text(), QStringLiteral("320"));
    EXPECT_EQ(d->txtVideoHeight->text(), QStringLiteral("-1"));
    EXPECT_EQ(d->lstProfile->count(), AsfProfiles::all().size());
    // The list is filled, but no row is selected after loading.
    EXPECT_EQ(d->lstProfile->currentRow(), -1);

    // A letter is dropped; the dialog still counts as changed.
    QTest::keyClicks(d->txtVideoHeight, QStringLiteral("x"));
    EXPECT_EQ(d->txtVideoHeight->text(), QStringLiteral("-1"));
    // An emptied field applies -1; Fix Frame Rate alone is applied too.
    d->txtVideoWidth->clear();
    d->txtVideoBitRate->setText(QStringLiteral("250000"));
    d->chkFixFrameRate->setChecked(true);
    d->btnOK->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    // OK only closes the dialog. The test then calls `ApplyASFSettings` itself, which copies the
    // fields into the engine.
    d->ApplyASFSettings();
    EXPECT_EQ(engine.settings().ASFVideoWidth, -1);
    EXPECT_EQ(engine.settings().ASFVideoBitRate, 250000);
    EXPECT_TRUE(engine.settings().ASFFixedFrameRate);

    // A value out of its range is refused at OK, and the dialog stays open.
    d = make();
    d->txtAudioChannels->setText(QStringLiteral("7"));
    d->btnOK->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(d->isVisible());
    // The refusal text begins with the field's label, which tells the user which field is out of
    // range.
    EXPECT_TRUE(errors.value(0).startsWith(IDS_ASFSETTING_LABEL_AUDIOCHANNELS));
}

TEST_F(ASFSettingTest, AProfileClickIsChosenAtOnceAndCancelKeepsIt) {
    auto d = make();
    // Row 2 reaches the engine at the click itself, before any OK.
    clickProfile(*d, 2);
    EXPECT_EQ(engine.settings().ASFProfile, 2);
    EXPECT_EQ(d->txtProfileIndex->text(), QStringLiteral("2"));
    d->btnCancel->click();
    EXPECT_EQ(engine.settings().ASFProfile, 2);

    // Show Profile List fills the list again, with nothing selected.
    d = make();
    d->lstProfile->setCurrentRow(1);
    d->btnShowProfilesList->click();
    EXPECT_EQ(d->lstProfile->count(), AsfProfiles::all().size());
    EXPECT_EQ(d->lstProfile->currentRow(), -1);
    // The index field shows 2 because the engine still holds the profile chosen in the previous
    // dialog.
    EXPECT_EQ(d->txtProfileIndex->text(), QStringLiteral("2"));
}

TEST_F(ASFSettingTest, DeinterlaceListKeepsTheModesOrder) {
    auto d = make();
    // The combo follows the order of the deinterlace modes, so the string numbered 5 is at index 4
    // and the one numbered 4 is at index 5.
    EXPECT_EQ(d->cmbDeinterlace->itemText(4), IDS_ASFSETTING_COMBO_DEINTERLACE_5);
    EXPECT_EQ(d->cmbDeinterlace->itemText(5), IDS_ASFSETTING_COMBO_DEINTERLACE_4);
    const int telecine =
        d->cmbDeinterlace->findText(QStringLiteral("Deinterlace Inverse Telecine"));
    ASSERT_EQ(telecine, 4);
    d->cmbDeinterlace->setCurrentIndex(telecine);
    d->btnOK->click();
    d->ApplyASFSettings();
    EXPECT_EQ(engine.settings().ASFDeinterlaceMode, adm_DeinterlaceInverseTelecine);
    // A new dialog maps the applied mode back to the same text.
    d = make();
    EXPECT_EQ(d->cmbDeinterlace->currentText(), QStringLiteral("Deinterlace Inverse Telecine"));
}

TEST(AsfProfiles, FieldsOverrideTheChosenProfile) {
    CaptureSettings s;
    // Default settings with no profile resolve the width and the video bit rate to -1.
    AsfRecordingValues v = AsfProfiles::resolve(s);
    EXPECT_EQ(v.width, -1);
    EXPECT_EQ(v.videoBitRate, -1);
    s.ASFProfile = 1;
    const AsfProfile& p = AsfProfiles::all()[1];
    v = AsfProfiles::resolve(s);
    EXPECT_EQ(v.width, p.width);
    EXPECT_EQ(v.height, p.height);
    EXPECT_EQ(v.videoBitRate, p.videoBitRate);
    EXPECT_EQ(v.audioBitRate, p.audioBitRate);
    EXPECT_EQ(v.audioChannels, p.audioChannels);
    s.ASFVideoWidth = 200;
    s.ASFAudioChannels = 2;
    s.ASFVideoBitRate = 100000;
    // The set fields win over the profile, while the height, still -1 in the settings, comes from
    // profile 1.
    v = AsfProfiles::resolve(s);
    EXPECT_EQ(v.width, 200);
    EXPECT_EQ(v.height, p.height);
    EXPECT_EQ(v.audioChannels, 2);
    EXPECT_EQ(v.videoBitRate, 100000);
    s.ASFProfile = 99; // no such profile
    EXPECT_EQ(AsfProfiles::resolve(s).height, -1);
}
