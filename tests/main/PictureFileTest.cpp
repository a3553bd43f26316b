#include "app/Config.h"
#include "app/Globals.h"
#include "app/frmSplash.h"
#include "dialogs/frmAbout.h"
#include "platform/widgets/ThumbnailCache.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A FIFO where a picture is expected. Opening it for reading blocks until a writer comes;
// if the code under test does that, the guard comes as the writer after a generous bound
// (so a fault fails the test instead of hanging it) and says so.
class FifoGuard {
public:
    explicit FifoGuard(const QString& path) : m_path(QFile::encodeName(path)) {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] { watch(); });
    }
    ~FifoGuard() { finish(); }
    bool made() const { return m_made; }
    // Ends the watch; true when the guard had to open the FIFO to free a blocked reader.
    bool finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_rescued;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; }))
            return;
        lock.unlock();
        // Non-blocking open for writing fails with ENXIO until a reader has it open.
        while (true) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_rescued = true;
                ::close(fd);
                return;
            }
            std::unique_lock<std::mutex> again(m_mutex);
            if (m_wake.wait_for(again, std::chrono::milliseconds(50), [this] { return m_done; }))
                return;
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_rescued{false};
};

struct PictureCase {
    const char* name;
    // Where the picture is looked for, given the test's folder (also the cache home).
    std::function<QString(const QString& folder)> file;
    // Opens the picture the way the program does; true when a picture was loaded.
    std::function<bool(const QString& folder)> open;
};

QString inFolder(const QString& folder, const char* name) {
    return folder + QString::fromLatin1(name);
}

const QByteArray thumbnailedUri = thumbcache::fileUri("/pictures/a.jpg");

const PictureCase pictureCases[] = {
    {"SplashPicture", [](const QString& f) { return inFolder(f, "Splash.png"); },
     [](const QString& skin) {
         TSplashForm splash(skin, QStringLiteral("notice"));
         return !splash.picture().isNull();
     }},
    {"AboutPicture", [](const QString& f) { return inFolder(f, "About.png"); },
     [](const QString& skin) {
         GlobalVars.SkinFolder = skin;
         TAboutForm about;
         return !about.ImgAbout->pixmap().isNull();
     }},
    {"OverlayPicture", [](const QString& f) { return inFolder(f, "Overlay.bmp"); },
     [](const QString& folder) {
         QString error;
         const bool loaded = LoadOverlayBitmap(inFolder(folder, "Overlay.bmp"), &error) != nullptr;
         EXPECT_FALSE(loaded || error.isEmpty());
         return loaded;
     }},
    // The desktop's shared thumbnail cache, read by the thumbnail loader's thread.
    {"SharedThumbnail",
     [](const QString&) { return thumbcache::cacheFile(thumbnailedUri, QStringLiteral("normal")); },
     [](const QString&) { return !thumbcache::lookUp(thumbnailedUri, 0).isNull(); }},
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureFileTest : public ::testing::TestWithParam<PictureCase> {};

} // namespace

TEST_P(PictureFileTest, AFifoInPlaceOfThePictureIsSkipped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder));
    const QString file = GetParam().file(folder);
    QDir().mkpath(QFileInfo(file).path());
    FifoGuard fifo(file);
    ASSERT_TRUE(fifo.made());
    EXPECT_FALSE(GetParam().open(folder));
    EXPECT_FALSE(fifo.finish()) << "the program opened the FIFO and waited for a writer";
    qputenv("XDG_CACHE_HOME", savedCacheHome);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFileTest, ::testing::ValuesIn(pictureCases),
                         [](const auto& info) { return std::string(info.param.name); });
