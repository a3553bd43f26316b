#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

typedef struct _GstElement GstElement;

// One property of an encoder that the user may set: the writable GObject properties of the
// encoder element that hold a boolean, a number or an enumeration. Texts are never offered
// (an encoder takes file names and option strings there), nor the choices that select a
// pass of a multi-pass encoding (a pass writes or reads a statistics file).
struct EncoderProperty {
    enum Kind { Boolean, Integer, Real, Enumeration };
    QString name;  // the GObject property name, e.g. "bitrate"
    QString nick;  // its short readable name
    QString blurb; // its description
    Kind kind = Integer;
    double minimum = 0; // Integer and Real
    double maximum = 0;
    QList<QPair<QString, QString>> choices; // Enumeration: (nick, description) in value order
    QString defaultValue;                   // serialised
    QString value;                          // serialised; the stored value or the default
};

// The encoder factories' properties for the codec "Setting..." buttons. Values are kept as
// GStreamer serialises them ("true", "4000", "cbr"); enumerations by their nick. Any thread.
namespace EncoderProperties {

// The properties of an encoder factory with the stored values filled in; empty when the
// factory does not exist. base holds the values the engine gives the encoder before the stored
// ones (EncoderChain::engineValues): they are the defaults shown, so that the list shows what
// a recording uses, and what the user changes is kept as it differs from them.
QList<EncoderProperty> list(const QString& factory, const QMap<QString, QString>& stored = {},
                            const QMap<QString, QString>& base = {});

// The values of every offered property of an encoder as it stands, serialised.
QMap<QString, QString> current(GstElement* encoder);

// Checks a value for a property of the factory on a fresh encoder: empty when the property
// and the value are offered and the encoder takes it (its own serialised form in
// *normalised), else the reason it is refused.
QString check(const QString& factory, const QString& name, const QString& value,
              QString* normalised = nullptr);

// The stored values a fresh encoder of the factory takes (in their own serialised form): what
// apply() would set.
QMap<QString, QString> accepted(const QString& factory, const QMap<QString, QString>& values);

// Sets stored values on an encoder; a value it does not take or that is not offered (from an
// older version, or edited by hand) is skipped and named in the returned list.
QStringList apply(GstElement* encoder, const QMap<QString, QString>& values);

} // namespace EncoderProperties
