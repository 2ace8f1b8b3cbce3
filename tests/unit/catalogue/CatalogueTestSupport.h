#pragma once
// Helpers of the catalogue tests: the shipped language files parsed on their own
// (independently of the program's initialisation-file reader) and the table of
// reading methods.
#include "foundation/SrsLanguage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cattest {

// Folder of the shipped language files in the source tree.
QString ResourceDir();

// One parsed language file. Sections and keys keep their spelling; Values is keyed
// by "SECTION/KEY".
struct TParsedLangFile
{
    bool DecodedCleanly = false;  // GBK decoding reported no error and re-encodes to the same bytes
    QString Text;
    QStringList Sections;             // every "[...]" header, in file order
    QHash<QString, QString> Values;   // "SECTION/KEY" -> trimmed value
    QStringList DuplicateKeys;        // "SECTION/KEY" seen more than once
    QStringList KeysOutsideSections;  // key lines before the first section
};

TParsedLangFile ParseLangFile(const QByteArray& bytes);

// The placeholders of a template in order: "s", "d" or "%" per occurrence.
QStringList Placeholders(const QString& text);

// Reading method of each entry, in table order.
struct TGetter
{
    const char* Property;
    QString (TSrsLanguage::*Read)() const;
};
const QList<TGetter>& Getters();

// GBK bytes of text (the test's own encoder).
QByteArray ToGbk(const QString& text);

}  // namespace cattest
