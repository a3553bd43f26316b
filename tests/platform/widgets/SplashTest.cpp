/*
 * Checks the splash card TSplashForm and the blocking ShowSplash call. The form takes a skin
 * folder and a notice text, loads Splash.png from that folder when it can, and lays itself out at
 * a fixed size. Its single-shot timer is already running when construction ends. ShowSplash shows
 * the card modally and returns only after that timer has closed it. It returns on time with no
 * picture and with a broken one.
 */
#include "app/frmSplash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The form gets the folder with a trailing separator; Splash.png written into the directory is
// found through this string.
QString folderOf(const QTemporaryDir& dir) {
    return dir.path() + QLatin1Char('/');
}

// The 505 x 206 card matches the size the shipped Splash.png is checked for.
TEST(Splash, LayoutOfTheCard) {
    QTemporaryDir dir;
    TSplashForm form(folderOf(dir), QStringLiteral("(c) The Kavori developers"));
    EXPECT_EQ(form.size(), QSize(505, 206));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(form.lblNotice->geometry(), QRect(28, 104, 445, 77));
    EXPECT_EQ(form.lblNotice->text(), QStringLiteral("(c) The Kavori developers"));
    EXPECT_EQ(form.lblNotice->font().pointSize(), 9);
    EXPECT_EQ(form.lblNotice->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(form.lblNotice->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(form.tmrShow->interval(), 1500);
    EXPECT_TRUE(form.tmrShow->isSingleShot());
    // The timer is active right after construction, so the 1.5 s count starts before the card is
    // shown.
    EXPECT_TRUE(form.tmrShow->isActive());
}

// Opaque block from (50, 50) to (449, 149) on a transparent card; the grab must keep its colour
// inside and alpha 0 in the corner.
TEST(Splash, ShowsThePictureWithItsAlpha) {
    QTemporaryDir dir;
    QImage card(505, 206, QImage::Format_ARGB32);
    card.fill(Qt::transparent);
    for (int y = 50; y < 150; ++y)
        for (int x = 50; x < 450; ++x)
            card.setPixelColor(x, y, QColor(30, 40, 120, 255));
    ASSERT_TRUE(card.save(dir.filePath(QStringLiteral("Splash.png"))));
    TSplashForm form(folderOf(dir), QString());
    ASSERT_FALSE(form.picture().isNull());
    EXPECT_TRUE(form.picture().hasAlphaChannel());
    const QImage shown = form.grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 60), QColor(30, 40, 120));
    EXPECT_EQ(shown.pixelColor(5, 5).alpha(), 0);
}

struct WaitCase {
    const char* name;
    QByteArray pictureBytes; // empty: no Splash.png at all
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplashWait : public ::testing::TestWithParam<WaitCase> {};

// ShowSplash blocks; 1450 ms leaves 50 ms for timer slack, and 9000 stays below the 10 s watchdog.
TEST_P(SplashWait, ClosesItselfAfterOneAndAHalfSeconds) {
    QTemporaryDir dir;
    if (!GetParam().pictureBytes.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("Splash.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().pictureBytes);
    }
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    // A watchdog ends a splash that would never close, so the test fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    watchdog.start(10000);
    // Runs inside ShowSplash's event loop after 100 ms; a modal widget then proves the card is
    // shown while the call waits.
    QTimer::singleShot(100, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    ShowSplash(folderOf(dir), QStringLiteral("notice"));
    const qint64 elapsed = clock.elapsed();
    EXPECT_TRUE(shown);
    EXPECT_GE(elapsed, 1450);
    EXPECT_LT(elapsed, 9000);
}

// DamagedPicture writes its bytes as Splash.png, and the card must still close on time.
INSTANTIATE_TEST_SUITE_P(Cases, SplashWait,
                         ::testing::Values(WaitCase{"NoPicture", {}},
                                           WaitCase{"DamagedPicture", "\x89PNG\r\n garbage"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
