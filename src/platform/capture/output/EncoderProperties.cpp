#include "platform/capture/output/EncoderProperties.h"

#include "platform/gst/GstPtr.h"

#include <QRegularExpression>
#include <QStringList>
#include <gst/gst.h>

namespace EncoderProperties {

namespace {

// Whether a choice of an enumeration selects one pass of a multi-pass encoding, by the
// encoder's own description of it ("VBR Encoding - Pass 1", "First pass of multipass
// encoding", "Second pass"); a single or one pass is no such choice. A first pass writes its
// statistics into a file (the one another setting names, or one in the working folder) and
// records next to nothing; a later pass reads that file. Neither is a recording.
bool selectsPass(const GEnumValue& choice) {
    static const QRegularExpression multiPass(
        QStringLiteral("\\bmulti-?pass|\\bpass\\s*-?\\s*[1-9]|"
                       "\\b(first|second|third|last|final)\\s+pass"),
        QRegularExpression::CaseInsensitiveOption);
    return multiPass.match(QString::fromUtf8(choice.value_name)).hasMatch() ||
           multiPass.match(QString::fromUtf8(choice.value_nick)).hasMatch();
}

bool offeredChoice(const GEnumValue& choice) {
    return !selectsPass(choice);
}

// The settings a user may give an encoder, by what they are: a switch, a number, or a choice
// among the encoder's own values. A text is none of them: it is where an encoder takes a
// file name, an expression or a whole option string (which can name files again), so no
// text reaches an encoder from a file or a dialog. An enumeration whose every choice is a
// pass of a multi-pass encoding is left out as a whole.
bool offered(const GParamSpec* pspec) {
    if (!(pspec->flags & G_PARAM_WRITABLE) || !(pspec->flags & G_PARAM_READABLE) ||
        (pspec->flags & G_PARAM_CONSTRUCT_ONLY))
        return false;
    switch (G_TYPE_FUNDAMENTAL(pspec->value_type)) {
    case G_TYPE_BOOLEAN:
    case G_TYPE_INT:
    case G_TYPE_UINT:
    case G_TYPE_LONG:
    case G_TYPE_ULONG:
    case G_TYPE_INT64:
    case G_TYPE_UINT64:
    case G_TYPE_FLOAT:
    case G_TYPE_DOUBLE:
        return true;
    case G_TYPE_ENUM: {
        const GEnumClass* klass = G_PARAM_SPEC_ENUM(pspec)->enum_class;
        for (guint v = 0; v < klass->n_values; ++v)
            if (offeredChoice(klass->values[v]))
                return true;
        return false;
    }
    default:
        return false;
    }
}

// Whether a value of an offered property is one the user may choose.
bool offeredValue(const GParamSpec* pspec, const GValue* value) {
    if (G_TYPE_FUNDAMENTAL(pspec->value_type) != G_TYPE_ENUM)
        return true;
    const GEnumValue* choice =
        g_enum_get_value(G_PARAM_SPEC_ENUM(pspec)->enum_class, g_value_get_enum(value));
    return choice && offeredChoice(*choice);
}

// Enumerations by their nick, everything else as GStreamer writes it.
QString serialise(const GValue* value) {
    const GType type = G_VALUE_TYPE(value);
    if (G_TYPE_FUNDAMENTAL(type) == G_TYPE_ENUM) {
        GEnumClass* klass = G_ENUM_CLASS(g_type_class_ref(type));
        const GEnumValue* entry = g_enum_get_value(klass, g_value_get_enum(value));
        const QString nick =
            entry ? QString::fromUtf8(entry->value_nick) : QString::number(g_value_get_enum(value));
        g_type_class_unref(klass);
        return nick;
    }
    const GCharPtr text(gst_value_serialize(value));
    const QString result = QString::fromUtf8(text.get());
    return result;
}

bool deserialise(GValue* value, const QString& text) {
    return gst_value_deserialize(value, text.trimmed().toUtf8().constData());
}

void fillRange(const GParamSpec* pspec, EncoderProperty& p) {
    switch (G_TYPE_FUNDAMENTAL(pspec->value_type)) {
#define KAVORI_RANGE(GTYPE, CAST)                                                                  \
    case GTYPE:                                                                                    \
        p.minimum = double(CAST(pspec)->minimum);                                                  \
        p.maximum = double(CAST(pspec)->maximum);                                                  \
        break;
        KAVORI_RANGE(G_TYPE_INT, G_PARAM_SPEC_INT)
        KAVORI_RANGE(G_TYPE_UINT, G_PARAM_SPEC_UINT)
        KAVORI_RANGE(G_TYPE_LONG, G_PARAM_SPEC_LONG)
        KAVORI_RANGE(G_TYPE_ULONG, G_PARAM_SPEC_ULONG)
        KAVORI_RANGE(G_TYPE_INT64, G_PARAM_SPEC_INT64)
        KAVORI_RANGE(G_TYPE_UINT64, G_PARAM_SPEC_UINT64)
        KAVORI_RANGE(G_TYPE_FLOAT, G_PARAM_SPEC_FLOAT)
        KAVORI_RANGE(G_TYPE_DOUBLE, G_PARAM_SPEC_DOUBLE)
#undef KAVORI_RANGE
    default:
        break;
    }
}

EncoderProperty::Kind kindOf(GType type) {
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_BOOLEAN:
        return EncoderProperty::Boolean;
    case G_TYPE_FLOAT:
    case G_TYPE_DOUBLE:
        return EncoderProperty::Real;
    case G_TYPE_ENUM:
        return EncoderProperty::Enumeration;
    default:
        return EncoderProperty::Integer;
    }
}

GstElementPtr makeEncoder(const QString& factory) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GstElement* e = gst_element_factory_make(factory.toUtf8().constData(), nullptr);
    return e ? gstRef(e) : GstElementPtr();
}

