// Renders the application icon (packaging/icons/*.svg) into the PNG sizes of the hicolor icon
// theme; render.sh runs it. Not part of the program.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The SVG and the output folder must be followed by at least one size; with too few arguments
    // the program exits with 2.
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: kavori-render-icons <icon.svg> <output folder> <size>..."
                            << Qt::endl;
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        QTextStream(stderr) << "cannot read " << args.at(1) << Qt::endl;
        return 1;
    }
    // The PNG keeps everything before the last dot of the SVG's name, so app.icon.svg becomes
    // app.icon.png.
    const QString name = QFileInfo(args.at(1)).completeBaseName() + QStringLiteral(".png");
    for (const QString& sizeText : args.mid(3)) {
        // A size that is not a number reads as 0. Its image is empty and cannot be saved, so the
        // run ends with 1.
        const int size = sizeText.toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // With no target rectangle, the SVG is scaled to fill the whole square image.
        svg.render(&painter);
        painter.end();
        // Each size gets its own folder, so size 48 is written to <output>/48x48/<name>.png.
        const QString folder = args.at(2) + QStringLiteral("/%1x%1").arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + u'/' + name)) {
            QTextStream(stderr) << "cannot write " << folder << Qt::endl;
            return 1;
        }
    }
    return 0;
}
