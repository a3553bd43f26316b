/*
 * Is the base for dialogs that show numbered device properties as vertical sliders. A subclass
 * makes its columns with column, lays them out with buildColumns and then runs FormCreate. From
 * then on, each slider change goes through SliderChange, which decodes the slider's Tag into a
 * property number and orientation and writes the value through the PropertySet's member pointers.
 * FSendChanges is switched off while sliders are loaded from the device, so loading does not echo
 * values back.
 */
#include "dialogs/device/DevicePropertyDialog.h"

#include "dialogs/DialogParts.h"
#include "dialogs/PercentText.h"
#include "platform/capture/CaptureEngine.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// A property the slider cannot show: a step of 0 or beyond the range, or an empty range
// (the percentage would have no divisor).
bool presentable(const TDeviceProperty& p) {
    // For example, Min 0, Max 100, Step 5 passes. Step 0, Step 101 or Min equal to Max fails.
    return p.Supported && p.Max > p.Min && p.Step > 0 && p.Step <= p.Max - p.Min;
}

} // namespace

DevicePropertyDialog::DevicePropertyDialog(CaptureEngine* grabber, const PropertySet* set,
                                           QWidget* parent)
    : QDialog(parent), VideoGrabber(grabber), m_set(set) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    grpProperties = BoldGroup("grpProperties", this);
    chkAuto = Named<QCheckBox>("chkAuto", grpProperties);
    QFont bold = chkAuto->font();
    bold.setBold(true);
    chkAuto->setFont(bold);
    lblStatus = Named<QLabel>("lblStatus", grpProperties);
    lblStatus->setWordWrap(true);
    btnDefault = Named<QPushButton>("btnDefault", this);
    btnDefault->setDefault(true);
    btnClose = Named<QPushButton>("btnClose", this);

    connect(chkAuto, &QCheckBox::toggled, this, &DevicePropertyDialog::chkAutoClick);
    connect(btnDefault, &QPushButton::clicked, this, &DevicePropertyDialog::btnDefaultClick);
    connect(btnClose, &QPushButton::clicked, this, &DevicePropertyDialog::btnCloseClick);
}

void DevicePropertyDialog::buildColumns(QList<Column> columns, int sliderHeight) {
    // FColumns is filled before the sliders are connected; SliderChange finds each slider's
    // percent label there.
    FColumns = std::move(columns);
    auto* row = new QHBoxLayout;
    for (Column& c : FColumns) {
        auto* column = new QVBoxLayout;
        column->addWidget(c.caption, 0, Qt::AlignHCenter);
        c.slider->setOrientation(Qt::Vertical);
        c.slider->setFixedSize(49, sliderHeight);
        c.slider->setTickPosition(QSlider::TicksBothSides);
        // A placeholder range until LoadControl gives the slider the device's range.
        c.slider->setRange(0, 10);
        column->addWidget(c.slider, 0, Qt::AlignHCenter);
        c.percent->setText(QStringLiteral("%"));
        column->addWidget(c.percent, 0, Qt::AlignHCenter);
        row->addLayout(column);
        QSlider* slider = c.slider;
        // Programmatic setValue calls reach SliderChange too; FSendChanges and the slider's
        // enabled state decide whether they write.
        connect(slider, &QSlider::valueChanged, this, [this, slider] { SliderChange(slider); });
    }
    auto* inside = new QVBoxLayout(grpProperties);
    inside->addLayout(row);
    inside->addWidget(chkAuto);
    inside->addWidget(lblStatus);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(grpProperties);
    outer->addLayout(ButtonRow({btnDefault, btnClose}));
}

DevicePropertyDialog::Column DevicePropertyDialog::column(int number, const char* name,
                                                          const QString* captionText,
                                                          QSlider*& slider, QLabel*& caption,
                                                          QLabel*& percent) {
    const QByteArray base(name);
    // "Zoom" gives the object names trkZoom, lblZoom and lblZoomPercent.
    slider = Named<QSlider>(QByteArray("trk" + base).constData(), grpProperties);
    caption = Named<QLabel>(QByteArray("lbl" + base).constData(), grpProperties);
    percent = Named<QLabel>(QByteArray("lbl" + base + "Percent").constData(), grpProperties);
    return {number, slider, caption, percent, captionText};
}

TDeviceProperty DevicePropertyDialog::readProperty(int number) const {
    // Calls through the set's member pointers. Without a set, reads give a default-constructed
    // property and writes report failure.
    return m_set ? (VideoGrabber->*m_set->read)(number) : TDeviceProperty();
}

bool DevicePropertyDialog::writeProperty(int number, int value) {
    return m_set && (VideoGrabber->*m_set->write)(number, value);
}

bool DevicePropertyDialog::readAuto() const {
    return m_set && (VideoGrabber->*m_set->readAuto)();
}

void DevicePropertyDialog::writeAuto(bool on) {
    if (m_set)
        (VideoGrabber->*m_set->writeAuto)(on);
}

void DevicePropertyDialog::setCaptions() {
    if (!m_set)
        return;
    setWindowTitle(*m_set->title);
    grpProperties->setTitle(*m_set->group);
    chkAuto->setText(*m_set->autoCaption);
    btnDefault->setText(*m_set->defaultCaption);
    btnClose->setText(*m_set->closeCaption);
}

