#pragma once
// The list Setup keeps in the installation folder of what it put there: the files it
// wrote, the folders it made (the installation folder itself among them when it made
// it), and the folders the program owns (data/ and the library folder), whose whole
// content is the program's. UnInstall removes what the list names and nothing else,
// so files the operator saves in the folder stay.
//
// The file is text, UTF-8, one entry per line: a kind, one blank, a path relative to
// the installation folder ('/' between its parts):
//
//   # Kestro installation list 1
//   folder .
//   file Kestro
//   folder tools
//   file tools/adb
//   owned data
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TListedKind {
    File,    // a file or link Setup wrote
    Folder,  // a folder Setup made ("." the installation folder); removed only when empty
    Owned,   // a folder of the program: removed with everything in it
};

struct TListedEntry
{
    TListedKind Kind = TListedKind::File;
    QString Path;
    bool operator==(const TListedEntry&) const = default;
};

class TInstallList
{
public:
    QList<TListedEntry> Entries;

    // Adds an entry unless it is listed already.
    void Add(TListedKind kind, const QString& path);
    bool Contains(TListedKind kind, const QString& path) const;
    QStringList Paths(TListedKind kind) const;
    // Whether Setup made the installation folder itself.
    bool MadeInstallFolder() const { return Contains(TListedKind::Folder, QStringLiteral(".")); }
};

// The list's file name in the installation folder.
QString InstallListName();

QByteArray FormatInstallList(const TInstallList& list);
// nullopt when the text is not such a list (its first line is not the list's
// heading). Lines of unknown kinds and paths that could lead out of the folder
// (absolute, "..", control characters; an owned folder of more than one part) are
// left out.
std::optional<TInstallList> ParseInstallList(const QByteArray& text);

// The list in folder: only a file of its own (never a link), at most 1 MB.
std::optional<TInstallList> ReadInstallList(const QString& folder);

// What an installation made before Setup kept lists held: the delivery's files, tools/
// with its links, data/ and the library folder named by the folder's Config.ini.
TInstallList LayoutInstallList(const QString& folder);

// Whether name may name a folder the program owns beside itself: one plain part.
bool IsOwnedFolderName(const QString& name);