// Sets one value on an encoder; empty when it took it unchanged, else the reason.
QString setValue(GstElement* encoder, const QString& name, const QString& text,
                 QString* normalised) {
    GParamSpec* pspec =
        g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), name.toUtf8().constData());
    if (!pspec || !offered(pspec))
        return QStringLiteral("the encoder has no setting \"%1\"").arg(name);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, pspec->value_type);
    QString reason;
    if (!deserialise(&value, text) || !offeredValue(pspec, &value)) {
        reason = QStringLiteral("\"%1\" is not a value for %2").arg(text, name);
    } else {
        GValue checked = G_VALUE_INIT;
        g_value_init(&checked, pspec->value_type);
        g_value_copy(&value, &checked);
        // The property's own validation moves a value outside its range or choices back into it.
        if (g_param_value_validate(pspec, &checked)) {
            EncoderProperty p;
            fillRange(pspec, p);
            reason = kindOf(pspec->value_type) == EncoderProperty::Integer ||
                             kindOf(pspec->value_type) == EncoderProperty::Real
                         ? QStringLiteral("%1 takes values from %2 to %3, not %4")
                               .arg(name)
                               .arg(p.minimum, 0, 'g', 17)
                               .arg(p.maximum, 0, 'g', 17)
                               .arg(text)
                         : QStringLiteral("\"%1\" is not a value for %2").arg(text, name);
        } else {
            g_object_set_property(G_OBJECT(encoder), pspec->name, &value);
            GValue back = G_VALUE_INIT;
            g_value_init(&back, pspec->value_type);
            g_object_get_property(G_OBJECT(encoder), pspec->name, &back);
            const QString wanted = serialise(&value);
            const QString got = serialise(&back);
            if (got != wanted)
                reason = QStringLiteral("the encoder keeps %1 at %2 instead of %3")
                             .arg(name, got, wanted);
            else if (normalised)
                *normalised = got;
            g_value_unset(&back);
        }
        g_value_unset(&checked);
    }
    g_value_unset(&value);
    return reason;
}

} // namespace

