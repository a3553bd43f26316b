/*
 * Checks the encoder-property layer against real GStreamer encoders. EncoderProperties lists an
 * element's settable properties with kind, range, choices and default; check tests one value,
 * returning refusal text or empty and writing a normalised value; accepted filters a map; and
 * apply sets values on an element, returning the names it skipped. EncoderPropertyEditor builds
 * one field per listed property, reports refusals through its message service, and returns from
 * values only what differs from the defaults, or from the engine's values when they are given.
 * jpegenc is required; the tests of other encoders skip or pass over any that cannot be made. The
 * last tests check that settings naming a file, selecting a multi-pass pass, or holding free text
 * are never offered, accepted or applied.
 */
#include "dialogs/EncoderPropertyEditor.h"
#include "lang/ResStr.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/EncoderProperties.h"
#include "support/TestSupport.h"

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
    // When the name is not listed, a default EncoderProperty with an empty name comes back, which
    // is what the "name" check below relies on.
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
    // An unknown factory gives an empty list rather than an error.
    EXPECT_TRUE(EncoderProperties::list(QStringLiteral("no-such-encoder")).isEmpty());

    // taken means check returns no refusal text; normalised is compared only for taken values.
    struct Case {
        const char* name;
        const char* value;
        bool taken;
        const char* normalised;
    };
    // 101 and -1 fall just outside 0 to 100, "many" is no number, "bogus" is none of idct-method's
    // values, and "no-such" is no property of jpegenc.
    for (const Case& c :
         {Case{"quality", "50", true, "50"}, Case{"quality", "101", false, ""},
          Case{"quality", "-1", false, ""}, Case{"quality", "many", false, ""},
          Case{"idct-method", "float", true, "float"}, Case{"idct-method", "bogus", false, ""},
          Case{"no-such", "1", false, ""}}) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        QString normalised;
        // The refusal text comes back as the result, and the normalised value is written through
        // the pointer.
        const QString refused = EncoderProperties::check(
            QStringLiteral("jpegenc"), QLatin1String(c.name), QLatin1String(c.value), &normalised);
        EXPECT_EQ(refused.isEmpty(), c.taken) << refused.toStdString();
        if (c.taken) {
            EXPECT_EQ(normalised, QLatin1String(c.normalised));
        }
    }

    GstElement* encoder = gst_element_factory_make("jpegenc", nullptr);
    ASSERT_TRUE(encoder);
    // Names the element does not have are skipped and returned; "gone" is the only one here.
    const QStringList skipped = EncoderProperties::apply(
        encoder, {{"quality", "33"}, {"idct-method", "float"}, {"gone", "1"}});
    EXPECT_EQ(skipped, QStringList{"gone"});
    int q = 0;
    // Reading the property back through GObject shows the value reached the element.
    g_object_get(encoder, "quality", &q, nullptr);
    EXPECT_EQ(q, 33);
    // gst_element_factory_make returns a floating reference; ref_sink takes ownership of it so the
    // unref releases the element.
    gst_object_unref(gst_object_ref_sink(encoder));
}

TEST(EncoderPropertyEditorTest, RefusedValueIsReportedAndTheOldOneKept) {
    QStringList errors;
    EncoderPropertyEditor editor(QStringLiteral("jpegenc"), QStringLiteral("JPEG"),
                                 {{"quality", "40"}});
    // Replacing exec collects the message texts instead of showing a modal box, and answers Ok as
    // a user closing it would.
    editor.services.messages.exec = [&](QWidget*, const MessageBoxes::Message& box) {
        errors << box.text;
        return QMessageBox::Ok;
    };
    editor.show();
    // More than one property means jpegenc was found and its fields were built.
    ASSERT_GT(editor.propertyCount(), 1);
    auto* quality = qobject_cast<QLineEdit*>(editor.editorFor(QStringLiteral("quality")));
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->text(), QStringLiteral("40"));

    quality->setFocus();
    quality->selectAll();
    // "250" replaces the selected "40" and Return commits it; it is above 100, so one message is
    // shown and the field returns to 40.
    QTest::keyClicks(quality, QStringLiteral("250"));
    QTest::keyClick(quality, Qt::Key_Return);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(quality->text(), QStringLiteral("40"));
    // 40 is kept in values because it differs from the default of 85.
    EXPECT_EQ(editor.values(), (QMap<QString, QString>{{"quality", "40"}}));

    auto* idct = qobject_cast<QComboBox*>(editor.editorFor(QStringLiteral("idct-method")));
    ASSERT_TRUE(idct);
    EXPECT_TRUE(editor.setValue(QStringLiteral("idct-method"), QStringLiteral("float")));
    EXPECT_EQ(idct->currentText(), QStringLiteral("float"));
    // Setting quality to its default, 85, removes it from values.
    EXPECT_TRUE(editor.setValue(QStringLiteral("quality"), QStringLiteral("85")));
    // Only what differs from the defaults is kept.
    EXPECT_EQ(editor.values(), (QMap<QString, QString>{{"idct-method", "float"}}));
    // Defaults puts every field back to its default, so nothing is left to keep.
    editor.btnDefaults->click();
    EXPECT_TRUE(editor.values().isEmpty());
}

