#include "MainFixture.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/CapturedFiles.h"
#include "platform/devices/simulated/SimulatedDevices.h"
#include "platform/widgets/PictureButton.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Files written by this process stop growing at limit bytes; a write beyond it fails
// (EFBIG) instead of killing the process, as it does on a file system with a size cap.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

bool lookIsConnectedAndReady(TfrmMain& w) {
    return w.btnODStart->isEnabled() && w.btnODStart->text() == IDS_MAIN_BUTTON_STARTRECORDING &&
           w.btnConnect->hint() == IDS_MAIN_BUTTON_DISCONNECT;
}

bool lookIsDisconnected(TfrmMain& w) {
    return !w.btnODStart->isEnabled() && w.btnConnect->hint() == IDS_MAIN_BUTTON_CONNECT;
}

// The capture failure boxes the window shows (it does not wait for them).
QList<QMessageBox*> captureMessages(TfrmMain& w) {
    return w.findChildren<QMessageBox*>(QStringLiteral("captureMessage"));
}

QMessageBox* waitForCaptureMessage(TfrmMain& w, std::chrono::seconds bound) {
    testsupport::waitFor([&] { return !captureMessages(w).isEmpty(); }, bound);
    const auto boxes = captureMessages(w);
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

// Clicks a button while answering the modal boxes it opens; the texts of those boxes.
QStringList clickAnsweringModalBoxes(PictureButton* button) {
    QStringList texts;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->accept();
        }
    });
    closer.start(20);
    button->click();
    return texts;
}

// The capture files in folder: those whose names begin with the engine's prefix.
std::string captureFilesIn(const QString& folder, const QString& prefix) {
    return QDir(folder)
        .entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)
        .join(u' ')
        .toStdString();
}

} // namespace

// ---- A recording that cannot start ----

class FailedStartTest;

struct FailedStartCase {
    const char* name;
    // Before the window is made (Capture.ini); false skips the case on this machine.
    std::function<bool(FailedStartTest&)> beforeCreate;
    // In OD mode with the preview running, just before Start.
    std::function<bool(FailedStartTest&)> beforeStart;
    // The reason the box must give.
    std::function<QString(FailedStartTest&)> reason;
    bool pathMessage; // the missing-folder notice comes first
};

class FailedStartTest : public MainWindowTest, public ::testing::WithParamInterface<int> {
public:
    static const FailedStartCase cases[];

    // A folder nobody may write into: permissions for a user, the immutable attribute for
    // root (root writes through permissions).
    bool makeReadOnlyFolder(const QString& folder) {
        QDir().mkpath(folder);
        if (::geteuid() != 0)
            return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        return setImmutable(folder, true);
    }
    QString readOnlyFolder() const { return root.path() + QStringLiteral("/readonly"); }

    static bool setImmutable(const QString& folder, bool on) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        configure("Codec", "CompressionMode", "2"); // the second pass: the first start hung
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        if (::geteuid() == 0)
            setImmutable(readOnlyFolder(), false);
        QFile::setPermissions(readOnlyFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

const FailedStartCase FailedStartTest::cases[] = {
    {"ModeFolderRemoved", nullptr,
     [](FailedStartTest& t) {
         return QDir(t.storage + QStringLiteral("OtherDevices")).removeRecursively();
     },
     [](FailedStartTest&) {
         return FormatText(MSG_MAIN_FOLDERMISSING,
                           {QDir::cleanPath(GlobalVars.State(Mode::OD).DefaultFolder)});
     },
     true},
    {"ReadOnlyFolder", nullptr,
     [](FailedStartTest& t) {
         GlobalVars.State(Mode::OD).Path = t.readOnlyFolder() + u'/';
         return t.makeReadOnlyFolder(t.readOnlyFolder());
     },
     [](FailedStartTest& t) {
         return FormatText(MSG_MAIN_FOLDERNOTWRITABLE, {t.readOnlyFolder()});
     },
     false},
    {"ProcSelf", nullptr,
     [](FailedStartTest&) {
         GlobalVars.State(Mode::OD).Path = QStringLiteral("/proc/self/");
         return true;
     },
     [](FailedStartTest&) {
         return FormatText(MSG_MAIN_FOLDERNOTWRITABLE, {QStringLiteral("/proc/self")});
     },
     false},
    {"LongFilePrefix", nullptr,
     [](FailedStartTest& t) {
         CaptureSettings settings = t.window->VideoGrabber->settings();
         settings.AutoFilePrefix = QString(300, u'x');
         t.window->VideoGrabber->setSettings(settings);
         return true;
     },
     [](FailedStartTest&) { return MSG_MAIN_NAMETOOLONG; }, false},
    {"FallbackFolderNotWritable",
     [](FailedStartTest& t) {
         // The storage root of a fresh profile lies where its folders cannot be made.
         t.configure("General", "StoragePath", t.readOnlyFolder() + u'/');
         return t.makeReadOnlyFolder(t.readOnlyFolder());
     },
     nullptr,
     [](FailedStartTest&) {
         return FormatText(MSG_MAIN_FOLDERMISSING,
                           {QDir::cleanPath(GlobalVars.State(Mode::OD).DefaultFolder)});
     },
     true},
};

TEST_P(FailedStartTest, ReturnsToThePreviewAndSaysWhy) {
    const FailedStartCase& c = cases[GetParam()];
    if (c.beforeCreate && !c.beforeCreate(*this))
        GTEST_SKIP() << "no read-only folder can be made here";
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    if (c.beforeStart && !c.beforeStart(*this))
        GTEST_SKIP() << "the case cannot be set up here";

    const QStringList notices = clickAnsweringModalBoxes(w.btnODStart);
    EXPECT_EQ(notices, c.pathMessage ? QStringList{MSG_MAIN_PATHNOTEXIST} : QStringList());

    QMessageBox* box = waitForCaptureMessage(w, std::chrono::seconds(30));
    ASSERT_TRUE(box) << "no message";
    EXPECT_EQ(box->windowTitle(), MSG_APPLICATION_ERROR);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), MSG_MAIN_RECORDNOTSTARTED + u'\n' + c.reason(*this));

