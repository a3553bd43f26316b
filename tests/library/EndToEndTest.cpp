#include "LibraryFixture.h"
#include "library/CapturedFiles.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/ThumbnailLoader.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

// A user records in Other Devices with the simulated camera: the recording shows in the
// view through its poster, with its thumbnail, and never the poster as a picture of its own.
TEST_F(LibraryTest, ARecordingAppearsInTheViewWithItsPoster) {
    TfrmMain& w = create();
    QTest::mouseClick(w.btnOD, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    ASSERT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Default/");
    QTest::mouseClick(w.btnODStart, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
    const QString recording = w.FLastRecording;
    QElapsedTimer recorded;
    recorded.start();
    testsupport::waitFor([&] { return recorded.elapsed() >= 1500; }, std::chrono::seconds(5));
    QTest::mouseClick(w.btnODStart, Qt::LeftButton);
    const QString caption = QFileInfo(recording).fileName();
    ASSERT_TRUE(testsupport::waitFor([&] { return captions().contains(caption); },
                                     std::chrono::seconds(120)));
    EXPECT_EQ(captions().count(QFileInfo(PosterFileFor(recording)).fileName()), 0);
    const int index = int(captions().indexOf(caption));
    EXPECT_EQ(view().pictureFile(index), PosterFileFor(recording));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return view().loader()->cached(view().item(index).nativePicture) != nullptr;
    })) << "the poster's thumbnail is made";

    // A refill lists it the same way.
    w.ActionRefresh->trigger();
    EXPECT_EQ(captions(), QStringList{caption});
}