// Why a value is refused is said in the chosen language, not in the engine's English.
TEST(EncoderPropertyEditorTest, RefusalSpeaksTheChosenLanguage) {
    const QString lang = testsupport::sourceDir() + QStringLiteral("/resources/Lang/");
    // Each row gives, for one language file, the exact texts expected for quality 250 and
    // idct-method "bogus".
    const struct {
        const char* language;
        const char* range;  // for quality = 250
        const char* choice; // for idct-method = bogus
    } cases[] = {
        {"english.ini",
         "The encoder does not take this value: quality takes values from 0 to 100, not 250.",
         "The encoder does not take this value: \"bogus\" is not a value for idct-method."},
        {"german.ini",
         "Der Encoder nimmt diesen Wert nicht an: quality nimmt Werte von 0 bis 100 an, nicht 250.",
         "Der Encoder nimmt diesen Wert nicht an: „bogus“ ist kein Wert für idct-method."},
        {"french.ini",
         "Le codeur n'accepte pas cette valeur\u00a0: quality accepte les valeurs de 0 à 100, pas "
         "250.",
         "Le codeur n'accepte pas cette valeur\u00a0: «\u00a0bogus\u00a0» n'est pas une valeur "
         "possible pour idct-method."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LoadLanguage(lang + QLatin1String(c.language));
        QStringList errors;
        EncoderPropertyEditor editor(QStringLiteral("jpegenc"), QStringLiteral("JPEG"), {});
        editor.services.messages.exec = [&](QWidget*, const MessageBoxes::Message& box) {
            errors << box.text;
            return QMessageBox::Ok;
        };
        // setValue returns false on refusal and reports it through the message service, so the two
        // calls give two messages in this order.
        EXPECT_FALSE(editor.setValue(QStringLiteral("quality"), QStringLiteral("250")));
        EXPECT_FALSE(editor.setValue(QStringLiteral("idct-method"), QStringLiteral("bogus")));
        EXPECT_EQ(errors, (QStringList{QString::fromUtf8(c.range), QString::fromUtf8(c.choice)}));
    }
    // English is loaded again so later tests see English texts.
    LoadLanguage(lang + QStringLiteral("english.ini"));
}

// Settings that would make an encoder write or read a file of its own choosing (a statistics
// file, an option string that names one) or run one pass of a multi-pass encoding are never
// offered, checked as taken, or set; the encoders' other choices stay.
TEST(EncoderPropertiesTest, NothingThatNamesAFileOrSelectsAPassIsOffered) {
    struct Case {
        const char* factory;
        const char* name;
        const char* value;
    };
    // Each row names an encoder, a property and a value that must be refused.
    const Case refused[] = {
        {"avenc_mpeg4", "multipass-cache-file", "/tmp/victim"},
        {"avenc_mpeg4", "pass", "pass1"},
        {"avenc_mpeg4", "pass", "pass2"},
        {"avenc_mpeg4", "rc-eq", "tex"},
        {"x264enc", "multipass-cache-file", "/tmp/victim"},
        {"x264enc", "option-string", "stats=/tmp/victim"},
        {"x264enc", "pass", "pass1"},
        {"x264enc", "pass", "pass3"},
        {"vp8enc", "multipass-cache-file", "/tmp/victim"},
        {"vp8enc", "multipass-mode", "first-pass"},
        {"theoraenc", "multipass-mode", "second-pass"},
    };
    int checked = 0;
    for (const Case& c : refused) {
        const QString factory = QLatin1String(c.factory);
        const QList<EncoderProperty> offered = EncoderProperties::list(factory);
        // An empty list means the encoder cannot be made here, and the row is passed over.
        if (offered.isEmpty())
            continue; // not installed here
        ++checked;
        SCOPED_TRACE(std::string(c.factory) + " " + c.name + "=" + c.value);
        EXPECT_FALSE(
            EncoderProperties::check(factory, QLatin1String(c.name), QLatin1String(c.value))
                .isEmpty());
        // If the property is listed at all, the refused value must not be one of its choices.
        for (const EncoderProperty& p : offered) {
            if (p.name != QLatin1String(c.name))
                continue;
            for (const auto& choice : p.choices)
                EXPECT_NE(choice.first, QLatin1String(c.value)) << "offered as a choice";
        }
        // accepted drops the value, so nothing of the map is left.
        EXPECT_TRUE(EncoderProperties::accepted(factory, {{c.name, c.value}}).isEmpty());
        GstElement* encoder = gst_element_factory_make(c.factory, nullptr);
        ASSERT_TRUE(encoder);
        // apply skips the property and returns its name alone.
        EXPECT_EQ(EncoderProperties::apply(encoder, {{c.name, c.value}}),
                  QStringList{QLatin1String(c.name)});
        gst_object_unref(gst_object_ref_sink(encoder));
    }
    // Fails when none of these encoders is installed, so the test cannot pass without checking
    // anything.
    EXPECT_GT(checked, 0);

    // Rate control by constant quantiser stays a choice of libav's pass setting.
    QString normalised;
    // "quant" is accepted and normalised to itself.
    EXPECT_TRUE(EncoderProperties::check(QStringLiteral("avenc_mpeg4"), QStringLiteral("pass"),
                                         QStringLiteral("quant"), &normalised)
                    .isEmpty());
    EXPECT_EQ(normalised, QStringLiteral("quant"));
    // Nothing offered anywhere holds a text.
    for (const char* factory : {"avenc_mpeg4", "x264enc", "vp8enc", "theoraenc", "jpegenc"}) {
        GstElement* encoder = gst_element_factory_make(factory, nullptr);
        if (!encoder)
            continue;
        for (const EncoderProperty& p : EncoderProperties::list(QLatin1String(factory))) {
            // The property's spec is looked up on the element's class; a string fundamental type
            // would mean the property holds free text.
            const GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(encoder),
                                                                      p.name.toUtf8().constData());
            ASSERT_TRUE(property);
            EXPECT_NE(G_TYPE_FUNDAMENTAL(property->value_type), G_TYPE_STRING)
                << factory << " " << p.name.toStdString();
        }
        gst_object_unref(gst_object_ref_sink(encoder));
    }
}

