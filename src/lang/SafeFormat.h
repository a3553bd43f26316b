#pragma once

#include <QString>
#include <QStringList>

// Fills a text that comes from a language file. "%s", "%d", "%u" and "%i" take the next
// argument, in order; "%%" is one percent sign. A conversion without an argument left stays
// as typed, arguments left over are ignored, and any other "%" sequence ("%n", "% ", "%5d",
// a "%" at the end) stays as it stands. Arguments are inserted as they are and never read as
// formats themselves, so a translated text can never make the program read or write memory.
QString FormatText(const QString& text, const QStringList& args);
