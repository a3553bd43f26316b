/*
 * Test scaffolding shared by the skin tests. SkinWindow builds a widget tree whose parents and
 * layouts follow the main window, and fills a SkinTargets with pointers into it. SkinFolder writes
 * a throw-away skin folder holding Skin.ini and solid-colour pictures, and colorOf reads a picture
 * back as one colour. A test writes the folder first, then builds the window, calls ApplySkin with
 * folder.path(), and compares geometries and colorOf results against known values. Every placed
 * element starts at DesignRect, so an element still there was not placed by the skin.
 */
#pragma once

#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/SkinBackground.h"
#include "skin/SkinUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>
#include <vector>

// Where every element sits before the skin is applied (the window's own design).
inline const QRect DesignRect(1, 2, 3, 4);
// Fixed height given to each command bar before skinning; the table defaults (47 and 59) differ,
// so a bar still at 10 was not sized.
inline constexpr int DesignBarHeight = 10;

// A window holding every skinned element with the main window's parents and docking.
struct SkinWindow {
    // Owns the whole tree: every widget below is created with a parent inside it, so Qt deletes
    // them all along with this window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SkinTargets t;
    // Last pixmap passed to the wallpaper setter and the number of calls; both are written only by
    // the lambda set in the constructor.
    QPixmap wallpaper;
    int wallpaperCalls = 0;

    SkinWindow() {
        QWidget* w = window.get();
        w->resize(640, 480);
        t.imgMain = new SkinBackground(w);
        t.imgSoftName = new ImagePanel(w);
        t.pnlHome = new ImagePanel(w);
        t.pnlDV = new ImagePanel(w);
        for (PictureButton** b :
             {&t.btnHome, &t.btnEmail, &t.btnSetting, &t.btnDeviceSetting, &t.btnFullScreen,
              &t.btnConnect, &t.btnMin, &t.btnHelp, &t.btnClose})
            *b = new PictureButton(w);
        // The label and the mode cards are children of pnlHome, so their skin coordinates are
        // relative to that page.
        t.lblExplain = new QLabel(t.pnlHome);
        t.lblWhatToDo = new QLabel(t.pnlHome);
        for (PictureButton** b : {&t.btnDV, &t.btnTV, &t.btnOD, &t.btnBF})
            *b = new PictureButton(t.pnlHome);
        t.pnlBrowse = new ImagePanel(t.pnlDV);
        t.pnlWorkSpace = new ImagePanel(t.pnlDV);

        // pnlPathCommand sits at the top of the browse layout and the filter bar at the bottom,
        // with a stretch between them; the layout, not setGeometry, decides where the path bar
        // goes.
        auto* browse = new QVBoxLayout(t.pnlBrowse);
        browse->setContentsMargins(0, 0, 0, 0);
        t.pnlPathCommand = new ImagePanel(t.pnlBrowse);
        browse->addWidget(t.pnlPathCommand);
        browse->addStretch(1);
        auto* filterBar = new QWidget(t.pnlBrowse);
        browse->addWidget(filterBar);
        for (PictureButton** b : {&t.btnShowAll, &t.btnShowImage, &t.btnShowVideo})
            *b = new PictureButton(filterBar);
        for (PictureButton** b :
             {&t.btnSelectPath, &t.btnNewPath, &t.btnRenamePath, &t.btnDeletePath})
            *b = new PictureButton(t.pnlPathCommand);
        // The lambda captures this, so a SkinWindow must stay where it was built; a moved one
        // would keep recording into the old object.
        t.setImvViewerWallpaper = [this](const QPixmap& p) {
            wallpaper = p;
            ++wallpaperCalls;
        };

        // The stretch comes first, so the command bars dock at the bottom of pnlWorkSpace. Only
        // pnlDVCommand is shown afterwards, so it is the bar the layout places.
        auto* work = new QVBoxLayout(t.pnlWorkSpace);
        work->setContentsMargins(0, 0, 0, 0);
        work->addStretch(1);
        for (ImagePanel** bar :
             {&t.pnlDVCommand, &t.pnlODCommand, &t.pnlTVCommand, &t.pnlBFCommand}) {
            *bar = new ImagePanel(t.pnlWorkSpace);
            (*bar)->setFixedHeight(DesignBarHeight);
            work->addWidget(*bar);
            (*bar)->hide();
        }
        t.pnlDVCommand->show();
        t.pnlPathCommand->setFixedHeight(DesignBarHeight);
        for (PictureButton** b :
             {&t.btnDVCaptureSetting, &t.btnDVCommand, &t.btnDVStart, &t.btnDVShotFrame})
            *b = new PictureButton(t.pnlDVCommand);
        for (PictureButton** b : {&t.btnTVCaptureSetting, &t.btnTVStart, &t.btnTVShotFrame})
            *b = new PictureButton(t.pnlTVCommand);
        for (PictureButton** b : {&t.btnODCaptureSetting, &t.btnODStart, &t.btnODShotFrame})
            *b = new PictureButton(t.pnlODCommand);
        for (PictureButton** b : {&t.btnHead, &t.btnBack, &t.btnPause, &t.btnPlay, &t.btnStop,
                                  &t.btnRewinds, &t.btnFastForwards, &t.btnEnd, &t.btnBFShotFrame})
            *b = new PictureButton(t.pnlBFCommand);

        // Every placed element starts at DesignRect (1, 2, 3, 4), which matches no default
        // rectangle, so tests can tell an untouched element from a placed one.
        for (QWidget* e : placedElements())
            e->setGeometry(DesignRect);
    }

