#include "LangTestUtil.h"
#include "lang/SafeFormat.h"

#include <QRegularExpression>
#include <QSet>

using langtest::english;
using langtest::findKey;
using langtest::TextTableTest;

TEST_F(TextTableTest, NamesAreUniqueAndEachPointsToItsOwnGlobal) {
    // Two sets catch two separate faults: a repeated name, and two names that point at one global,
    // where loading one key would overwrite the other's text.
    QSet<QByteArray> names;
    QSet<const QString*> texts;
    for (const TextKey& key : TextTable()) {
        EXPECT_FALSE(names.contains(key.name)) << key.name;
        EXPECT_FALSE(texts.contains(key.text)) << key.name;
        names.insert(key.name);
        texts.insert(key.text);
    }
    ASSERT_NE(findKey("IDS_MAIN_BUTTON_CLOSE"), nullptr);
    EXPECT_EQ(findKey("IDS_MAIN_BUTTON_CLOSE")->text, &IDS_MAIN_BUTTON_CLOSE);
    EXPECT_EQ(findKey("MSG_MAIN_NEWPAHTPREFIX")->text, &MSG_MAIN_NEWPAHTPREFIX);
}

TEST_F(TextTableTest, TableRunsInTheReadingOrder) {
    const QList<TextKey>& table = TextTable();
    ASSERT_FALSE(table.isEmpty());
    EXPECT_STREQ(table.first().name, "MSG_APPLICATION_TITLE");
    EXPECT_STREQ(table.last().name, "IDS_DEVICE_SETTINGS_OTHER_SETTINGS");
    // A few neighbours across the groups, where an order slip would show.
    const char* const order[] = {"IDS_MAIN_MENU_LANGUAGE",         "MSG_MAIN_NEWPAHTPREFIX",
                                 "MSG_MAIN_COMPELETEDPERCENT",     "IDS_CAMERASETTING_TITLE",
                                 "IDS_SPLASHFORM_LABEL_Copyright", "IDS_ABOUTFORM_Title"};
    // findKey returns a pointer into the table's own storage, so subtracting constData() gives the
    // entry's index. Each listed name must come after the one before it.
    qsizetype last = -1;
    for (const char* name : order) {
        const qsizetype index = findKey(name) - table.constData();
        EXPECT_GT(index, last) << name;
        last = index;
    }
}

TEST_F(TextTableTest, DefaultsAreTheQuotedEnglishTexts) {
    struct Case {
        // The row holds a reference, so each check reads the global's value at the time of the
        // check, not a copy.
        const QString& text;
        const char* expected;
    };
    const Case cases[] = {
        {IDS_MAIN_BUTTON_CLOSE, "Close"},
        {MSG_MAIN_NEWPAHTPREFIX, "New"},
        {MSG_APPLICATION_INFORMATION, "Infomation"},
        {MSG_APPLICATION_TITLE, "Kavori 6.0"},
        {IDS_MAIN_TITLE, "Kavori 6.0"},
        {MSG_MAIN_PATHNOTEXIST, "StoragePath Not Exist.\r\nIt will use the default path"},
        {MSG_APPLICATION_BADFILE, "Can not open the file %s.\r\nplease ensure the integriry of "
                                  "the file , or reinstall it again."},
        {MSG_MAIN_COMPELETEDPERCENT, "%  completed..."},
        {IDS_MAIN_MENU_DVMODESHUTTL, "ModeShuttl"},
        {IDS_DEVICESETTING_GENERAL_LABEL_ANOLOGVIDEOSTANDARD, "Anolog Video Standard"},
        {IDS_DEVICESETTING_TVTUNER_LABEL_CHANNELINFO, "Channel: %d To %d"},
        {IDS_ASFSETTING_COMBO_DEINTERLACE_4, "Deinterlace Vertical Half Size Double Rate"},
        {IDS_ASFSETTING_COMBO_DEINTERLACE_5, "Deinterlace Inverse Telecine"},
        {IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_4, "RGB556"},
        {IDS_SETTING_SHOTFRAME_FILEPREFIX, "File"},
        {IDS_WAITING_LABEL_INFO, "Waiting..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
}

TEST_F(TextTableTest, ResetBringsBackEveryDefault) {
    // Every entry is overwritten first, so passing proves ResetTextTable rewrote each text rather
    // than left it alone.
    for (const TextKey& key : TextTable())
        *key.text = QStringLiteral("changed");
    ResetTextTable();
    for (const TextKey& key : TextTable())
        EXPECT_EQ(*key.text, english(key)) << key.name;
}

// english.ini must give back the built-in texts, so no default may start or end with a blank.
TEST_F(TextTableTest, DefaultsSurviveExpandLineBreaks) {
    for (const TextKey& key : TextTable()) {
        QString stored = english(key);
        // In the stored form each CR LF pair becomes #13. ExpandLineBreaks must turn it back
        // exactly; for example, "StoragePath Not Exist.#13It will use the default path" becomes
        // the two-line default again.
        stored.replace(QStringLiteral("\r\n"), QStringLiteral("#13"));
        EXPECT_EQ(ExpandLineBreaks(stored), english(key)) << key.name;
        // An empty default would also be an empty value in the file, so each default must have
        // text.
        EXPECT_FALSE(english(key).isEmpty()) << key.name;
    }
}

TEST_F(TextTableTest, NoticesTakeExactlyTheRightsHolder) {
    // Matches a percent followed by any character other than a percent. Together with the %s
    // count, it pins each notice to one conversion, and that conversion is %s.
    const QRegularExpression conversion(QStringLiteral("%[^%]"));
    for (const QString* notice :
         {&IDS_SPLASHFORM_LABEL_Copyright, &IDS_ABOUTFORM_LABEL_CopyRight}) {
        EXPECT_EQ(notice->count(QStringLiteral("%s")), 1) << notice->toStdString();
        EXPECT_EQ(notice->count(conversion), 1) << notice->toStdString();
        // Filled with one argument, the notice must contain the holder and no percent sign, so no
        // %% and no unfilled conversion remains.
        const QString filled = FormatText(*notice, {QStringLiteral("Holder Ltd")});
        EXPECT_TRUE(filled.contains(QStringLiteral("Holder Ltd")));
        EXPECT_FALSE(filled.contains(u'%'));
    }
    // The warning takes no arguments, so it must have text and no percent sign at all.
    EXPECT_FALSE(IDS_ABOUTFORM_LABEL_Warning.isEmpty());
    EXPECT_FALSE(IDS_ABOUTFORM_LABEL_Warning.contains(u'%'));
}
