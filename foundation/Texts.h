#pragma once
// The texts the operator sees, reached one way: Tr(TTextId::MainTitle).
//
// Every text is an entry of SrsLanguageEntries.h with its section and key in the
// language files (Language_<code>.ini) and its built-in text:
// - SRS_ENTRY, the catalogue's entries: the shipped files hold them; a file or key
//   that is missing shows the built-in Chinese, whatever the language.
// - SRS_OPTIONAL, texts the shipped files may lack: built-in Chinese and English; a
//   missing key shows the one of the current language (English for "EN").
// Tr reads through the program's catalogue (g_SrsLanguage, SrsLanguage.h); without
// one it gives the built-in Chinese. A program with a catalogue object of its own
// (the installer's session) reads the same entries from it: lang.Text(id) or the
// entry's property, lang.SetupTitle().
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

enum class TTextId {
#define SRS_ENTRY(prop, section, key, def) prop,
#define SRS_OPTIONAL(prop, section, key, chinese, english) prop,
#include "foundation/SrsLanguageEntries.h"
#undef SRS_ENTRY
#undef SRS_OPTIONAL
};

// The text of an entry in the program's current language. Safe on any thread.
QString Tr(TTextId id);

// Formats a catalogue template: "%s" takes the next argument as text, "%d" as an
// integer, "%%" is one percent sign. Surplus arguments are ignored; a placeholder
// without an argument renders empty and writes a diagnostic. Any other "%" is kept as is.
QString SrsFormat(const QString& tmpl, const QVariantList& args);

namespace srs_detail {
inline QVariant ToArg(const QString& v)
{
    return v;
}
inline QVariant ToArg(QStringView v)
{
    return v.toString();
}
inline QVariant ToArg(QLatin1StringView v)
{
    return QString(v);
}
inline QVariant ToArg(const char* v)
{
    return QString::fromUtf8(v);
}
inline QVariant ToArg(const char16_t* v)
{
    return QString::fromUtf16(v);
}
inline QVariant ToArg(const QVariant& v)
{
    return v;
}
inline QVariant ToArg(double v)
{
    return v;
}
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) inline QVariant ToArg(T v)
{
    if constexpr (std::is_signed_v<T>)
        return QVariant::fromValue(static_cast<qlonglong>(v));
    else
        return QVariant::fromValue(static_cast<qulonglong>(v));
}
}  // namespace srs_detail

// FormatText(tmpl, "name", 3, strName, qint64Size): texts (QString, string literals)
// and integers in the order the template's placeholders take them.
template <typename... Args>
inline QString FormatText(const QString& tmpl, const Args&... args)
{
    return SrsFormat(tmpl, QVariantList{srs_detail::ToArg(args)...});
}
