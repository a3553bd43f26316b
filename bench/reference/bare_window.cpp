// The reference point of the start-up benchmark: a bare Qt window of the main window's size,
// shown and closed the way kavori --quit-after-show does (the "shown" line printed from a
// zero-timer after the first show event, then the window closed).

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
public:
    explicit BareWindow(const QElapsedTimer& sinceStart) : m_sinceStart(sinceStart) {}

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (m_shown)
            return;
        m_shown = true;
        QTimer::singleShot(0, this, [this] {
            QTextStream(stdout) << "shown " << m_sinceStart.nsecsElapsed() / 1000 << " us"
                                << Qt::endl;
            close();
        });
    }

private:
    const QElapsedTimer& m_sinceStart;
    bool m_shown = false;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication application(argc, argv);
    BareWindow window(sinceStart);
    window.setFixedSize(640, 480);
    window.show();
    return application.exec();
}
