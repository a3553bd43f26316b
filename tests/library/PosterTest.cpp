#include "LibraryFixture.h"
#include "library/CapturedFiles.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/ThumbnailLoader.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QTest>

// A very short recording ends before its first frame is taken, so its completion comes before
// its poster is written (by some 40 ms): the events arrive here in that order. The item is
// listed at once without a picture, and shows the poster as soon as the poster is written.
TEST_F(LibraryTest, AShortRecordingShowsItsPosterOnceThePosterIsWritten) {
    TfrmMain& w = create();
    QTest::mouseClick(w.btnOD, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    w.ActionDisconnect->trigger(); // the completion then starts no preview
    const QString recording = w.VideoGrabber->StoragePath() + "File261214_120000_000.avi";
    const QString poster = PosterFileFor(recording);
    ASSERT_TRUE(writeVideo(recording));
    w.FLastRecording = recording;

    w.VideoGrabberRecordingCompleted(recording, true);
    const QString caption = QFileInfo(recording).fileName();
    ASSERT_EQ(captions(), QStringList{caption});
    const QByteArray picture = view().item(0).nativePicture;
    ASSERT_EQ(QFile::decodeName(picture), poster);
    // Painted while the poster is missing: the view has no picture for it.
    ASSERT_TRUE(testsupport::waitFor([&] { return view().loader()->failed(picture); }));

    writeJpeg(poster);
    w.VideoGrabberFrameCaptureCompleted(poster, fc_JpegFile, true);
    EXPECT_TRUE(testsupport::waitFor([&] { return view().loader()->cached(picture) != nullptr; }))
        << "the item shows the poster without a refresh";
    EXPECT_EQ(captions(), QStringList{caption}) << "and is not listed twice";
}
