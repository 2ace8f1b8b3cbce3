/*
 * Answers each text request by reading the current language file through IniReadValue at the
 * moment it is asked for, falling back to a text built into the entry table. A mutex guards only
 * the language code and the file name; the file read itself runs without it. The entries of
 * SrsLanguageEntries.h are expanded into one static table that a TTextId indexes, and Entries and
 * OptionalEntries split that table by whether an entry carries an English text. SrsFormat fills %s
 * and %d placeholders from a variant list and writes a trace line for a mismatch rather than
 * failing.
 */
#include "foundation/SrsLanguage.h"

#include "foundation/IniFile.h"
#include "foundation/Log.h"

// Stays null until start-up assigns a catalogue; until then Tr answers every id with the entry's
// built-in Chinese and reads no file.
TSrsLanguage* g_SrsLanguage = nullptr;

TSrsLanguage::TSrsLanguage(const QString& strPath) : m_strPath(strPath)
{
    // The file name is the folder plus the file's own name; a folder given without
    // its closing separator would otherwise name a file beside it.
    if (!m_strPath.isEmpty() && !m_strPath.endsWith(QLatin1Char('/')) && !m_strPath.endsWith(QLatin1Char('\\')))
        m_strPath += QLatin1Char('/');
}

QString TSrsLanguage::Language() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Language;
}

void TSrsLanguage::SetLanguage(const QString& code)
{
    // The name is built before the lock is taken, so the locked section only assigns two strings.
    // With the folder "/opt/app/lang/" and the code "EN", the file is
    // "/opt/app/lang/Language_EN.ini". The code is used exactly as given, with no change of case.
    const QString file = m_strPath + QStringLiteral("Language_") + code + QStringLiteral(".ini");
    QMutexLocker lock(&m_Mutex);
    m_Language = code;
    m_strLangFile = file;
}

QString TSrsLanguage::LangFile() const
{
    QMutexLocker lock(&m_Mutex);
    return m_strLangFile;
}

QString TSrsLanguage::Text(const char* section, const char* key, const char16_t* def) const
{
    return Read(section, key, QString::fromUtf16(def));
}

QString TSrsLanguage::Read(const char* section, const char* key, const QString& def) const
{
    // Copy the name under the lock and read without it: a language switch never
    // waits for a file read, and a reader sees either the old file or the new one.
    const QString file = LangFile();
    // m_strLangFile is empty until SetLanguage has run once, so early callers get the fallback and
    // no file is opened.
    if (file.isEmpty())  // no language assigned yet
        return def;
    // Section and key are taken as Latin-1, which fits the plain ASCII names in the entry table.
    return IniReadValue(file, QString::fromLatin1(section), QString::fromLatin1(key), def);
}

QString TSrsLanguage::Text(TTextId id) const
{
    const TSrsLanguageEntry& entry = Entry(id);
    // A catalogue entry (no English) always falls back to its Chinese default, whatever language
    // is set.
    if (!entry.English)
        return Read(entry.Section, entry.Key, QString::fromUtf16(entry.Default));
    // Only a code equal to "EN" in any case ("en", "En") selects the English fallback. Any other
    // code, for example "FR", falls back to the Chinese. The file is still read first, so a key
    // present in the file wins over either fallback.
    const bool english = Language().compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
    return Read(entry.Section, entry.Key,
                english ? QString::fromUtf8(entry.English) : QString::fromUtf16(entry.Default));
}

// Reads the global pointer once into a local, so the check and the call use the same object.
QString Tr(TTextId id)
{
    if (const TSrsLanguage* language = g_SrsLanguage)
        return language->Text(id);
    return QString::fromUtf16(TSrsLanguage::Entry(id).Default);
}

