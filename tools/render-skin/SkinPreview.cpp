// Lays the skin out on the real widgets, the way the main window holds them, and saves the
// Home screen and the work-mode screens (outside the window's outline in grey), the splash
// card on a light desktop and a sheet of every button's four pictures as PNG.
//
//   kavori-skin-preview <skin folder/> <output folder>

#include "app/frmSplash.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"
#include "platform/widgets/SkinBackground.h"
#include "skin/SkinUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTextStream>
#include <QVBoxLayout>
#include <utility>

namespace {

// Every preview button gets white caption text through its palette's ButtonText role.
PictureButton* button(QWidget* parent, const QString& caption = QString()) {
    auto* b = new PictureButton(parent);
    b->setText(caption);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(p);
    return b;
}

// Stands in for live video: seven colour bars over the top three quarters and a dark strip below.
QImage testCard(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue};
    // The extra pixel makes the seven bars cover the width despite rounding: 92 / 7 gives 13, and
    // 7 × 14 = 98 covers 92.
    const int w = size.width() / 7 + 1;
    for (int i = 0; i < 7; ++i)
        p.fillRect(i * w, 0, w, size.height() * 3 / 4, bars[i].darker(115));
    // The rectangle is taller than what remains of the image; the painter clips it at the bottom
    // edge.
    p.fillRect(0, size.height() * 3 / 4, size.width(), size.height(), QColor(20, 20, 30));
    return image;
}

// Every button's four pictures side by side, one button a row, on the window's dark face.
QImage stateSheet(const QString& skin) {
    // Buttons are found by their Normal picture and sorted by name, so the sheet's order follows
    // the stems alphabetically.
    const QStringList normals =
        QDir(skin).entryList({QStringLiteral("*_Normal.png")}, QDir::Files, QDir::Name);
    const int cell = 150, row = 110;
    // Two buttons share a row, each four 150-pixel cells wide, so the sheet is 1200 pixels wide.
    // Nine buttons give (9 + 1) / 2 = 5 rows, 550 pixels high.
    QImage sheet(cell * 4 * 2, row * ((normals.size() + 1) / 2), QImage::Format_RGB32);
    sheet.fill(QColor(13, 20, 35));
    QPainter p(&sheet);
    int i = 0;
    for (const QString& normal : normals) {
        // Removing the 11 characters of "_Normal.png" leaves the stem, so btnPlay_Normal.png gives
        // btnPlay.
        const QString stem = normal.left(normal.size() - int(strlen("_Normal.png")));
        // Even-numbered buttons go in the left half of the row, odd ones in the right half.
        const int x0 = (i % 2) * cell * 4, y0 = (i / 2) * row;
        int s = 0;
        for (const char* state : {"Normal", "Hover", "Down", "Disabled"}) {
            // The skin path is joined without a separator, so the folder argument must end with a
            // slash, as the usage line shows.
            QString file =
                skin + stem + QLatin1Char('_') + QLatin1String(state) + QStringLiteral(".png");
            // For btnHead the fourth picture is read from btnHead_Diabled.png instead of
            // btnHead_Disabled.png.
            if (stem == QLatin1String("btnHead") && s == 3)
                file = skin + QStringLiteral("btnHead_Diabled.png");
            // A missing file loads as a null image and leaves its cell on the dark background.
            p.drawImage(x0 + s * cell + 4, y0 + 4, QImage(file));
            ++s;
        }
        ++i;
    }
    return sheet;
}

