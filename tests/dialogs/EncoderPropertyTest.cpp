#include "dialogs/EncoderPropertyEditor.h"
#include "platform/capture/EncoderProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

// jpegenc (gst-plugins-good) stands for every encoder: an integer with a range, an enumeration.
TEST(EncoderPropertiesTest, ListsCheckAndApplyTheEncodersOwnProperties) {
    const QList<EncoderProperty> all =
        EncoderProperties::list(QStringLiteral("jpegenc"), {{"quality", "40"}});
    const auto find = [&](const char* name) {
        for (const EncoderProperty& p : all)
            if (p.name == QLatin1String(name))
                return p;
        return EncoderProperty();
    };
    const EncoderProperty quality = find("quality");
    EXPECT_EQ(quality.kind, EncoderProperty::Integer);
    EXPECT_EQ(quality.minimum, 0);
    EXPECT_EQ(quality.maximum, 100);
    EXPECT_EQ(quality.defaultValue, QStringLiteral("85"));
    EXPECT_EQ(quality.value, QStringLiteral("40"));
    const EncoderProperty idct = find("idct-method");
    EXPECT_EQ(idct.kind, EncoderProperty::Enumeration);
    EXPECT_GE(idct.choices.size(), 3);
    EXPECT_TRUE(find("name").name.isEmpty()) << "the element's name is no setting";
    EXPECT_TRUE(EncoderProperties::list(QStringLiteral("no-such-encoder")).isEmpty());

    struct Case {
        const char* name;
        const char* value;
        bool taken;
        const char* normalised;
    };
    for (const Case& c :
         {Case{"quality", "50", true, "50"}, Case{"quality", "101", false, ""},
          Case{"quality", "-1", false, ""}, Case{"quality", "many", false, ""},
          Case{"idct-method", "float", true, "float"}, Case{"idct-method", "bogus", false, ""},
          Case{"no-such", "1", false, ""}}) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        QString normalised;
        const QString refused = EncoderProperties::check(
            QStringLiteral("jpegenc"), QLatin1String(c.name), QLatin1String(c.value), &normalised);
        EXPECT_EQ(refused.isEmpty(), c.taken) << refused.toStdString();
        if (c.taken) {
            EXPECT_EQ(normalised, QLatin1String(c.normalised));
        }
    }

    GstElement* encoder = gst_element_factory_make("jpegenc", nullptr);
    ASSERT_TRUE(encoder);
    const QStringList skipped = EncoderProperties::apply(
        encoder, {{"quality", "33"}, {"idct-method", "float"}, {"gone", "1"}});
    EXPECT_EQ(skipped, QStringList{"gone"});
    int q = 0;
    g_object_get(encoder, "quality", &q, nullptr);
    EXPECT_EQ(q, 33);
    gst_object_unref(gst_object_ref_sink(encoder));
}

TEST(EncoderPropertyEditorTest, RefusedValueIsReportedAndTheOldOneKept) {
    QStringList errors;
    EncoderPropertyEditor editor(QStringLiteral("jpegenc"), QStringLiteral("JPEG"),
                                 {{"quality", "40"}});
    editor.services.showError = [&](QWidget*, const QString& text) { errors << text; };
    editor.show();
    ASSERT_GT(editor.propertyCount(), 1);
    auto* quality = qobject_cast<QLineEdit*>(editor.editorFor(QStringLiteral("quality")));
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->text(), QStringLiteral("40"));

    quality->setFocus();
    quality->selectAll();
    QTest::keyClicks(quality, QStringLiteral("250"));
    QTest::keyClick(quality, Qt::Key_Return);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(quality->text(), QStringLiteral("40"));
    EXPECT_EQ(editor.values(), (QMap<QString, QString>{{"quality", "40"}}));

    auto* idct = qobject_cast<QComboBox*>(editor.editorFor(QStringLiteral("idct-method")));
    ASSERT_TRUE(idct);
    EXPECT_TRUE(editor.setValue(QStringLiteral("idct-method"), QStringLiteral("float")));
    EXPECT_EQ(idct->currentText(), QStringLiteral("float"));
    EXPECT_TRUE(editor.setValue(QStringLiteral("quality"), QStringLiteral("85")));
    // Only what differs from the defaults is kept.
    EXPECT_EQ(editor.values(), (QMap<QString, QString>{{"idct-method", "float"}}));
    editor.btnDefaults->click();
    EXPECT_TRUE(editor.values().isEmpty());
}
