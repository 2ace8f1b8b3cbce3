#pragma once
// The string catalogue: the entries of SrsLanguageEntries.h read afresh from
// Language_<code>.ini at every access, each with its built-in text (Texts.h). Code
// reads texts with Tr(TTextId::...); this object is what Tr reads through.
#include <QList>
#include <QMutex>
#include <QString>

#include "foundation/Texts.h"

struct TSrsLanguageEntry
{
    const char* Property;           // name of the reading method, e.g. "MainTitle"
    const char* Section;            // e.g. "MAIN"
    const char* Key;                // e.g. "TITLE"
    const char16_t* Default;        // built-in Chinese
    const char* English = nullptr;  // built-in English of an optional text; null for the catalogue's entries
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

    // The text of an entry (Texts.h says which built-in text a missing key shows).
    QString Text(TTextId id) const;

    // One reading method per entry, e.g. MainTitle(): Text(TTextId::MainTitle).
#define SRS_ENTRY(prop, section, key, def)                                                                             \
    QString prop() const                                                                                               \
    {                                                                                                                  \
        return Text(TTextId::prop);                                                                                    \
    }
#define SRS_OPTIONAL(prop, section, key, chinese, english)                                                             \
    QString prop() const                                                                                               \
    {                                                                                                                  \
        return Text(TTextId::prop);                                                                                    \
    }
#include "foundation/SrsLanguageEntries.h"
#undef SRS_ENTRY
#undef SRS_OPTIONAL

    // Any text by section and key (the default when the file lacks it).
    QString Text(const char* section, const char* key, const char16_t* def) const;

    // The entry of an id.
    static const TSrsLanguageEntry& Entry(TTextId id);
    // The catalogue's entries (SRS_ENTRY), in declaration order (for tests and tools).
    static const QList<TSrsLanguageEntry>& Entries();
    // The optional texts (SRS_OPTIONAL), in declaration order.
    static const QList<TSrsLanguageEntry>& OptionalEntries();

private:
    QString Read(const char* section, const char* key, const QString& def) const;

    mutable QMutex m_Mutex;  // the UI thread switches language while workers read texts
    QString m_Language;
    QString m_strPath;
    QString m_strLangFile;
};

// The program's catalogue, which Tr reads through; null before start-up.
extern TSrsLanguage* g_SrsLanguage;