    // Connected and previewing again; nothing reached the library or the folder.
    EXPECT_EQ(w.FCaptureState, 0);
    EXPECT_TRUE(lookIsConnectedAndReady(w));
    EXPECT_TRUE(waitPreviewing());
    EXPECT_FALSE(w.VideoGrabber->IsRecording());
    EXPECT_TRUE(w.FLastRecording.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(library->items.isEmpty()) << library->items.join(u' ').toStdString();
    EXPECT_EQ(
        captureFilesIn(w.VideoGrabber->StoragePath(), w.VideoGrabber->settings().AutoFilePrefix),
        "");
    EXPECT_EQ(captureMessages(w).size(), 1);

    // The buttons act again: Disconnect disconnects, Connect previews.
    box->close();
    w.ActionDisconnect->trigger();
    EXPECT_EQ(w.FCaptureState, 2);
    EXPECT_TRUE(lookIsDisconnected(w));
    w.ActionDisconnect->trigger();
    EXPECT_EQ(w.FCaptureState, 0);
    EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
}

INSTANTIATE_TEST_SUITE_P(Main, FailedStartTest,
                         ::testing::Range(0, int(std::size(FailedStartTest::cases))),
                         [](const auto& info) {
                             return std::string(FailedStartTest::cases[info.param].name);
                         });

// ---- A recording that stops by itself ----

enum class SelfStop { DeviceLost, DiskFull, FileSizeLimit };

struct SelfStopCase {
    const char* name;
    SelfStop cause;
    int compressionMode; // 0 on the fly, 2 after recording
};

class SelfStoppedRecordingTest : public MainWindowTest,
                                 public ::testing::WithParamInterface<SelfStopCase> {
protected:
    void TearDown() override {
        SimulatedDevices::setFailAfterFrames(0);
        MainWindowTest::TearDown();
        limit.reset();
        disk.reset();
    }
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<FileSizeLimit> limit;
};

TEST_P(SelfStoppedRecordingTest, KeepsTheFileAndSaysWhatHappened) {
    const SelfStopCase& c = GetParam();
    configure("Codec", "CompressionMode", QString::number(c.compressionMode));
    QString reason;
    switch (c.cause) {
    case SelfStop::DeviceLost:
        reason = MSG_MAIN_DEVICELOST;
        break;
    case SelfStop::DiskFull: {
        const QString small = root.path() + QStringLiteral("/small");
        disk = std::make_unique<SmallDisk>(small, "size=20m");
        if (!disk->ok())
            GTEST_SKIP() << "a small file system needs root to mount";
        configure("General", "StoragePath", small + QStringLiteral("/storage/"));
        reason = MSG_MAIN_DISKFULL;
        break;
    }
    case SelfStop::FileSizeLimit:
        reason = MSG_MAIN_WRITEFAILED;
        break;
    }
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());

