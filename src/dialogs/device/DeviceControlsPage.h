#pragma once

#include <QDialog>
#include <QHash>

class CaptureEngine;
class QLabel;
class QPushButton;
class QWidget;
struct V4L2ControlInfo;

// The video device's own controls page: every control the device lists, shown by its kind
// (integers as sliders with their value, booleans as check boxes, menus as lists, buttons
// as buttons), each change sent to the device at once. A value the device refuses puts the
// control back on the device's value and says why; a device that stops answering leaves
// its controls disabled. UI thread.
class DeviceControlsPage : public QDialog {
    Q_OBJECT
public:
    explicit DeviceControlsPage(CaptureEngine* grabber, QWidget* parent = nullptr);

    QPushButton* btnClose = nullptr;

    // The editor of a control (by V4L2 id), null when the device has no such control.
    QWidget* editorOf(quint32 id) const { return m_editors.value(id); }
    QLabel* status() const { return m_status; }

    // Sends a value as the editor does; false when the device refused it.
    bool send(quint32 id, int value);

private:
    QWidget* makeEditor(const V4L2ControlInfo& info);
    void reload(quint32 id);

    CaptureEngine* m_grabber;
    QHash<quint32, QWidget*> m_editors;
    QLabel* m_status = nullptr;
    bool m_loading = false;
};