TEST(EncoderPropertyEditorTest, OffersNoFileNamesAndNoPasses) {
    // The stored values hold a pass and a file name, neither of which may be kept.
    EncoderPropertyEditor editor(QStringLiteral("avenc_mpeg4"), QStringLiteral("MPEG-4"),
                                 {{"pass", "pass1"}, {"multipass-cache-file", "/tmp/victim"}});
    QStringList errors;
    editor.services.messages.exec = [&](QWidget*, const MessageBoxes::Message& box) {
        errors << box.text;
        return QMessageBox::Ok;
    };
    // No properties means avenc_mpeg4 is not installed.
    if (editor.propertyCount() == 0)
        GTEST_SKIP() << "avenc_mpeg4 is not installed";
    // Properties that are not listed get no field.
    EXPECT_EQ(editor.editorFor(QStringLiteral("multipass-cache-file")), nullptr);
    EXPECT_EQ(editor.editorFor(QStringLiteral("rc-eq")), nullptr);
    auto* pass = qobject_cast<QComboBox*>(editor.editorFor(QStringLiteral("pass")));
    ASSERT_TRUE(pass);
    QStringList choices;
    for (int i = 0; i < pass->count(); ++i)
        choices << pass->itemText(i);
    EXPECT_FALSE(choices.contains(QStringLiteral("pass1"))) << choices.join(u' ').toStdString();
    EXPECT_FALSE(choices.contains(QStringLiteral("pass2"))) << choices.join(u' ').toStdString();
    EXPECT_TRUE(choices.contains(QStringLiteral("quant"))) << choices.join(u' ').toStdString();
    // The stored multi-pass values are not kept: the editor hands back the defaults.
    EXPECT_TRUE(editor.values().isEmpty());
    // Setting pass1 directly is refused as well, and it is the only message shown in this test.
    EXPECT_FALSE(editor.setValue(QStringLiteral("pass"), QStringLiteral("pass1")));
    EXPECT_EQ(errors.size(), 1);
}

