// Renders the skin artwork described by a manifest (JSON) from hand-written SVG sources.
//
//   kavori-render-skin <manifest.json> <output folder>
//
// Sources may hold {{name}} placeholders, filled from the manifest's variables (global, then
// the button style's, then the state's, later ones winning), and {{include:path}}, replaced
// by the content of another SVG file inside its <svg> element (icons). Buttons are rendered
// in their four states; pictures once. A picture with "format": "bmp" becomes a 24-bit
// Windows bitmap whose transparent parts are painted in the outline colour (magenta).

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

using Vars = QHash<QString, QString>;

// A source with a mistake (unknown placeholder, invalid SVG) fails the whole run, so a typo
// never ships as a blank picture.
bool g_sourceFault = false;

// One stream on stderr is shared by every message, so messages from the helpers and from main come
// out in order.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// On failure the message is printed but g_sourceFault is not set. The empty text that comes back
// then fails later as invalid SVG or a manifest parse error.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "cannot read " << path << Qt::endl;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The content of an SVG file between its <svg ...> and </svg> tags.
QString innerSvg(const QString& text) {
    // For "<svg width='24'><path/></svg>", openEnd is the '>' after width='24', and the result is
    // "<path/>".
    const qsizetype open = text.indexOf(QLatin1String("<svg"));
    const qsizetype openEnd = open < 0 ? -1 : text.indexOf(QLatin1Char('>'), open);
    const qsizetype close = text.lastIndexOf(QLatin1String("</svg>"));
    // Text with no opening tag, or with no closing tag after it, is returned whole, so an include
    // of a plain fragment still works.
    if (openEnd < 0 || close < openEnd)
        return text;
    return text.mid(openEnd + 1, close - openEnd - 1);
}

// Replaces every {{...}} in one pass, then scans the result again, because a value or an included
// file can hold placeholders of its own. There are at most 8 passes, so text that keeps producing
// placeholders comes back with some still unexpanded.
QString expand(QString text, const Vars& vars, const QDir& sourceDir) {
    // The name may not contain braces, so "{{a{b}}" matches only as far as the inner "{b}}" and
    // never spans two placeholders.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));
    for (int pass = 0; pass < 8; ++pass) {
        bool changed = false;
        QString out;
        qsizetype last = 0;
        auto it = placeholder.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            // The name is trimmed, so "{{ accent }}" and "{{accent}}" look up the same variable.
            const QString name = m.captured(1).trimmed();
            QString value;
            // The include path, after the 8 characters of "include:", is resolved against the
            // manifest's folder, and only the inside of that file's <svg> element is inserted.
            if (name.startsWith(QLatin1String("include:")))
                value = innerSvg(readText(sourceDir.filePath(name.mid(8))));
            else if (vars.contains(name))
                value = vars.value(name);
            else {
                // An unknown name becomes empty text, so the rest of the source still renders, but
                // the run's exit code becomes 1.
                err() << "unknown placeholder " << name << Qt::endl;
                g_sourceFault = true;
                value = QString();
            }
            // The output is rebuilt from the text between matches plus each replacement. The tail
            // after the last match is added after the loop.
            out += text.mid(last, m.capturedStart() - last) + value;
            last = m.capturedEnd();
            changed = true;
        }
        // A pass with no match means the text is fully expanded.
        if (!changed)
            return text;
        text = out + text.mid(last);
    }
    return text;
}

// Copies only string and number members onto base, with later keys overwriting earlier ones.
// Arrays, objects, booleans and null are skipped. Numbers go through QString::number, so 24
// becomes "24" and 1.5 becomes "1.5".
Vars varsOf(const QJsonObject& object, Vars base = {}) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            base.insert(it.key(), it.value().toString());
        else if (it.value().isDouble())
            base.insert(it.key(), QString::number(it.value().toDouble()));
    }
    return base;
}

// The SVG is scaled to the requested size whatever its own dimensions. An invalid source gives a
// null image, which save() then reports as "cannot write".
QImage render(const QString& svg, const QSize& size) {
    QSvgRenderer renderer(svg.toUtf8());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer.isValid()) {
        err() << "invalid SVG" << Qt::endl;
        g_sourceFault = true;
        return QImage();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

// Half-covered pixels join the window (blended onto the edge colour, so the outline has no
// fringe); the rest become the outline colour.
QImage toOutlinedBitmap(const QImage& rendered, const QColor& transparent, const QColor& edge) {
    // Format_RGB888 has no alpha channel, which gives the 24-bit bitmap.
    QImage out(rendered.size(), QImage::Format_RGB888);
    // Converting to non-premultiplied ARGB32 gives pixelColor straight colour values, so the blend
    // below does not apply alpha twice.
    const QImage src = rendered.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const QColor c = src.pixelColor(x, y);
            // Pixels under half coverage (alpha 0 to 127) take the transparent colour outright.
            if (c.alpha() < 128) {
                out.setPixelColor(x, y, transparent);
                continue;
            }
            // A pixel at alpha 0.8 keeps 80 % of its own colour plus 20 % of the edge colour. A
            // pure red over a black edge becomes 0.8 red.
            const double a = c.alphaF();
            out.setPixelColor(x, y,
                              QColor::fromRgbF(c.redF() * a + edge.redF() * (1 - a),
                                               c.greenF() * a + edge.greenF() * (1 - a),
                                               c.blueF() * a + edge.blueF() * (1 - a)));
        }
    }
    return out;
}

