/*
 * Builds a scrolling form with one editor per device control and sends every edit to the device
 * through send. makeEditor picks the widget by control type and records it in m_editors by id.
 * When the device refuses a value, reload reads the control back and resets its editor. m_loading
 * is held while editors are filled, so those changes are not sent.
 */
#include "dialogs/device/DeviceControlsPage.h"

#include "dialogs/DialogParts.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/devices/V4L2Device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

DeviceControlsPage::DeviceControlsPage(CaptureEngine* grabber, QWidget* parent)
    : QDialog(parent), m_grabber(grabber) {
    setObjectName(QStringLiteral("DeviceControlsPage"));
    setWindowTitle(grabber->VideoDeviceName(grabber->VideoDevice()));
    auto* inner = new QWidget;
    auto* form = new QFormLayout(inner);
    if (V4L2Device* device = grabber->DeviceControls()) {
        // send returns at once while m_loading is set, so no signal raised while the editors are
        // built reaches the device.
        m_loading = true;
        for (const V4L2ControlInfo& info : device->allControls())
            if (QWidget* editor = makeEditor(info)) {
                // Only controls that got an editor are recorded, so editorOf and reload find
                // nothing for 64-bit, string or compound controls.
                m_editors.insert(info.id, editor);
                form->addRow(info.name, editor);
            }
        m_loading = false;
    }
    // Covers both no device at all and a device whose controls all lack editors.
    if (m_editors.isEmpty())
        form->addRow(Named<QLabel>("lblNone", IDS_DEVICECONTROLS_LABEL_NONE));
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    btnClose = Named<QPushButton>("btnClose", IDS_DEVICECONTROLS_BUTTON_CLOSE);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(m_status);
    layout->addLayout(ButtonRow({btnClose}));
    resize(480, 420);
}

QWidget* DeviceControlsPage::makeEditor(const V4L2ControlInfo& info) {
    const quint32 id = info.id;
    QWidget* editor = nullptr;
    switch (info.type) {
    case V4L2_CTRL_TYPE_INTEGER: {
        auto* row = new QWidget;
        auto* slider = new QSlider(Qt::Horizontal, row);
        auto* value = new QLabel(row);
        value->setMinimumWidth(50);
        slider->setRange(info.minimum, info.maximum);
        // A device step of 0 would leave the slider's keys doing nothing, so at least 1 is used.
        slider->setSingleStep(qMax(1, info.step));
        slider->setPageStep(qMax(1, info.step));
        slider->setValue(info.value);
        value->setText(QString::number(info.value));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(slider);
        h->addWidget(value);
        // The value label and the device follow every slider move, including the one reload makes;
        // reload's m_loading keeps that move from being sent.
        connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
            value->setText(QString::number(v));
            send(id, v);
        });
        // The stored editor is the row, not the slider, so reload finds the slider through this
        // property.
        row->setProperty("slider", QVariant::fromValue<QObject*>(slider));
        editor = row;
        break;
    }
    case V4L2_CTRL_TYPE_BOOLEAN: {
        auto* box = new QCheckBox;
        box->setChecked(info.value != 0);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { send(id, on ? 1 : 0); });
        editor = box;
        break;
    }
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: {
        auto* combo = new QComboBox;
        for (const auto& item : info.menu)
            combo->addItem(item.second, item.first);
        // findData gives -1 when the device's value is not among the menu entries, which leaves
        // the list with no selection.
        combo->setCurrentIndex(combo->findData(info.value));
        // activated fires only on user choices, so a programmatic setCurrentIndex sends nothing.
        connect(combo, &QComboBox::activated, this,
                [this, id, combo](int index) { send(id, combo->itemData(index).toInt()); });
        editor = combo;
        break;
    }
    case V4L2_CTRL_TYPE_BUTTON: {
        auto* button = new QPushButton(info.name);
        // A button control has no value to show: each press sends 1.
        connect(button, &QPushButton::clicked, this, [this, id] { send(id, 1); });
        editor = button;
        break;
    }
    default:
        // A null return keeps the control out of the form and out of m_editors.
        return nullptr; // 64-bit, string and compound controls have no editor here
    }
    // Read-only and inactive controls are shown but cannot be edited.
    editor->setEnabled(!info.readOnly() && !(info.flags & V4L2_CTRL_FLAG_INACTIVE));
    return editor;
}

bool DeviceControlsPage::send(quint32 id, int value) {
    V4L2Device* device = m_grabber->DeviceControls();
    // A missing device counts as a refusal, but leaves the status text alone.
    if (m_loading || !device)
        return false;
    if (device->setControl(id, value)) {
        m_status->clear();
        return true;
    }
    m_status->setText(device->lastError());
    // reload puts the editor back on the device's value under m_loading, so that reset is not sent
    // again and cannot loop on refusals.
    reload(id);
    return false;
}

// The editor shows what the device holds again; disabled when the device stopped answering.
void DeviceControlsPage::reload(quint32 id) {
    QWidget* editor = m_editors.value(id);
    V4L2Device* device = m_grabber->DeviceControls();
    if (!editor)
        return;
    // No device, or a failed query, both lead to a disabled editor.
    const auto info = device ? device->queryControl(id) : std::nullopt;
    if (!info) {
        editor->setEnabled(false);
        return;
    }
    m_loading = true;
    // Button editors match none of these branches; they have no value to restore.
    if (auto* slider = qobject_cast<QSlider*>(editor->property("slider").value<QObject*>()))
        slider->setValue(info->value);
    else if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(info->value != 0);
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findData(info->value));
    m_loading = false;
}