    // Frames 1.5 s into the recording the device goes; the file stops at 20 MB.
    if (c.cause == SelfStop::DeviceLost)
        SimulatedDevices::setFailAfterFrames(45);
    if (c.cause == SelfStop::FileSizeLimit)
        limit = std::make_unique<FileSizeLimit>(20'000'000);
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    const QString file = w.FLastRecording;

    QMessageBox* box = waitForCaptureMessage(w, std::chrono::seconds(90));
    ASSERT_TRUE(box) << "no message";
    limit.reset();
    EXPECT_EQ(box->windowTitle(), MSG_APPLICATION_WARNING);
    const QString text = box->text();
    EXPECT_TRUE(text.startsWith(reason + u'\n' + MSG_MAIN_RECORDSTOPPED + u'\n'))
        << text.toStdString();
    EXPECT_TRUE(text.contains(file)) << text.toStdString();

    // A second pass, when one follows, ends before the window is free again.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return !w.VideoGrabber->IsReencoding() && w.isEnabled(); },
                             std::chrono::seconds(90)));
    QCoreApplication::processEvents();
    if (c.cause == SelfStop::DeviceLost) {
        EXPECT_EQ(w.FCaptureState, 2);
        EXPECT_TRUE(lookIsDisconnected(w));
        EXPECT_FALSE(w.VideoGrabber->IsPreviewing());
    } else {
        EXPECT_EQ(w.FCaptureState, 0);
        EXPECT_TRUE(waitPreviewing());
        EXPECT_TRUE(lookIsConnectedAndReady(w));
    }
    EXPECT_FALSE(w.VideoGrabber->IsRecording());
    EXPECT_EQ(captureMessages(w).size(), 1); // one box, also when the device is lost

    // The file is kept, handed to the library, and as long as the box says.
    EXPECT_EQ(library->items, QStringList{PosterFileFor(file) + u'|' + QFileInfo(file).fileName()});
    const qint64 durationMs = discoverDurationMs(file);
    ASSERT_GT(durationMs, 500) << file.toStdString();
    const QRegularExpressionMatch length =
        QRegularExpression(QStringLiteral("\\((\\d+):(\\d\\d):(\\d\\d)\\)")).match(text);
    ASSERT_TRUE(length.hasMatch()) << text.toStdString();
    const qint64 toldSeconds = length.captured(1).toLongLong() * 3600 +
                               length.captured(2).toLongLong() * 60 +
                               length.captured(3).toLongLong();
    EXPECT_NEAR(double(toldSeconds), durationMs / 1000.0, 1.5);
    if (c.cause == SelfStop::DeviceLost) {
        EXPECT_EQ(toldSeconds, 1); // 45 frames at 30 fps
    }

    // The next press acts: Connect after a lost device, Start otherwise.
    box->close();
    SimulatedDevices::setFailAfterFrames(0);
    if (c.cause == SelfStop::DeviceLost) {
        w.ActionDisconnect->trigger();
        EXPECT_EQ(w.FCaptureState, 0);
        EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
    } else if (c.cause == SelfStop::FileSizeLimit) {
        w.btnODStart->click();
        EXPECT_EQ(w.FCaptureState, 1);
        EXPECT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
        w.btnODStart->click();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Main, SelfStoppedRecordingTest,
    ::testing::Values(SelfStopCase{"DeviceLost", SelfStop::DeviceLost, 0},
                      SelfStopCase{"DeviceLostBeforeSecondPass", SelfStop::DeviceLost, 2},
                      SelfStopCase{"DiskFull", SelfStop::DiskFull, 0},
                      SelfStopCase{"FileSizeLimit", SelfStop::FileSizeLimit, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that goes while only the preview runs is told too, and the window disconnects.
TEST_F(MainWindowTest, DeviceLostWhilePreviewingDisconnects) {
    TfrmMain& w = create();
    SimulatedDevices::setFailAfterFrames(15);
    w.ActionOtherDeviceCapture->trigger();
    QMessageBox* box = waitForCaptureMessage(w, std::chrono::seconds(30));
    SimulatedDevices::setFailAfterFrames(0);
    ASSERT_TRUE(box) << "no message";
    EXPECT_EQ(box->text(), MSG_MAIN_DEVICELOST);
    EXPECT_EQ(w.FCaptureState, 2);
    EXPECT_TRUE(lookIsDisconnected(w));
    w.ActionDisconnect->trigger();
    EXPECT_EQ(w.FCaptureState, 0);
    EXPECT_TRUE(w.VideoGrabber->IsPreviewing());
}
