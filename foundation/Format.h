#pragma once
// Text helpers: splitting into lines, the MD5 digest as text, file sizes as text.
// Stateless; safe on any thread.
#include <QString>
#include <QStringList>

// Every occurrence of separator becomes a line break, then the text is cut into
// lines (CR, LF and CR LF end a line; a break at the very end adds no empty line).
// Empty pieces between two separators are kept.
QStringList SplitText(const QString& text, const QString& separator);

// MD5 of the text as 32 lower-case hex digits; the text is taken as 7-bit ASCII,
// every character above 127 counting as '?'.
QString Md5Hex(const QString& text);

// 1023 -> "1023B", 1536 -> "1.50K", 1048576 -> "1.00M"; the locale's decimal separator.
QString FormatFileSize(qint64 size);
