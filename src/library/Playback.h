#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CaptureEngine;
class MainLibrary;

// File Browse playback on the engine's player: a run plays the selected files one after
// another (videos to their end, pictures for one tick of tmrPlayMediaFiles), a single
// selected thumbnail is opened at once for the transport buttons, and trkPlayProccess
// follows and seeks the clip. A file the player cannot open or play is skipped with a
// message, so a run never hangs on it. UI thread.
class Playback : public QObject {
    Q_OBJECT
public:
    explicit Playback(MainLibrary& library) : FLibrary(library) {}

    void ConnectControls();

    void PlaySelected();
    void tmrPlayMediaFilesTimer();
    // The file by its native bytes, so a name that is not UTF-8 plays too.
    void PlayFile(const QByteArray& file);
    // What the transport buttons show: which of them can be pressed.
    enum TransportStates : int {
        tsStopped = 1,
        tsPlaying,
        tsPaused,
        tsPlayingBackwards,
        tsRewinding,
        tsFastForwarding,
    };
    void SetTransportState(int state);
    int TransportState() const { return FTransportState; }
    void VideoGrabberPlayerEndOfStream();
    void VideoGrabberPlayerError(const QString& message);
    void imvViewerImageSelect(int index);

    void btnPlayClick();
    void btnPauseClick();
    void btnBackClick();
    void btnRewindsClick();
    void btnFastForwardsClick();
    void btnStopClick();
    void btnHeadClick();
    void btnEndClick();

    // The run: its files, the next entry, their number, the player free for the next entry,
    // no run in progress.
    QStringList FPlayList;
    int FPlayCursor = 0;
    int FPlayCount = 0;
    bool FPlayReady = true;
    bool FPlayIdle = true;

private:
    CaptureEngine& engine();
    void ShowPosition(qint64 position100ns, qint64 duration100ns);
    void SeekToTrackBar();
    void Unplayable(const QString& path);

    MainLibrary& FLibrary;
    int FTransportState = tsStopped;
    QString FPlayingVideo;        // the video the player has open, while one is
    QList<QByteArray> FPlayFiles; // FPlayList's files by their native bytes
    QString FToldUnplayable;      // told it cannot be played, since the selection or run began
};
