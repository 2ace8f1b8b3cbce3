/*
 * Converts an installation list between its in-memory form and the line-based text kept in the
 * installation folder, and builds one from the fixed layout for folders without a list. Parsing
 * requires the heading line, then keeps only lines whose kind word is known and whose path passes
 * IsInsidePath, with duplicates dropped by Add. ReadInstallList reads only a plain file of at most
 * 1 MiB. LayoutInstallList names the layout's files and tools, data/ and the library folder set in
 * the folder's configuration.
 */
#include "setup/InstallList.h"

#include "foundation/Config.h"
#include "setup/FolderPaths.h"
#include "setup/InstallLayout.h"

#include <QFile>

namespace {

const QByteArray kHeading = "# Kestro installation list 1";
// 1 << 20 is 1,048,576 bytes; a larger file is not read.
constexpr qint64 kMaxListBytes = 1 << 20;

const char* KindWord(TListedKind kind)
{
    switch (kind) {
    case TListedKind::File:
        return "file";
    case TListedKind::Folder:
        return "folder";
    case TListedKind::Owned:
        return "owned";
    }
    // Reached only for a value outside the enum.
    return "file";
}

std::optional<TListedKind> KindOf(const QByteArray& word)
{
    // A reverse lookup through KindWord keeps the words in one place; an unknown word such as
    // "link" gives nullopt, and its line is skipped.
    for (const TListedKind kind : {TListedKind::File, TListedKind::Folder, TListedKind::Owned}) {
        if (word == KindWord(kind))
            return kind;
    }
    return std::nullopt;
}

// A path that stays inside the folder it is relative to.
bool IsInsidePath(const QString& path, TListedKind kind)
{
    // "." names the installation folder and is accepted only as a Folder.
    if (path == QLatin1String("."))
        return kind == TListedKind::Folder;
    // Rejects forms such as "/etc" or "tools/".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // An empty part catches "a//b", and "." or ".." parts are refused, so "tools/../x" fails.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    // An owned folder must be a single part: "data" passes, "data/x" does not.
    return kind != TListedKind::Owned || parts.size() == 1;
}

}  // namespace

void TInstallList::Add(TListedKind kind, const QString& path)
{
    // Compares kind and path together, so the same path under two kinds gives two entries.
    if (!Contains(kind, path))
        Entries.append({kind, path});
}

bool TInstallList::Contains(TListedKind kind, const QString& path) const
{
    return Entries.contains(TListedEntry{kind, path});
}

QStringList TInstallList::Paths(TListedKind kind) const
{
    QStringList paths;
    for (const TListedEntry& entry : Entries) {
        if (entry.Kind == kind)
            paths.append(entry.Path);
    }
    return paths;
}

QString InstallListName()
{
    return QStringLiteral(".kestro-installed");
}

bool IsOwnedFolderName(const QString& name)
{
    return IsInsidePath(name, TListedKind::Owned) && name != QLatin1String(".");
}

QByteArray FormatInstallList(const TInstallList& list)
{
    QByteArray text = kHeading + '\n';
    text += "# What Setup put into this folder; UnInstall removes these and nothing else.\n";
    for (const TListedEntry& entry : list.Entries)
        text += QByteArray(KindWord(entry.Kind)) + ' ' + entry.Path.toUtf8() + '\n';
    return text;
}

std::optional<TInstallList> ParseInstallList(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // Only the first line is trimmed, so a trailing '\r' or spaces on the heading are accepted.
    if (lines.isEmpty() || lines.first().trimmed() != kHeading)
        return std::nullopt;
    TInstallList list;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Tolerates lines ending in CRLF.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype blank = line.indexOf(' ');
        // Skips lines that have no blank or start with one. The path is everything after the first
        // blank, so "file my tool" gives the path "my tool".
        if (blank <= 0)
            continue;
        const auto kind = KindOf(line.left(blank));
        const QString path = QString::fromUtf8(line.mid(blank + 1));
        if (!kind || !IsInsidePath(path, *kind))
            continue;
        list.Add(*kind, path);
    }
    // A heading with no valid lines still yields an empty list, not nullopt.
    return list;
}

std::optional<TInstallList> ReadInstallList(const QString& folder)
{
    const QString file = ResolvedFolder(folder) + InstallListName();
    // A link or folder under the list's name gives nullopt.
    if (EntryTypeOf(file) != TEntryType::File)
        return std::nullopt;
    QFile in(file);
    // The size is checked before anything is read.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxListBytes)
        return std::nullopt;
    return ParseInstallList(in.readAll());
}

TInstallList LayoutInstallList(const QString& folder)
{
    TInstallList list;
    // The installers of that time made the folder or took an empty one; they removed it
    // whole, so an empty one goes as it went then.
    list.Add(TListedKind::Folder, QStringLiteral("."));
    for (const QString& name : {layout::KestroProgram(), layout::UninstallProgram(), layout::ConfigFile(),
                                layout::LanguageCnFile(), layout::LanguageEnFile(), layout::LicenseFile()})
        list.Add(TListedKind::File, name);
    // Dropping the trailing '/' turns "tools/" into "tools".
    const QString tools = layout::ToolsDir().chopped(1);
    list.Add(TListedKind::Folder, tools);
    for (const QString& tool : layout::ToolNames())
        list.Add(TListedKind::File, tools + QLatin1Char('/') + tool);
    list.Add(TListedKind::Owned, layout::DataDir());
    // The library folder is taken from the PathName setting and listed only when it is one plain
    // part.
    const QString library = TConfig(ResolvedFolder(folder)).Text(TSettingKey::PathName);
    if (IsOwnedFolderName(library))
        list.Add(TListedKind::Owned, library);
    return list;
}
