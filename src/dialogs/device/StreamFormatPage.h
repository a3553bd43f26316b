#pragma once

#include <QDialog>

class CaptureEngine;
class QComboBox;
class QLabel;
class QPushButton;

// The capture stream's format page: pixel format, frame size and frame rate of the video
// device, from what the device offers. OK applies them to the engine (a running preview
// restarts in the new format). UI thread.
class StreamFormatPage : public QDialog {
    Q_OBJECT
public:
    explicit StreamFormatPage(CaptureEngine* grabber, QWidget* parent = nullptr);

    QComboBox* cmbFormat = nullptr;
    QComboBox* cmbSize = nullptr;
    QComboBox* cmbRate = nullptr; // editable: a rate the device does not list can be typed
    QLabel *lblFormat = nullptr, *lblSize = nullptr, *lblRate = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    void apply();

private:
    void fillSizes();
    void fillRates();

    CaptureEngine* m_grabber;
};