DevicePropertyDialog::Column* DevicePropertyDialog::columnOf(int number) {
    for (Column& c : FColumns)
        if (c.number == number)
            return &c;
    return nullptr;
}

int DevicePropertyDialog::tagOf(const QSlider* slider) {
    return slider->property("Tag").toInt();
}

void DevicePropertyDialog::FormCreate(const QList<int>& loadOrder, const QList<int>& changeOrder,
                                      QSize designSize) {
    FLoadOrder = loadOrder;
    FChangeOrder = changeOrder;
    // Setting the box runs chkAutoClick when it changes, as a click would.
    chkAuto->setChecked(readAuto());
    // Device values are loaded before LoadCaptions turns sending on.
    LoadAllControls(false);
    LoadCaptions();
    FixDialogSize(this, designSize);
}

void DevicePropertyDialog::LoadControl(QSlider* slider, int number, bool inverted,
                                       bool useDefault) {
    // The +1 keeps property 0 signed: number 0 inverted gives -1, and number 3 not inverted gives
    // 4.
    slider->setProperty("Tag", inverted ? -(number + 1) : number + 1);
    const TDeviceProperty p = readProperty(number);
    if (presentable(p)) {
        // When loading device values, sending is off, so setValue does not write them back. For
        // defaults, sending stays on, so the slider's move writes each default to the device.
        if (!useDefault)
            FSendChanges = false;
        slider->setEnabled(true);
        slider->setRange(p.Min, p.Max);
        slider->setSingleStep(p.Step);
        // A click beside the handle or Page Up moves a tenth of the range (in whole steps),
        // and the ticks mark the tenths: a step of 1 over thousands would need a thousand
        // clicks and draw the ticks as a solid bar.
        const int tenth = qMax(p.Step, (p.Max - p.Min) / 10 / p.Step * p.Step);
        slider->setPageStep(tenth);
        slider->setTickInterval(tenth);
        const int value = useDefault ? p.Default : p.Value;
        // Inverted, a device value v is shown as Max + Min - v: in range 0..100, 30 sits at 70.
        slider->setValue(inverted ? p.Max + p.Min - value : value);
        // While Auto is on, the device sets these properties itself, so the slider only shows
        // them.
        slider->setEnabled(!chkAuto->isChecked());
    } else {
        // Unsupported, or a range the slider cannot show.
        const bool sending = FSendChanges;
        FSendChanges = false;
        slider->setEnabled(false);
        slider->setSingleStep(1);
        slider->setRange(0, 1);
        slider->setValue(inverted ? 1 : 0);
        // Only the percent label changes. Sending is off and the slider is disabled, so nothing is
        // written.
        SliderChange(slider);
        FSendChanges = sending;
    }
    // Whatever the state was before, sending is on once a control has been loaded.
    FSendChanges = true;
}

void DevicePropertyDialog::LoadAllControls(bool useDefault) {
    for (int number : FLoadOrder)
        if (Column* c = columnOf(number))
            LoadControl(c->slider, number, true, useDefault);
}

void DevicePropertyDialog::LoadCaptions() {
    setCaptions();
    for (Column& c : FColumns) {
        c.caption->setText(*c.captionText);
        c.slider->setToolTip(QString());
    }
    // Each handler below runs with sending on. Each enabled slider writes its current value once,
    // while disabled ones (unsupported, or under Auto) only refresh their label.
    FSendChanges = true;
    for (int number : FChangeOrder)
        if (Column* c = columnOf(number))
            SliderChange(c->slider);
}

void DevicePropertyDialog::SliderChange(QSlider* slider) {
    const QString text = PercentText(slider);
    for (Column& c : FColumns)
        if (c.slider == slider)
            ShowPercent(slider, c.percent, text);
    // The label is updated first, so it follows even the moves that are not sent.
    if (!FSendChanges || !slider->isEnabled())
        return;
    const int tag = tagOf(slider);
    // The Tag is decoded back: -4 is property 3, inverted. With range 0..100 and the slider at 70,
    // the value sent is 30.
    const int number = std::abs(tag) - 1;
    const int value =
        tag < 0 ? slider->maximum() + slider->minimum() - slider->value() : slider->value();
    if (writeProperty(number, value)) {
        lblStatus->clear();
        return;
    }
    // Refused: the slider goes back to what the device holds (disabled when the device no
    // longer answers for it), and the reason is shown.
    lblStatus->setText(VideoGrabber->LastDeviceError());
    // The reload runs with sending off, so the device's value is shown without being written
    // again.
    LoadControl(slider, number, tag < 0, false);
}

void DevicePropertyDialog::chkAutoClick() {
    // Default has no meaning under Auto. The reload that follows enables or disables every
    // presentable slider to match the box.
    btnDefault->setEnabled(!chkAuto->isChecked());
    writeAuto(chkAuto->isChecked());
    LoadAllControls(false);
}

void DevicePropertyDialog::btnDefaultClick() {
    // Sending stays on while defaults load, so each default reaches the device as its slider
    // moves.
    LoadAllControls(true);
}

void DevicePropertyDialog::btnCloseClick() {
    close();
}