// The editor shows what a recording uses: for x264enc in MP4 the engine's speed preset, key
// frame distance and rate factor, not x264's own defaults. What the user keeps is what differs
// from them, and Defaults goes back to them.
TEST(EncoderPropertyEditorTest, ShowsAndEditsTheValuesTheEngineRecordsWith) {
    // MP4 at 25 frames per second with a rate factor of 28 decides what the engine sets on
    // x264enc.
    CaptureSettings settings;
    settings.RecordingMethod = rm_MP4;
    settings.FrameRate = 25;
    settings.H264RateFactor = 28;
    // An empty map means x264enc is not installed.
    const QMap<QString, QString> engine =
        EncoderChain::engineValues(QStringLiteral("x264enc"), settings);
    if (engine.isEmpty())
        GTEST_SKIP() << "x264enc is not installed";
    // The user's stored key-int-max of 100 goes in with the engine's values, which come last.
    EncoderPropertyEditor editor(QStringLiteral("x264enc"), QStringLiteral("H.264"),
                                 {{"key-int-max", "100"}}, nullptr, engine);
    editor.show();
    auto* preset = qobject_cast<QComboBox*>(editor.editorFor(QStringLiteral("speed-preset")));
    auto* pass = qobject_cast<QComboBox*>(editor.editorFor(QStringLiteral("pass")));
    auto* quantizer = qobject_cast<QLineEdit*>(editor.editorFor(QStringLiteral("quantizer")));
    auto* keys = qobject_cast<QLineEdit*>(editor.editorFor(QStringLiteral("key-int-max")));
    ASSERT_TRUE(preset && pass && quantizer && keys);
    // The preset, the pass and a quantizer of 28, taken from the rate factor of 28, come from the
    // engine's values, not from x264's defaults.
    EXPECT_EQ(preset->currentText(), QStringLiteral("superfast"));
    EXPECT_EQ(pass->currentText(), QStringLiteral("qual"));
    EXPECT_EQ(quantizer->text(), QStringLiteral("28"));
    // The user's own value over the engine's.
    EXPECT_EQ(keys->text(), QStringLiteral("100"));
    EXPECT_EQ(editor.values(), (QMap<QString, QString>{{"key-int-max", "100"}}));

    // veryfast differs from the engine's superfast, so it is kept beside key-int-max.
    EXPECT_TRUE(editor.setValue(QStringLiteral("speed-preset"), QStringLiteral("veryfast")));
    EXPECT_EQ(editor.values(),
              (QMap<QString, QString>{{"key-int-max", "100"}, {"speed-preset", "veryfast"}}));
    // Back to the engine's value: nothing of the user's is kept for it.
    EXPECT_TRUE(editor.setValue(QStringLiteral("speed-preset"), QStringLiteral("superfast")));
    EXPECT_EQ(editor.values(), (QMap<QString, QString>{{"key-int-max", "100"}}));
    editor.btnDefaults->click();
    EXPECT_TRUE(editor.values().isEmpty());
    // After Defaults, key-int-max shows the engine's value for these settings, 50 at 25 frames per
    // second, not the user's 100.
    EXPECT_EQ(keys->text(), QStringLiteral("50"));
    EXPECT_EQ(preset->currentText(), QStringLiteral("superfast"));
}
