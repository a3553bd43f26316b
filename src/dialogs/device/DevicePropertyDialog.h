#pragma once

#include "platform/devices/DeviceProperties.h"

#include <QDialog>
#include <QList>

class CaptureEngine;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

// What the camera control and video quality dialogs share: one vertical slider per numbered
// device property, loaded inverted (the top end stands for the device's smallest value), an
// Auto switch for the whole set and a Default button. Every slider movement goes to the
// device at once through the engine; a value the device refuses puts the slider back on the
// device's value and says why under the sliders. UI thread.
class DevicePropertyDialog : public QDialog {
    Q_OBJECT
public:
    // A set of properties: the engine operations that read and set them, and the dialog's
    // texts (entries of the text table).
    struct PropertySet {
        TDeviceProperty (CaptureEngine::*read)(int number) const;
        bool (CaptureEngine::*write)(int number, int value);
        bool (CaptureEngine::*readAuto)() const;
        void (CaptureEngine::*writeAuto)(bool on);
        const QString* title;
        const QString* group;
        const QString* autoCaption;
        const QString* defaultCaption;
        const QString* closeCaption;
    };

    QGroupBox* grpProperties = nullptr; // grpCameraControl or grpVideoQuality
    QCheckBox* chkAuto = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblStatus = nullptr; // the device's last refusal, empty while none

    // The slider of a property and its percentage label.
    struct Column {
        int number = 0;
        QSlider* slider = nullptr;
        QLabel* caption = nullptr;
        QLabel* percent = nullptr;
        const QString* captionText = nullptr; // text table entry
    };

    // LoadControl: the slider's Tag is -(number + 1) when inverted, number + 1 when not.
    void LoadControl(QSlider* slider, int number, bool inverted, bool useDefault);
    void LoadAllControls(bool useDefault);
    void LoadCaptions();
    void chkAutoClick();
    void btnDefaultClick();
    void btnCloseClick();
    // The change handler every slider has.
    void SliderChange(QSlider* slider);

    bool sendingChanges() const { return FSendChanges; }
    static int tagOf(const QSlider* slider);

protected:
    // set may be null for a subclass that reads and writes its properties itself.
    DevicePropertyDialog(CaptureEngine* grabber, const PropertySet* set, QWidget* parent);

    // The set's engine operations.
    virtual TDeviceProperty readProperty(int number) const;
    virtual bool writeProperty(int number, int value);
    virtual bool readAuto() const;
    virtual void writeAuto(bool on);

    // The slider, caption and percentage label of a property, made in the group box and
    // named after it ("Zoom": trkZoom, lblZoom, lblZoomPercent).
    Column column(int number, const char* name, const QString* captionText, QSlider*& slider,
                  QLabel*& caption, QLabel*& percent);

    // Builds the columns left to right in the given order, with the caption texts of the
    // subclass; sliderHeight is the height of each slider.
    void buildColumns(QList<Column> columns, int sliderHeight);
    // Runs creation: the Auto box from the engine, every slider, the captions; loadOrder is
    // the order of LoadAllControls, changeOrder the order the change handlers run once at
    // the end of LoadCaptions (which sends each supported value back to the device once).
    // The dialog keeps designSize, or grows to what its captions need in the language.
    void FormCreate(const QList<int>& loadOrder, const QList<int>& changeOrder, QSize designSize);
    // The title, group, Auto, Default and Close captions.
    virtual void setCaptions();

    CaptureEngine* VideoGrabber;
    QList<Column> FColumns;

private:
    Column* columnOf(int number);
    const PropertySet* m_set;
    QList<int> FLoadOrder, FChangeOrder;
    bool FSendChanges = false;
};
