// The skin reader on any Skin.ini: every key of section FormMain read as a placement and as a
// picture, no picture name leading out of the skin folder.
//
// Input: the bytes of Skin.ini. The skin folder also holds a.bmp, b.png and sub/c.png, so
// names in the seeds can load real pictures.

#include "FuzzSupport.h"
#include "platform/ini/IniFile.h"
#include "skin/SkinFile.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

namespace {

QString skinFolder() {
    return fuzzFolder() + QStringLiteral("/skin/");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Pictures become QPixmaps, which need a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char* appArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    static QGuiApplication app(appArgc, appArgv);
    QDir().mkpath(skinFolder() + QStringLiteral("sub"));
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(skinFolder() + QStringLiteral("a.bmp"), "BMP") ||
        !picture.save(skinFolder() + QStringLiteral("b.png"), "PNG") ||
        !picture.save(skinFolder() + QStringLiteral("sub/c.png"), "PNG"))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFuzzFile(QStringLiteral("skin/Skin.ini"), data, size);
    const QString folder = skinFolder();
    const SkinFile skin(folder);
    const QStringList keys = IniFile(folder + QStringLiteral("Skin.ini"))
                                 .sectionKeys(QStringLiteral("FormMain"))
                                 .mid(0, 64);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString raw = skin.readRaw(keys[i], QString());
        const QString path = skin.picturePath(raw);
        // The folder itself (".") is not outside it.
        if (!path.isEmpty())
            FUZZ_CHECK((QDir::cleanPath(path) + QLatin1Char('/')).startsWith(folder));
        (void)skin.readPicture(keys[i], QString(), i % 2 == 1);

        const std::optional<int> placement = SkinFile::parsePlacement(raw);
        FUZZ_CHECK(skin.readPlacement(keys[i], 7) == placement.value_or(7));
        if (placement) {
            const int v = *placement;
            FUZZ_CHECK(SkinFile::parsePlacement(QString::number(v)) == v);
            FUZZ_CHECK(
                SkinFile::parsePlacement(QLatin1Char('$') + QString::number(quint32(v), 16)) == v);
        }
    }
    return 0;
}
