/*
 * Builds the Shot Frame page: the file name prefix, the automatic snapshot interval, the frames
 * per shot, the picture type, the bitmap format and the zoom size. Most values go to
 * CaptureSettings; the automatic interval and the picture type live in m_vars, and clicking a
 * picture type writes it there before Apply. The frames-to-skip edit and its label are hidden but
 * still loaded and applied. TabSheet1, with its generate-mode buttons, is not added to this page's
 * layout, yet those buttons still carry AutoFileName in and out.
 */
#include "dialogs/setting/SettingShotFramePage.h"

#include "core/Globals.h"
#include "dialogs/DialogParts.h"
#include "dialogs/WholeNumberEdit.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The bitmap-format buttons in their order, and the format each selects.
constexpr TFrameGrabberRGBFormat BitmapFormats[6] = {fgf_Default, fgf_RGB24,  fgf_RGB32,
                                                     fgf_RGB565,  fgf_RGB555, fgf_RGB8};

} // namespace

SettingShotFramePage::SettingShotFramePage(TGlobalVars& vars) : m_vars(vars) {
    setObjectName(QStringLiteral("tabShotFrame"));

    grpFileNamesGenerated = Named<QGroupBox>("grpFileNamesGenerated");
    lblPrefix = Named<QLabel>("lblPrefix");
    txtPrefix = Named<QLineEdit>("txtPrefix");
    auto* names = new QHBoxLayout(grpFileNamesGenerated);
    names->addWidget(lblPrefix);
    names->addWidget(txtPrefix, 1);

    grpShotFramesCapture = Named<QGroupBox>("grpShotFramesCapture");
    txtAutoShotInterval = Named<QLineEdit>("txtAutoShotInterval");
    txtCaptureCount = Named<QLineEdit>("txtCaptureCount");
    txtSkipNumber = Named<QLineEdit>("txtSkipNumber");
    lblAutoShotInterval = Named<QLabel>("lblAutoShotInterval");
    lblNumberOfFrames = Named<QLabel>("lblNumberOfFrames");
    lblNumberOfSkip = Named<QLabel>("lblNumberOfSkip");
    for (QLineEdit* e : {txtAutoShotInterval, txtCaptureCount, txtSkipNumber})
        e->setMaximumWidth(80);
    auto* shots = new QGridLayout(grpShotFramesCapture);
    shots->addWidget(lblAutoShotInterval, 0, 0);
    shots->addWidget(txtAutoShotInterval, 0, 1);
    shots->addWidget(lblNumberOfFrames, 1, 0);
    shots->addWidget(txtCaptureCount, 1, 1);
    shots->addWidget(lblNumberOfSkip, 2, 0);
    shots->addWidget(txtSkipNumber, 2, 1);
    // Still filled from BurstInterval and written back to it.
    txtSkipNumber->hide();
    lblNumberOfSkip->hide();

    rdgPictureType = Named<QGroupBox>("rdgPictureType");
    auto* typeLayout = new QVBoxLayout(rdgPictureType);
    rdgPictureType0 = AddRadio(rdgPictureType, typeLayout, QStringLiteral("rdgPictureType0"));
    rdgPictureType1 = AddRadio(rdgPictureType, typeLayout, QStringLiteral("rdgPictureType1"));
    typeLayout->addStretch();
    rdgBitmapFormat = Named<QGroupBox>("rdgBitmapFormat");
    auto* formatLayout = new QVBoxLayout(rdgBitmapFormat);
    for (size_t i = 0; i < rdgBitmapFormatN.size(); ++i)
        rdgBitmapFormatN[i] =
            AddRadio(rdgBitmapFormat, formatLayout, QStringLiteral("rdgBitmapFormat%1").arg(i));

    grpPictureSize = Named<QGroupBox>("grpPictureSize");
    trkPictureSize = Named<QSlider>("trkPictureSize", Qt::Horizontal);
    // Single and page steps of 1 move the zoom by one percent.
    trkPictureSize->setRange(FrameCaptureZoomSizeRange.minimum, FrameCaptureZoomSizeRange.maximum);
    trkPictureSize->setSingleStep(1);
    trkPictureSize->setPageStep(1);
    txtSize = Named<QLabel>("txtSize");
    txtSize->setMinimumWidth(40);
    btnReset = Named<QPushButton>("btnReset");
    auto* size = new QHBoxLayout(grpPictureSize);
    size->addWidget(trkPictureSize, 1);
    size->addWidget(txtSize);
    size->addWidget(btnReset);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(rdgPictureType);
    pictures->addWidget(rdgBitmapFormat);
    auto* page = new QVBoxLayout(this);
    page->addWidget(grpFileNamesGenerated);
    page->addWidget(grpShotFramesCapture);
    page->addLayout(pictures);
    page->addWidget(grpPictureSize);
    page->addStretch();

    connect(txtPrefix, &QLineEdit::textChanged, this, &SettingPage::changed);
    for (QLineEdit* e : {txtAutoShotInterval, txtCaptureCount, txtSkipNumber})
        InstallWholeNumberFilter(e, [this](bool isNumber) {
            if (isNumber)
                emit changed();
        });
    for (QRadioButton* b : {rdgPictureType0, rdgPictureType1})
        connect(b, &QRadioButton::clicked, this, &SettingShotFramePage::rdgPictureTypeClick);
    for (QRadioButton* b : rdgBitmapFormatN)
        connect(b, &QRadioButton::toggled, this, &SettingPage::changed);
    connect(trkPictureSize, &QSlider::valueChanged, this, [this] {
        txtSize->setText(QString::number(trkPictureSize->value()) + u'%');
        emit changed();
    });
    // Setting 100 updates the label and marks the page changed only when the value differs.
    connect(btnReset, &QPushButton::clicked, this, [this] { trkPictureSize->setValue(100); });

    // Its captions are not translated.
    TabSheet1 = Named<QWidget>("TabSheet1");
    rdgGenerateMode = Named<QGroupBox>("rdgGenerateMode");
    rdgGenerateMode->setTitle(QStringLiteral("Generate Mode:"));
    auto* generate = new QVBoxLayout(rdgGenerateMode);
    rdgGenerateMode0 = AddRadio(rdgGenerateMode, generate, QStringLiteral("rdgGenerateMode0"));
    rdgGenerateMode0->setText(QStringLiteral("Generate Base Serial Number "));
    rdgGenerateMode1 = AddRadio(rdgGenerateMode, generate, QStringLiteral("rdgGenerateMode1"));
    rdgGenerateMode1->setText(QStringLiteral("Generate Base Time"));
    (new QVBoxLayout(TabSheet1))->addWidget(rdgGenerateMode);
}