    // Every element that takes all four placement values.
    std::vector<QWidget*> placedElements() const {
        // The bars and lblWhatToDo are left out: the bars only take a height, and lblWhatToDo is
        // placed by its own HomeTitle keys.
        std::vector<QWidget*> all = {t.imgMain,    t.imgSoftName, t.pnlHome,     t.pnlDV,
                                     t.lblExplain, t.pnlBrowse,   t.pnlWorkSpace};
        for (PictureButton* b : buttons())
            all.push_back(b);
        return all;
    }

    std::vector<PictureButton*> buttons() const {
        return {t.btnHome,
                t.btnEmail,
                t.btnSetting,
                t.btnDeviceSetting,
                t.btnFullScreen,
                t.btnConnect,
                t.btnDV,
                t.btnTV,
                t.btnOD,
                t.btnBF,
                t.btnSelectPath,
                t.btnNewPath,
                t.btnRenamePath,
                t.btnDeletePath,
                t.btnShowAll,
                t.btnShowImage,
                t.btnShowVideo,
                t.btnPlay,
                t.btnPause,
                t.btnBack,
                t.btnStop,
                t.btnRewinds,
                t.btnFastForwards,
                t.btnHead,
                t.btnEnd,
                t.btnDVCaptureSetting,
                t.btnTVCaptureSetting,
                t.btnODCaptureSetting,
                t.btnDVStart,
                t.btnTVStart,
                t.btnODStart,
                t.btnDVShotFrame,
                t.btnTVShotFrame,
                t.btnODShotFrame,
                t.btnBFShotFrame,
                t.btnDVCommand,
                t.btnMin,
                t.btnHelp,
                t.btnClose};
    }
};

// A skin folder made on the fly.
class SkinFolder {
public:
    // The trailing slash matters: the tests always pass ApplySkin and ReloadBackground a folder
    // path that ends in '/'.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Each call rewrites Skin.ini from scratch under a single [FormMain] section, so a test can
    // edit the skin between ApplySkin and ReloadBackground. An empty list leaves just the section
    // header.
    void writeIni(const QStringList& lines) const {
        writeBytes(QStringLiteral("Skin.ini"), (QStringLiteral("[FormMain]\n") +
                                                lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                                                   .toUtf8());
    }
    // A solid picture; the format follows the name's extension unless given.
    void writePicture(const QString& name, const QColor& color, QSize size = QSize(8, 6),
                      const char* format = nullptr) const {
        // One solid colour, so with a lossless format any pixel gives the fill colour back.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        // Parent folders are made first, so names such as "sub/x.png" work; any failure throws
        // rather than letting a test run against a file that is not there.
        if (!QDir().mkpath(QFileInfo(filePath(name)).absolutePath()) ||
            !image.save(filePath(name), format))
            throw std::runtime_error("cannot write picture");
    }
    void writeBytes(const QString& name, const QByteArray& bytes) const {
        QFile file(filePath(name));
        // A short write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write file");
    }

private:
    // Removed together with its contents when the SkinFolder goes away.
    QTemporaryDir m_dir;
};

// The colour a picture shows at its top-left pixel; invalid for no picture.
inline QColor colorOf(const QPixmap& picture) {
    // Only the top-left pixel is read; the pictures here are solid, so it stands for the whole
    // picture. The invalid QColor returned for a null picture compares unequal to any fill colour.
    return picture.isNull() ? QColor() : picture.toImage().pixelColor(0, 0);
}
