#pragma once
// The string catalogue: every text the operator sees, read afresh from
// Language_<code>.ini at every access, with a built-in Chinese default per entry.
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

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

    // The whole table, in declaration order (for tests and tools).
    static const QList<TSrsLanguageEntry>& Entries();

private:
    mutable QMutex m_Mutex;  // the UI thread switches language while workers read texts
    QString m_Language;
    QString m_strPath;
    QString m_strLangFile;
};

extern TSrsLanguage* g_SrsLanguage;

// Formats a catalogue template: "%s" takes the next argument as text, "%d" as an
// integer, "%%" is one percent sign. Surplus arguments are ignored; a placeholder
// without an argument renders empty and writes a diagnostic.
QString SrsFormat(const QString& tmpl, const QVariantList& args);

template <typename... Args>
inline QString FormatText(const QString& tmpl, const Args&... args)
{
    return SrsFormat(tmpl, QVariantList{QVariant::fromValue(args)...});
}
