#include "platform/ini/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const char* const Languages[] = {"english", "german", "french"};

QString helpFolder() {
    return testsupport::sourceDir() + QStringLiteral("/resources/help/");
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An HTML fragment as a reader sees it: entities resolved, tags gone.
QString plain(const QString& html) {
    QString text = html;
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&nbsp;"), QString(QChar(0xa0)));
    return text.simplified();
}

// Every text of a language file as the window shows it (line breaks as spaces, "&" removed:
// a menu's accelerator mark is not part of what the user reads).
QSet<QString> captionsOf(const QString& languageFile) {
    const IniFile ini(languageFile);
    QSet<QString> captions;
    for (const QString& key : ini.sectionKeys(QStringLiteral("LANGRES"))) {
        QString text = ini.readString(QStringLiteral("LANGRES"), key, QString());
        text.replace(QStringLiteral("#13"), QStringLiteral(" "));
        captions.insert(text.simplified());
        captions.insert(text.remove(u'&').simplified());
    }
    return captions;
}

} // namespace

// The manual has the same pages in every language, each written in its language, and every
// caption it quotes (marked as a caption) is a text of that language's file, so a reader finds
// on the screen what the manual names. Links between pages lead to pages that exist.
TEST(Manual, EveryPageInEveryLanguageQuotesThatLanguagesCaptions) {
    const QStringList pages = QDir(helpFolder() + QStringLiteral("english"))
                                  .entryList({"*.html"}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 5);
    for (const char* wanted : {"index.html", "capture.html", "browse.html", "settings.html",
                               "devices.html", "install.html"})
        EXPECT_TRUE(pages.contains(QLatin1String(wanted))) << wanted;

    static const QRegularExpression caption(QStringLiteral("<span class=\"ui\">(.*?)</span>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
    static const QRegularExpression language(QStringLiteral("<html lang=\"([a-z]+)\">"));
    const QMap<QString, QString> codes = {{"english", "en"}, {"german", "de"}, {"french", "fr"}};
    for (const char* name : Languages) {
        const QString folder = helpFolder() + QLatin1String(name) + u'/';
        const QSet<QString> captions =
            captionsOf(testsupport::sourceDir() + QStringLiteral("/resources/Lang/") +
                       QLatin1String(name) + QStringLiteral(".ini"));
        EXPECT_EQ(QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name), pages) << name;
        for (const QString& page : pages) {
            SCOPED_TRACE(std::string(name) + "/" + page.toStdString());
            const QString html = readText(folder + page);
            ASSERT_FALSE(html.isEmpty());
            EXPECT_EQ(language.match(html).captured(1), codes.value(QLatin1String(name)));
            int quoted = 0;
            for (const QRegularExpressionMatch& m : caption.globalMatch(html)) {
                const QString text = plain(m.captured(1));
                EXPECT_TRUE(captions.contains(text)) << "not a caption: " << text.toStdString();
                ++quoted;
            }
            EXPECT_GT(quoted, 0);
            for (const QRegularExpressionMatch& m : link.globalMatch(html)) {
                const QString target = QDir::cleanPath(folder + m.captured(1));
                EXPECT_TRUE(QFileInfo(target).isFile()) << m.captured(1).toStdString();
            }
        }
    }
}

// What the manual must tell, in every language: a word or name that stands for each subject
// the program has. A page that loses a subject in one language fails here.
TEST(Manual, EveryLanguageCoversTheWholeProgram) {
    const QStringList subjects = {
        "%time_code%",       "%frame_count%", "%time_full%",
        "%time_sec%",        "%time_100ns%",  "%sys_time[",
        "%dv_time[",         "%custom0%",     "~/.config/kavori/Capture.ini",
        "apt remove kavori", "apt install",   "--test-devices",
        "help/german/",
    };
    for (const char* name : Languages) {
        QString all;
        const QString folder = helpFolder() + QLatin1String(name) + u'/';
        for (const QString& page : QDir(folder).entryList({"*.html"}, QDir::Files))
            all += readText(folder + page);
        for (const QString& subject : subjects)
            EXPECT_TRUE(all.contains(subject)) << name << ": " << subject.toStdString();
        // The recovery messages are quoted as the program shows them.
        const IniFile ini(testsupport::sourceDir() + QStringLiteral("/resources/Lang/") +
                          QLatin1String(name) + QStringLiteral(".ini"));
        for (const char* key : {"MSG_MAIN_RECOVERED", "MSG_MAIN_NOTRECOVERED"}) {
            const QString text =
                ini.readString(QStringLiteral("LANGRES"), QLatin1String(key), QString());
            EXPECT_TRUE(plain(all).contains(plain(text))) << name << ": " << key;
        }
    }
}

TEST(Manual, BuiltFolderHoldsTheManualOfEveryLanguage) {
    for (const char* name : Languages)
        EXPECT_TRUE(QFileInfo(testsupport::binDir() + QStringLiteral("/help/") +
                              QLatin1String(name) + QStringLiteral("/index.html"))
                        .isFile())
            << name;
}
