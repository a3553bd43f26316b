#include "platform/recovery/JournalEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QLatin1String recordingStage("recording");
const QLatin1String secondPassStage("second-pass");

// An absolute name with nothing to resolve: no "." or ".." parts, no doubled separators.
bool isPlainAbsolute(const QString& path) {
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path && !path.endsWith(u'/') &&
           !path.contains(QChar(0));
}

bool hasSuffix(const QString& path, std::initializer_list<const char*> suffixes) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* allowed : suffixes)
        if (suffix == QLatin1String(allowed))
            return true;
    return false;
}

} // namespace

QByteArray JournalEntry::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("stage"),
                  stage == Stage::Recording ? recordingStage : secondPassStage);
    object.insert(QStringLiteral("file"), file);
    object.insert(QStringLiteral("final"), finalName);
    object.insert(QStringLiteral("poster"), poster);
    object.insert(QStringLiteral("pid"), pid);
    object.insert(QStringLiteral("processStart"), QString::fromLatin1(processStart));
    object.insert(QStringLiteral("bootId"), QString::fromLatin1(bootId));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool JournalEntry::fromJson(const QByteArray& data, JournalEntry* entry, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not an object"));
    const QJsonObject object = document.object();
    JournalEntry read;
    const QString stage = object.value(QStringLiteral("stage")).toString();
    if (stage == recordingStage)
        read.stage = Stage::Recording;
    else if (stage == secondPassStage)
        read.stage = Stage::SecondPass;
    else
        return fail(QStringLiteral("unknown stage \"%1\"").arg(stage));
    read.file = object.value(QStringLiteral("file")).toString();
    read.finalName = object.value(QStringLiteral("final")).toString();
    read.poster = object.value(QStringLiteral("poster")).toString();
    read.pid = object.value(QStringLiteral("pid")).toInteger();
    read.processStart = object.value(QStringLiteral("processStart")).toString().toLatin1();
    read.bootId = object.value(QStringLiteral("bootId")).toString().toLatin1();

    // Recovery rewrites and renames what an entry names: an entry may only name a recording,
    // its first pass and its poster, side by side in one folder.
    for (const QString* path : {&read.file, &read.finalName, &read.poster})
        if (!isPlainAbsolute(*path))
            return fail(QStringLiteral("\"%1\" is not a plain absolute name").arg(*path));
    const QString folder = QFileInfo(read.finalName).path();
    if (QFileInfo(read.file).path() != folder || QFileInfo(read.poster).path() != folder)
        return fail(QStringLiteral("the files are not in one folder"));
    if (!hasSuffix(read.file, {"avi", "asf"}) || !hasSuffix(read.finalName, {"avi", "asf"}) ||
        !hasSuffix(read.poster, {"jpg"}))
        return fail(QStringLiteral("names of an unknown kind"));
    if (read.stage == Stage::SecondPass && !read.needsSecondPass())
        return fail(QStringLiteral("a second pass onto its own source"));
    if (read.pid <= 0)
        return fail(QStringLiteral("no process"));
    *entry = read;
    return true;
}

QString JournalEntry::posterFor(const QString& recording) {
    return recording.left(recording.size() - 4) + QStringLiteral(".jpg");
}
