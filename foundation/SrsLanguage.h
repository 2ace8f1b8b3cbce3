#pragma once
// The string catalogue: every text the operator sees, read afresh from
// Language_<code>.ini at every access, with a built-in Chinese default per entry.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

struct TSrsLanguageEntry
{
    const char* Property;  // name of the reading method, e.g. "MainTitle"
    const char* Section;   // e.g. "MAIN"
    const char* Key;       // e.g. "TITLE"
    const char16_t* Default;  // built-in Chinese default
};

class TSrsLanguage
{
public:
    // strPath: folder of the language files, ending in a separator.
    explicit TSrsLanguage(const QString& strPath);

    QString Language() const;
    // Stores the code and points the catalogue at Language_<code>.ini; reads nothing yet.
    void SetLanguage(const QString& code);
    QString LangFile() const;

    // One reading method per entry (SrsLanguageEntries.h), e.g. MainTitle().
#define SRS_ENTRY(prop, section, key, def) QString prop() const;
#include "SrsLanguageEntries.h"
#undef SRS_ENTRY

    // Any entry by section and key (the default when the file lacks it).
    QString Text(const char* section, const char* key, const char16_t* def) const;
    // A text the shipped files may lack: the file's text when it has the key, else the
    // built-in text of the current language (english for "EN", chinese otherwise).
    QString OptionalText(const char* section, const char* key, const char16_t* chinese, const char* english) const;

    // The whole table, in declaration order (for tests and tools).
    static const QList<TSrsLanguageEntry>& Entries();

private:
    mutable QMutex m_Mutex;  // the UI thread switches language while workers read texts
    QString m_Language;
    QString m_strPath;
    QString m_strLangFile;
};

extern TSrsLanguage* g_SrsLanguage;

// A text that the shipped catalogues may lack: the entry section/key of the catalogue
// (g_SrsLanguage unless given) when its file holds it, else the built-in text of its
// language (english for "EN", chinese for every other code and without a catalogue).
QString OptionalText(const char* section, const char* key, const char16_t* chinese, const char* english,
                     const TSrsLanguage* language = nullptr);

// Formats a catalogue template: "%s" takes the next argument as text, "%d" as an
// integer, "%%" is one percent sign. Surplus arguments are ignored; a placeholder
// without an argument renders empty and writes a diagnostic. Any other "%" is kept as is.
QString SrsFormat(const QString& tmpl, const QVariantList& args);

namespace srs_detail {
inline QVariant ToArg(const QString& v) { return v; }
inline QVariant ToArg(QStringView v) { return v.toString(); }
inline QVariant ToArg(QLatin1StringView v) { return QString(v); }
inline QVariant ToArg(const char* v) { return QString::fromUtf8(v); }
inline QVariant ToArg(const char16_t* v) { return QString::fromUtf16(v); }
inline QVariant ToArg(const QVariant& v) { return v; }
inline QVariant ToArg(double v) { return v; }
template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
inline QVariant ToArg(T v)
{
    if constexpr (std::is_signed_v<T>)
        return QVariant::fromValue(static_cast<qlonglong>(v));
    else
        return QVariant::fromValue(static_cast<qulonglong>(v));
}
} // namespace srs_detail

// FormatText(tmpl, "name", 3, strName, qint64Size): texts (QString, string literals)
// and integers in the order the template's placeholders take them.
template <typename... Args>
inline QString FormatText(const QString& tmpl, const Args&... args)
{
    return SrsFormat(tmpl, QVariantList{srs_detail::ToArg(args)...});
}