// A missing or short array gives 0 for the missing parts, so an absent size yields a 0×0 image
// that cannot be saved.
QSize sizeOf(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return QSize(a.at(0).toInt(), a.at(1).toInt());
}

// The file format follows the path's suffix, so an out name ending in .bmp writes a bitmap.
bool save(const QImage& image, const QString& path) {
    if (image.isNull() || !image.save(path)) {
        err() << "cannot write " << path << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly a manifest and an output folder are required; anything else exits with 2.
    if (args.size() != 3) {
        err() << "usage: kavori-render-skin <manifest.json> <output folder>" << Qt::endl;
        return 2;
    }
    const QFileInfo manifestInfo(args.at(1));
    // Templates, pictures and includes are all looked up relative to the manifest's folder, not
    // the working directory.
    const QDir sourceDir = manifestInfo.absoluteDir();
    const QDir outDir(args.at(2));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(readText(args.at(1)).toUtf8(), &parseError);
    if (doc.isNull()) {
        err() << "manifest: " << parseError.errorString() << Qt::endl;
        return 1;
    }
    const QJsonObject root = doc.object();
    // Global variables are the base that every button style and every picture builds on.
    const Vars globals = varsOf(root.value(QLatin1String("vars")).toObject());
    const QJsonObject styles = root.value(QLatin1String("styles")).toObject();
    bool ok = true;
    int written = 0;

    for (const QJsonValue& entry : root.value(QLatin1String("buttons")).toArray()) {
        const QJsonObject button = entry.toObject();
        const QString stem = button.value(QLatin1String("stem")).toString();
        const QJsonObject style =
            styles.value(button.value(QLatin1String("style")).toString()).toObject();
        // A missing style name or one not in "styles" skips that button and fails the run, but the
        // other buttons are still rendered.
        if (style.isEmpty()) {
            err() << stem << ": unknown style" << Qt::endl;
            ok = false;
            continue;
        }
        const QString templ =
            readText(sourceDir.filePath(style.value(QLatin1String("template")).toString()));
        // A button's own size overrides its style's size.
        const QSize size =
            sizeOf(button.contains(QLatin1String("size")) ? button.value(QLatin1String("size"))
                                                          : style.value(QLatin1String("size")));
        // Precedence rises from globals to the style, then width and height from the chosen size,
        // then the button, then the state. A button member named "width" that is a string or a
        // number therefore replaces the size's value.
        Vars vars = varsOf(style, globals);
        vars.insert(QStringLiteral("width"), QString::number(size.width()));
        vars.insert(QStringLiteral("height"), QString::number(size.height()));
        vars = varsOf(button, vars);
        const QJsonObject files = button.value(QLatin1String("files")).toObject();
        const QJsonObject states = style.value(QLatin1String("states")).toObject();
        for (const QString& state : {QStringLiteral("Normal"), QStringLiteral("Hover"),
                                     QStringLiteral("Down"), QStringLiteral("Disabled")}) {
            const Vars stateVars = varsOf(states.value(state).toObject(), vars);
            // The default name is stem_State.png, so stem btnPlay gives btnPlay_Hover.png; a
            // string under the same state key in "files" replaces it.
            const QString name = files.value(state).toString(stem + QLatin1Char('_') + state +
                                                             QStringLiteral(".png"));
            // ok &= records a failure but keeps rendering, so one run reports every broken state.
            ok &= save(render(expand(templ, stateVars, sourceDir), size), outDir.filePath(name));
            // Counted whether or not the save succeeded.
            ++written;
        }
    }

    for (const QJsonValue& entry : root.value(QLatin1String("pictures")).toArray()) {
        const QJsonObject picture = entry.toObject();
        const QString out = picture.value(QLatin1String("out")).toString();
        const QSize size = sizeOf(picture.value(QLatin1String("size")));
        // Pictures use no style: only the globals and the picture's own members feed their
        // placeholders.
        const Vars vars = varsOf(picture, globals);
        const QImage image = render(
            expand(readText(sourceDir.filePath(picture.value(QLatin1String("svg")).toString())),
                   vars, sourceDir),
            size);
        if (picture.value(QLatin1String("format")).toString() == QLatin1String("bmp")) {
            // The transparent colour is taken as written, with no placeholders. It defaults to
            // magenta.
            const QColor transparent(
                picture.value(QLatin1String("transparent")).toString(QStringLiteral("#ff00ff")));
            // The edge colour goes through expand, so it may be written as a placeholder such as
            // "{{outline}}".
            const QColor edge(
                expand(picture.value(QLatin1String("edge")).toString(QStringLiteral("#000000")),
                       vars, sourceDir));
            ok &= save(toOutlinedBitmap(image, transparent, edge), outDir.filePath(out));
        } else {
            ok &= save(image, outDir.filePath(out));
        }
        ++written;
    }
    QTextStream(stdout) << written << " pictures written to " << outDir.absolutePath() << Qt::endl;
    // Any save failure or any source fault gives exit code 1.
    return ok && !g_sourceFault ? 0 : 1;
}