// The window is grabbed as drawn and pasted onto light grey through a clip of the outline, so
// everything outside the window's shape shows grey. With an empty outline the whole face is kept.
QImage shot(QWidget* window, const QRegion& outline) {
    const QImage face = window->grab().toImage();
    QImage out(face.size(), QImage::Format_RGB32);
    out.fill(QColor(200, 200, 205));
    QPainter p(&out);
    if (!outline.isEmpty())
        p.setClipRegion(outline);
    p.drawImage(0, 0, face);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() != 3) {
        QTextStream(stderr) << "usage: kavori-skin-preview <skin folder/> <output folder>\n";
        return 2;
    }
    const QString skin = app.arguments().at(1);
    const QDir out(app.arguments().at(2));

    QWidget window;
    // A fixed 640×480 window gives every run's shots the same size.
    window.setFixedSize(640, 480);
    // The widgets ApplySkin and ReloadBackground lay out are gathered in t, built here with the
    // parents the shots need.
    SkinTargets t;
    t.imgMain = new SkinBackground(&window);
    t.imgSoftName = new ImagePanel(&window);
    t.pnlHome = new ImagePanel(&window);
    t.pnlDV = new ImagePanel(&window);
    for (PictureButton** b : {&t.btnHome, &t.btnEmail, &t.btnSetting, &t.btnDeviceSetting,
                              &t.btnFullScreen, &t.btnConnect, &t.btnMin, &t.btnHelp, &t.btnClose})
        *b = button(&window);

    t.lblExplain = new QLabel(QStringLiteral("Capture video and image form DV"), t.pnlHome);
    QFont explainFont = t.lblExplain->font();
    explainFont.setPointSize(10);
    explainFont.setBold(true);
    t.lblExplain->setFont(explainFont);
    t.lblExplain->setAlignment(Qt::AlignCenter);
    t.lblExplain->setStyleSheet(QStringLiteral("color: rgb(0, 10, 134)"));
    // The names the program draws on the mode cards and the page title, in English.
    const std::pair<PictureButton**, const char*> modes[] = {{&t.btnDV, "DV Capture"},
                                                             {&t.btnTV, "TV Tuner Capture"},
                                                             {&t.btnOD, "Other Device Capture"},
                                                             {&t.btnBF, "File Browse"}};
    QFont captionFont = window.font();
    captionFont.setPixelSize(12);
    captionFont.setBold(true);
    // Mode captions use 12-pixel bold text and wrap onto more than one line.
    for (const auto& [b, caption] : modes) {
        *b = button(t.pnlHome, QString::fromLatin1(caption));
        (*b)->setFont(captionFont);
        (*b)->setCaptionWordWrap(true);
    }
    t.btnBF->setCentered(true);
    // The page title is drawn in capitals with 2 pixels between letters.
    t.lblWhatToDo = new QLabel(QStringLiteral("What do you want to do?"), t.pnlHome);
    QFont titleFont = window.font();
    titleFont.setPixelSize(11);
    titleFont.setCapitalization(QFont::AllUppercase);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    t.lblWhatToDo->setFont(titleFont);
    t.lblWhatToDo->setAlignment(Qt::AlignCenter);

    // The browse column stacks the path bar, a viewer that takes all spare height, and a 37-pixel
    // filter bar.
    t.pnlBrowse = new ImagePanel(t.pnlDV);
    t.pnlWorkSpace = new ImagePanel(t.pnlDV);
    auto* browseLayout = new QVBoxLayout(t.pnlBrowse);
    browseLayout->setContentsMargins(0, 0, 0, 0);
    browseLayout->setSpacing(0);
    t.pnlPathCommand = new ImagePanel(t.pnlBrowse);
    auto* viewer = new QLabel(t.pnlBrowse);
    viewer->setPixmap(QPixmap::fromImage(testCard(QSize(92, 69))));
    viewer->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    viewer->setContentsMargins(10, 10, 0, 0);
    auto* filterBar = new QWidget(t.pnlBrowse);
    filterBar->setFixedHeight(37);
    browseLayout->addWidget(t.pnlPathCommand);
    browseLayout->addWidget(viewer, 1);
    browseLayout->addWidget(filterBar);
    t.btnShowAll = button(filterBar);
    t.btnShowImage = button(filterBar);
    t.btnShowVideo = button(filterBar);
    // Show All starts disabled, so the browse shots show that button's disabled look.
    t.btnShowAll->setEnabled(false);
    auto* cmbPath = new QComboBox(t.pnlPathCommand);
    cmbPath->addItem(QStringLiteral("Default"));
    cmbPath->setGeometry(6, 8, 114, 23);
    t.btnSelectPath = button(t.pnlPathCommand);
    t.btnNewPath = button(t.pnlPathCommand);
    t.btnRenamePath = button(t.pnlPathCommand);
    t.btnDeletePath = button(t.pnlPathCommand);
    // Select Path is hidden, and Rename and Delete are disabled, as with only the Default folder
    // listed.
    t.btnSelectPath->hide();
    t.btnRenamePath->setEnabled(false);
    t.btnDeletePath->setEnabled(false);

    // The work space puts the video above four command bars, all hidden at first. Each shot shows
    // only the bar of its mode.
    auto* workLayout = new QVBoxLayout(t.pnlWorkSpace);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    auto* video = new QLabel(t.pnlWorkSpace);
    video->setStyleSheet(QStringLiteral("background: black"));
    video->setAlignment(Qt::AlignCenter);
    video->setPixmap(QPixmap::fromImage(testCard(QSize(380, 285))));
    workLayout->addWidget(video, 1);
    for (ImagePanel** bar : {&t.pnlDVCommand, &t.pnlTVCommand, &t.pnlODCommand, &t.pnlBFCommand}) {
        *bar = new ImagePanel(t.pnlWorkSpace);
        workLayout->addWidget(*bar);
        (*bar)->hide();
    }
    t.btnDVCaptureSetting = button(t.pnlDVCommand, QStringLiteral("Capture Setting"));
    t.btnDVCommand = button(t.pnlDVCommand);
    t.btnDVStart = button(t.pnlDVCommand, QStringLiteral("Start"));
    t.btnDVShotFrame = button(t.pnlDVCommand);
    t.btnTVCaptureSetting = button(t.pnlTVCommand, QStringLiteral("Capture Setting"));
    t.btnTVStart = button(t.pnlTVCommand, QStringLiteral("Start"));
    t.btnTVShotFrame = button(t.pnlTVCommand);
    t.btnODCaptureSetting = button(t.pnlODCommand, QStringLiteral("Capture Setting"));
    t.btnODStart = button(t.pnlODCommand, QStringLiteral("Start"));
    t.btnODShotFrame = button(t.pnlODCommand);
    for (PictureButton** b : {&t.btnHead, &t.btnBack, &t.btnPause, &t.btnPlay, &t.btnStop,
                              &t.btnRewinds, &t.btnFastForwards, &t.btnEnd, &t.btnBFShotFrame})
        *b = button(t.pnlBFCommand);
    auto* track = new QSlider(Qt::Horizontal, t.pnlBFCommand);
    track->setGeometry(6, 4, 360, 20);
    // Caption rectangles keep the text clear of each button's artwork: 26 pixels in and 100 wide
    // for Capture Setting, 16 in and 42 wide for Start.
    for (PictureButton* b : {t.btnDVCaptureSetting, t.btnTVCaptureSetting, t.btnODCaptureSetting})
        b->setCaptionRect(QRect(26, 0, 100, 26));
    for (PictureButton* b : {t.btnDVStart, t.btnTVStart, t.btnODStart})
        b->setCaptionRect(QRect(16, 0, 42, 26));

    // The time ApplySkin takes is printed in microseconds by dividing nanoseconds by 1000.
    QElapsedTimer clock;
    clock.start();
    const bool applied = ApplySkin(t, skin);
    QTextStream(stdout) << "ApplySkin: " << (applied ? "true" : "false") << " in "
                        << clock.nsecsElapsed() / 1000 << " us\n";
    // The outline is read once after the skin is applied and clips every window shot after it.
    const QRegion outline = t.imgMain->outline();

    // Home.
    ReloadBackground(t, skin, Mode::Home);
    // The Home shot hides the top-bar buttons and the work panel, leaving the mode cards.
    for (QWidget* w : {static_cast<QWidget*>(t.btnEmail), static_cast<QWidget*>(t.btnSetting),
                       static_cast<QWidget*>(t.btnDeviceSetting),
                       static_cast<QWidget*>(t.btnFullScreen), static_cast<QWidget*>(t.btnConnect),
                       static_cast<QWidget*>(t.btnHome), static_cast<QWidget*>(t.pnlDV)})
        w->hide();
    // File Browse is disabled on Home, so that card shows its disabled picture.
    t.btnBF->setEnabled(false);
    // The window is shown and events are processed before each grab, so layout and painting have
    // happened.
    window.show();
    app.processEvents();
    shot(&window, outline).save(out.filePath(QStringLiteral("home.png")));

    // DV mode, then File Browse.
    ReloadBackground(t, skin, Mode::DV);
    // The DV shot hides the Home panel and the software name and shows the top-bar buttons, the
    // work panel and the DV command bar.
    t.pnlHome->hide();
    t.imgSoftName->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(t.btnEmail), static_cast<QWidget*>(t.btnSetting),
          static_cast<QWidget*>(t.btnDeviceSetting), static_cast<QWidget*>(t.btnFullScreen),
          static_cast<QWidget*>(t.btnConnect), static_cast<QWidget*>(t.btnHome),
          static_cast<QWidget*>(t.pnlDV), static_cast<QWidget*>(t.pnlDVCommand)})
        w->show();
    // The work panel is raised above its sibling widgets on the window.
    t.pnlDV->raise();
    app.processEvents();
    shot(&window, outline).save(out.filePath(QStringLiteral("work-dv.png")));

    // For the File Browse shot the DV bar gives way to the browse bar. Its transport buttons are
    // disabled, while Play and the frame shot button stay enabled.
    t.pnlDVCommand->hide();
    t.pnlBFCommand->show();
    for (PictureButton* b :
         {t.btnHead, t.btnBack, t.btnPause, t.btnStop, t.btnRewinds, t.btnFastForwards, t.btnEnd})
        b->setEnabled(false);
    app.processEvents();
    shot(&window, outline).save(out.filePath(QStringLiteral("work-bf.png")));
    // The state sheet reads the picture files directly and uses none of the widgets above.
    stateSheet(skin).save(out.filePath(QStringLiteral("states.png")));

    TSplashForm splash(skin, QStringLiteral("Copyright (C) 2026 The Kavori developers.\n"
                                            "Licensed to the person who installed it."));
    // The splash is drawn over a light grey background, so its transparent parts look as they
    // would on a light desktop.
    QImage card(splash.size(), QImage::Format_ARGB32);
    card.fill(QColor(236, 238, 242));
    QPainter cardPainter(&card);
    cardPainter.drawImage(0, 0, splash.grab().toImage());
    cardPainter.end();
    card.save(out.filePath(QStringLiteral("splash.png")));
    // The exit code reflects only whether ApplySkin succeeded; the results of the image saves are
    // not checked.
    return applied ? 0 : 1;
}