QMap<QString, QString> current(GstElement* encoder) {
    QMap<QString, QString> result;
    guint count = 0;
    const GParamSpecListPtr list(
        g_object_class_list_properties(G_OBJECT_GET_CLASS(encoder), &count));
    for (guint i = 0; i < count; ++i) {
        GParamSpec* pspec = list.get()[i];
        if (!offered(pspec))
            continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, pspec->value_type);
        g_object_get_property(G_OBJECT(encoder), pspec->name, &value);
        result.insert(QString::fromUtf8(pspec->name), serialise(&value));
        g_value_unset(&value);
    }
    return result;
}

QList<EncoderProperty> list(const QString& factory, const QMap<QString, QString>& stored,
                            const QMap<QString, QString>& base) {
    QList<EncoderProperty> result;
    GstElementPtr encoder = makeEncoder(factory);
    if (!encoder)
        return result;
    // The engine's values first, as a recording sets them; those the encoder would not take
    // stay at its own.
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        setValue(encoder.get(), it.key(), it.value(), nullptr);
    guint count = 0;
    const GParamSpecListPtr list(
        g_object_class_list_properties(G_OBJECT_GET_CLASS(encoder.get()), &count));
    GParamSpec** pspecs = list.get();
    for (guint i = 0; i < count; ++i) {
        GParamSpec* pspec = pspecs[i];
        if (!offered(pspec))
            continue;
        EncoderProperty p;
        p.name = QString::fromUtf8(pspec->name);
        p.nick = QString::fromUtf8(g_param_spec_get_nick(pspec));
        p.blurb = QString::fromUtf8(g_param_spec_get_blurb(pspec));
        p.kind = kindOf(pspec->value_type);
        fillRange(pspec, p);
        if (p.kind == EncoderProperty::Enumeration) {
            GEnumClass* klass = G_ENUM_CLASS(g_type_class_ref(pspec->value_type));
            for (guint v = 0; v < klass->n_values; ++v)
                if (offeredChoice(klass->values[v]))
                    p.choices.append({QString::fromUtf8(klass->values[v].value_nick),
                                      QString::fromUtf8(klass->values[v].value_name)});
            g_type_class_unref(klass);
        }
        GValue value = G_VALUE_INIT;
        g_value_init(&value, pspec->value_type);
        g_object_get_property(G_OBJECT(encoder.get()), pspec->name, &value);
        p.defaultValue = serialise(&value);
        g_value_unset(&value);
        p.value = p.defaultValue;
        result.append(p);
    }
    // A stored value the encoder would not take (edited by hand, or no longer offered) is
    // shown as the default, so that the editor does not keep it.
    for (EncoderProperty& p : result) {
        const auto it = stored.constFind(p.name);
        QString normalised;
        if (it != stored.cend() && setValue(encoder.get(), p.name, *it, &normalised).isEmpty())
            p.value = normalised;
    }
    return result;
}

QString check(const QString& factory, const QString& name, const QString& value,
              QString* normalised) {
    GstElementPtr encoder = makeEncoder(factory);
    if (!encoder)
        return QStringLiteral("the encoder %1 is not installed").arg(factory);
    return setValue(encoder.get(), name, value, normalised);
}

QMap<QString, QString> accepted(const QString& factory, const QMap<QString, QString>& values) {
    QMap<QString, QString> result;
    GstElementPtr encoder = makeEncoder(factory);
    if (!encoder)
        return result;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QString normalised;
        if (setValue(encoder.get(), it.key(), it.value(), &normalised).isEmpty())
            result.insert(it.key(), normalised);
    }
    return result;
}

QStringList apply(GstElement* encoder, const QMap<QString, QString>& values) {
    QStringList skipped;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!setValue(encoder, it.key(), it.value(), nullptr).isEmpty())
            skipped << it.key();
    }
    return skipped;
}

} // namespace EncoderProperties
