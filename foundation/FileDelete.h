#pragma once
// Deleting files and folders for good, without asking (what the shell's silent delete did).
#include <QString>

// How ShellDelete reads the last part of its path.
enum class TDeleteMode {
    Exact,    // the entry of exactly that name, whatever characters it holds ("a?", "*", "x[1]")
    Pattern,  // a wildcard name ("*", "*.*", "*.png", "[ab]*") naming every matching entry of the folder
};

// Deletes silently and for good, with Exact: one file, or one folder with all it holds;
// with Pattern: every entry of a folder whose name matches the last part of the path
// ("dir/*.*" or "dir/*": every entry, hidden ones included). A link is removed, never
// what it points to. True when everything named is gone (also when it never existed).
bool ShellDelete(const QString& path, TDeleteMode mode);