QString SettingShotFramePage::caption() const {
    return IDS_SETTING_SHOTFRAME_CAPTION;
}

void SettingShotFramePage::LoadCaptions() {
    grpFileNamesGenerated->setTitle(IDS_SETTING_SHOTFRAME_GROUP_FILENAMESGENERATED);
    lblPrefix->setText(IDS_SETTING_SHOTFRAME_LABEL_PREFIX);
    grpShotFramesCapture->setTitle(IDS_SETTING_SHOTFRAME_GROUP_SHOTFRAMECAPTURE);
    lblAutoShotInterval->setText(IDS_SETTING_SHOTFRAME_LABEL_AUTOSHOTINTERVAL);
    lblNumberOfFrames->setText(IDS_SETTING_SHOTFRAME_LABEL_FRAMESEACHTIME);
    lblNumberOfSkip->setText(IDS_SETTING_SHOTFRAME_LABEL_FRAMESTOSKIP);
    rdgPictureType->setTitle(IDS_SETTING_SHOTFRAME_GROUP_PICTURETYPE);
    rdgPictureType0->setText(IDS_SETTING_SHOTFRAME_GROUP_PICTURETYPE_0);
    rdgPictureType1->setText(IDS_SETTING_SHOTFRAME_GROUP_PICTURETYPE_1);
    rdgBitmapFormat->setTitle(IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT);
    const QString* formats[6] = {
        &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_0, &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_1,
        &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_2, &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_3,
        &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_4, &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_5};
    for (size_t i = 0; i < rdgBitmapFormatN.size(); ++i)
        rdgBitmapFormatN[i]->setText(*formats[i]);
    grpPictureSize->setTitle(IDS_SETTING_SHOTFRAME_GROUP_PICTURESIZE);
    btnReset->setText(IDS_SETTING_SHOTFRAME_BUTTON_RESET);
}

