#pragma once

#include <QWidget>

class ImagePanel;

// The "please wait" panel shown while a recording is compressed in a second pass: no
// border or caption bar, always on top, centred on the main window, one text. It has no
// owner and lives from the first re-encoding to the end of the program. UI thread.
class TfrmWaiting : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWaiting(QWidget* parent = nullptr);

    ImagePanel* pnlWaiting = nullptr;

    void setText(const QString& text);
    QString text() const;
    // Shows the window, without making it modal, centred on window.
    void showCentredOn(QWidget* window);

private:
    void FormCreate();
};
