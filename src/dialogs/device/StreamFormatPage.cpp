/*
 * Builds a dialog for choosing the video device's pixel format, frame size and frame rate from
 * what the device reports. Entry 0 of the format list is the engine's default, so format entry i
 * matches the device's pixel format i-1 throughout. The sizes depend on the chosen format and the
 * rates on both, so fillSizes must run before fillRates, and a format change refills both. apply
 * hands the three choices to the engine only when OK is pressed.
 */
#include "dialogs/device/StreamFormatPage.h"

#include "dialogs/DialogParts.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/devices/V4L2Device.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Parses an engine size name such as "640x480" into QSize(640, 480). A name that does not split
// into exactly two parts, such as "default", gives an invalid QSize, and fillRates then lists no
// rates.
QSize sizeOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

} // namespace

StreamFormatPage::StreamFormatPage(CaptureEngine* grabber, QWidget* parent)
    : QDialog(parent), m_grabber(grabber) {
    setObjectName(QStringLiteral("StreamFormatPage"));
    setWindowTitle(grabber->VideoDeviceName(grabber->VideoDevice()));
    cmbFormat = Named<QComboBox>("cmbFormat");
    cmbSize = Named<QComboBox>("cmbSize");
    cmbRate = Named<QComboBox>("cmbRate");
    cmbRate->setEditable(true);
    // Typed rates are limited to 0 to 1000 with up to three decimals; listed rates show two.
    cmbRate->setValidator(new QDoubleValidator(0, 1000, 3, cmbRate));

    const QStringList formats = grabber->VideoSubtypes();
    // With no device controls the list of descriptions is empty, and every format entry shows only
    // the engine's name.
    const auto descriptions = grabber->DeviceControls() ? grabber->DeviceControls()->pixelFormats()
                                                        : QList<V4L2PixelFormat>();
    for (int i = 0; i < formats.size(); ++i) {
        // Only a "default" in first place is shown in the user's language.
        QString text = i == 0 && formats[i] == QLatin1String("default")
                           ? IDS_DEVICESETTING_COMBO_DEFAULT
                           : formats[i];
        // Entry i takes its description from pixel format i-1; for example, entry 2 gets the
        // description of pixel format 1. Entries beyond the device's list stay without a
        // description.
        if (i > 0 && i - 1 < descriptions.size())
            text += QStringLiteral(" (") + descriptions[i - 1].description + QLatin1Char(')');
        // The data equals the engine's subtype index, so apply can pass currentIndex straight to
        // setVideoSubtype.
        cmbFormat->addItem(text, i);
    }
    cmbFormat->setCurrentIndex(grabber->VideoSubtype());
    fillSizes();
    // Selects the engine's current size by its name in the entries' data; if that name is not
    // listed, the default entry at 0 is chosen.
    const int size = cmbSize->findData(grabber->VideoSizes().value(grabber->VideoSizeIndex()));
    cmbSize->setCurrentIndex(qMax(0, size));
    fillRates();
    // The handlers are connected only after the first fill. The setCurrentIndex calls above
    // therefore do not trigger a second refill.
    connect(cmbFormat, &QComboBox::currentIndexChanged, this, [this] {
        fillSizes();
        fillRates();
    });
    connect(cmbSize, &QComboBox::currentIndexChanged, this, &StreamFormatPage::fillRates);

    lblFormat = Named<QLabel>("lblFormat", IDS_DEVICESETTING_STREAM_LABEL_PIXELFORMAT);
    lblSize = Named<QLabel>("lblSize", IDS_DEVICESETTING_STREAM_LABEL_FRAMESIZE);
    lblRate = Named<QLabel>("lblRate", IDS_DEVICESETTING_STREAM_LABEL_FRAMERATE);
    auto* form = new QFormLayout;
    form->addRow(lblFormat, cmbFormat);
    form->addRow(lblSize, cmbSize);
    form->addRow(lblRate, cmbRate);
    btnOK = Named<QPushButton>("btnOK", IDS_DEVICESETTING_BUTTON_OK);
    btnOK->setDefault(true);
    btnCancel = Named<QPushButton>("btnCancel", IDS_DEVICESETTING_BUTTON_CANCEL);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
    setMinimumWidth(360);
}

// The sizes of the chosen format, as the engine will offer them once it is chosen.
void StreamFormatPage::fillSizes() {
    // Each entry carries the engine's name of the size ("640x480", "default") as its data;
    // the text of the "default" entry is the user's language.
    const QString current = cmbSize->currentData().toString();
    // The previous choice is saved before clearing so it can be kept when the new format also
    // offers it.
    cmbSize->clear();
    cmbSize->addItem(IDS_DEVICESETTING_COMBO_DEFAULT, QStringLiteral("default"));
    V4L2Device* device = m_grabber->DeviceControls();
    const int format = cmbFormat->currentIndex();
    if (device) {
        const auto formats = device->pixelFormats();
        // Gives a fourcc of 0 for the default entry, or for a format past the device's list.
        const quint32 fourcc =
            format > 0 && format - 1 < formats.size() ? formats[format - 1].fourcc : 0;
        for (QSize s : device->frameSizes(fourcc))
            cmbSize->addItem(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()),
                             QStringLiteral("%1x%2").arg(s.width()).arg(s.height()));
    }
    // A size the new format lacks falls back to the default entry.
    cmbSize->setCurrentIndex(qMax(0, cmbSize->findData(current)));
}

void StreamFormatPage::fillRates() {
    cmbRate->clear();
    V4L2Device* device = m_grabber->DeviceControls();
    const int format = cmbFormat->currentIndex();
    const QSize size = sizeOf(cmbSize->currentData().toString());
    // Rates are listed only for a concrete format and a parsed size. The default size or format
    // leaves the list empty.
    if (device && format > 0 && size.isValid()) {
        const auto formats = device->pixelFormats();
        if (format - 1 < formats.size())
            for (double rate : device->frameRates(formats[format - 1].fourcc, size))
                cmbRate->addItem(QLocale().toString(rate, 'f', 2));
    }
    // The engine's current rate is formatted the same way as the entries (current locale, two
    // decimals) so findText can match it. For example, 30 becomes "30.00" in an English locale. An
    // unlisted rate is put in the edit field instead.
    const QString current = QLocale().toString(m_grabber->CurrentFrameRate(), 'f', 2);
    const int index = cmbRate->findText(current);
    if (index >= 0)
        cmbRate->setCurrentIndex(index);
    else
        cmbRate->setEditText(current);
}

void StreamFormatPage::apply() {
    m_grabber->setVideoSubtype(cmbFormat->currentIndex());
    // Looks the chosen size name up in the engine's own list; a name missing there leaves the
    // engine's size unchanged.
    const int size = m_grabber->VideoSizes().indexOf(cmbSize->currentData().toString());
    if (size >= 0)
        m_grabber->setVideoSizeIndex(size);
    bool ok = false;
    // Parsed with the same locale the entries were written in; text that does not parse leaves the
    // engine's rate unchanged.
    const double rate = QLocale().toDouble(cmbRate->currentText(), &ok);
    if (ok)
        m_grabber->setFrameRate(rate);
}
