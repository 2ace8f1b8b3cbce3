/*
 * Implements the catalogue test helpers: a GBK encoder, a small parser for language files that
 * works apart from the program's own reader, a placeholder extractor, and the getter table.
 * ParseLangFile decodes, splits on CRLF and records sections, values, duplicates and keys outside
 * sections for the tests to judge, without failing on any of them. Getters() is expanded from the
 * same entry list that defines TSrsLanguage's reading methods, so it follows that list's order.
 */
#include "CatalogueTestSupport.h"

#include "TestSupport.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cattest {

QString ResourceDir()
{
    return testsupport::SourceDir() + QStringLiteral("/resources/");
}

QByteArray ToGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

TParsedLangFile ParseLangFile(const QByteArray& bytes)
{
    TParsedLangFile parsed;
    QStringDecoder decoder("GBK");
    parsed.Text = decoder.decode(bytes);
    // ICU replaces bad bytes quietly; the round trip catches what the error flag misses.
    parsed.DecodedCleanly = decoder.isValid() && !decoder.hasError() && ToGbk(parsed.Text) == bytes;

    QString section;
    for (QString line : parsed.Text.split(QStringLiteral("\r\n"))) {
        line = line.trimmed();
        // Blank lines and ';' comment lines are skipped; a later line with no '=' is ignored as
        // well.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            parsed.Sections << section;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Key lines before the first header are listed, not stored.
        if (section.isEmpty()) {
            parsed.KeysOutsideSections << key;
            continue;
        }
        const QString id = section + QLatin1Char('/') + key;
        // The first value of a repeated id is kept; later ones are only listed as duplicates.
        if (parsed.Values.contains(id))
            parsed.DuplicateKeys << id;
        else
            parsed.Values.insert(id, line.mid(eq + 1).trimmed());
    }
    return parsed;
}

QStringList Placeholders(const QString& text)
{
    QStringList out;
    // Stops one short of the end, so a trailing lone '%' is ignored; "%%" is consumed as one
    // entry, so e.g. "%s%%" gives s then %.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        const QChar t = text.at(i + 1);
        if (t == QLatin1Char('s') || t == QLatin1Char('d') || t == QLatin1Char('%')) {
            out << QString(t);
            ++i;
        }
    }
    return out;
}

const QList<TGetter>& Getters()
{
    // Built once, on first call, from the SRS_ENTRY list.
    static const QList<TGetter> getters = {
#define SRS_ENTRY(prop, section, key, def) TGetter{#prop, &TSrsLanguage::prop},
#include "foundation/SrsLanguageEntries.h"
#undef SRS_ENTRY
    };
    return getters;
}

}  // namespace cattest