void SettingShotFramePage::LoadSettings(const CaptureSettings& s) {
    txtPrefix->setText(s.AutoFilePrefix);
    (s.AutoFileName == fn_DateTime ? rdgGenerateMode1 : rdgGenerateMode0)->setChecked(true);
    txtCaptureCount->setText(QString::number(s.BurstCount));
    txtSkipNumber->setText(QString::number(s.BurstInterval));
    txtAutoShotInterval->setText(QString::number(m_vars.AutoShotFrameInterval));
    (m_vars.ShotImageType ? rdgPictureType1 : rdgPictureType0)->setChecked(true);
    rdgBitmapFormat->setEnabled(!m_vars.ShotImageType);
    // A format that is not in the table falls back to button 0 (fgf_Default).
    int format = 0;
    for (int i = 0; i < 6; ++i)
        if (BitmapFormats[i] == s.FrameGrabberRGBFormat)
            format = i;
    CheckIndex(rdgBitmapFormatN, format);
    trkPictureSize->setValue(s.FrameCaptureZoomSize);
    // value() is read back so the label shows the size after clamping, even when setValue emitted
    // nothing.
    txtSize->setText(QString::number(trkPictureSize->value()) + u'%');
}

bool SettingShotFramePage::CheckPage(QString* error) const {
    int value = 0;
    // A count that does not parse is checked as 1.
    if (!ReadNumber(txtCaptureCount, 1, BurstCountRange, &value, error))
        return false;
    const QString interval = txtAutoShotInterval->text().trimmed();
    // Unlike the count, the interval must really be a whole number, because ReadNumber alone would
    // quietly use 0 for it; text that ParseWholeNumber rejects fails with the not-an-integer
    // message.
    if (!ParseWholeNumber(interval)) {
        if (error)
            *error = FormatText(MSG_SETTING_NOTANINTEGER, {interval});
        return false;
    }
    return ReadNumber(txtAutoShotInterval, 0, AutoShotFrameIntervalRange, &value, error);
}

void SettingShotFramePage::ApplyPage(CaptureSettings& s) {
    s.AutoFilePrefix = txtPrefix->text();
    // The first button means sequential names and the second means date and time names, the
    // reverse of LoadSettings' test.
    s.AutoFileName = rdgGenerateMode0->isChecked() ? fn_Sequential : fn_DateTime;
    s.BurstCount = WholeNumberIn(txtCaptureCount, 1);
    // The hidden edit falls back to 1 when its text does not parse.
    s.BurstInterval = WholeNumberIn(txtSkipNumber, 1);
    m_vars.AutoShotFrameInterval = WholeNumberIn(txtAutoShotInterval, 0);
    m_vars.ShotImageType = !rdgPictureType0->isChecked();
    const int format = CheckedIndex(rdgBitmapFormatN);
    // With no format checked (-1), fgf_Default is used instead of indexing the table.
    s.FrameGrabberRGBFormat = format < 0 ? fgf_Default : BitmapFormats[format];
    s.FrameCaptureZoomSize = trkPictureSize->value();
}

void SettingShotFramePage::rdgPictureTypeClick() {
    // The global record takes the type at once, before Apply, and the format group is enabled only
    // for the first type.
    m_vars.ShotImageType = rdgPictureType1->isChecked();
    rdgBitmapFormat->setEnabled(!m_vars.ShotImageType);
    emit changed();
}