namespace {

// Every entry in declaration order, so an id indexes it.
const TSrsLanguageEntry kAllEntries[] = {
#define SRS_ENTRY(prop, section, key, def) TSrsLanguageEntry{#prop, section, key, def, nullptr},
#define SRS_OPTIONAL(prop, section, key, chinese, english) TSrsLanguageEntry{#prop, section, key, chinese, english},
#include "foundation/SrsLanguageEntries.h"
#undef SRS_ENTRY
#undef SRS_OPTIONAL
};

// Keeps the table order. optional == true selects the entries that have an English text
// (SRS_OPTIONAL), and false selects those without one (SRS_ENTRY).
QList<TSrsLanguageEntry> EntriesOfKind(bool optional)
{
    QList<TSrsLanguageEntry> entries;
    for (const TSrsLanguageEntry& entry : kAllEntries) {
        if ((entry.English != nullptr) == optional)
            entries.append(entry);
    }
    return entries;
}

}  // namespace

const TSrsLanguageEntry& TSrsLanguage::Entry(TTextId id)
{
    // Returns a reference into the static table, which lives as long as the program.
    return kAllEntries[int(id)];
}

const QList<TSrsLanguageEntry>& TSrsLanguage::Entries()
{
    // Built once on the first call; C++ guarantees that this first initialisation runs only once
    // even when several threads call at the same moment.
    static const QList<TSrsLanguageEntry> entries = EntriesOfKind(false);
    return entries;
}

const QList<TSrsLanguageEntry>& TSrsLanguage::OptionalEntries()
{
    static const QList<TSrsLanguageEntry> entries = EntriesOfKind(true);
    return entries;
}

namespace {

// Only these integer storage types count as numbers. Bool, Double and strings go through the text
// path of IntegerText instead.
bool IsIntegerType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Unsigned 64-bit values are printed through toULongLong, so a value above the signed maximum does
// not come out negative. Any other variant is turned into text, trimmed and parsed: " 42 " gives
// "42" with *ok true. 3.5 gives "3.5", which fails to parse, so *ok is false and that text is
// returned untrimmed.
QString IntegerText(const QVariant& v, bool* ok)
{
    *ok = true;
    if (IsIntegerType(v))
        return v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong ? QString::number(v.toULongLong())
                                                                                    : QString::number(v.toLongLong());
    const QString text = v.toString();
    bool isNumber = false;
    const qlonglong n = text.trimmed().toLongLong(&isNumber);
    if (isNumber)
        return QString::number(n);
    *ok = false;
    return text;
}

}  // namespace

// Walks the template once, one character at a time. Example: "%d of %s%%" with the arguments {3,
// "x"} gives "3 of x%". Arguments beyond the last placeholder are ignored. A '%' followed by any
// letter other than s or d is copied unchanged together with that letter, so "%x" stays "%x".
QString SrsFormat(const QString& tmpl, const QVariantList& args)
{
    QString out;
    out.reserve(tmpl.size() + 16);
    qsizetype nextArg = 0;
    int missing = 0;
    const qsizetype n = tmpl.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = tmpl.at(i);
        // A '%' that is the last character has nothing after it to read, so it is copied as an
        // ordinary character.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar t = tmpl.at(i + 1);
        if (t == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (t == QLatin1Char('s') || t == QLatin1Char('d')) {
            ++i;
            // A placeholder without an argument adds nothing to the output; it is only counted for
            // the trace after the loop.
            if (nextArg >= args.size()) {
                ++missing;
                continue;
            }
            const QVariant& arg = args.at(nextArg++);
            if (t == QLatin1Char('s')) {
                out += arg.toString();
            } else {
                bool ok = false;
                out += IntegerText(arg, &ok);
                // The argument's text is still inserted, so the output stays readable, and a trace
                // line names the template and the value.
                if (!ok)
                    KestroTrace(
                        QStringLiteral("Format: \"%1\" takes an integer, got \"%2\"").arg(tmpl, arg.toString()));
            }
        } else {
            out += c;  // not a placeholder: the percent sign stays
        }
    }
    // One trace line per call gives the total count of missing arguments, rather than one line per
    // placeholder.
    if (missing > 0)
        KestroTrace(QStringLiteral("Format: \"%1\" has %2 placeholder(s) without an argument")
                        .arg(tmpl, QString::number(missing)));
    return out;
}
