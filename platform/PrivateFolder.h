#pragma once
// Folders that belong to the user running the program and to nobody else, for
// files that only matter while the program runs (the tablets' screenshots).
#include <QString>

namespace platform {

// The folder <base>/Kestro/<name>/, where base is the session's runtime folder
// (on Linux XDG_RUNTIME_DIR, when it is an absolute path to a folder of this user
// that nobody else may enter) or else the user's cache folder. Kestro/ and <name>/
// are created readable by this user alone; an existing one is used only when it is
// a real folder of this user (its rights are then narrowed to this user). A link
// found in their place is removed, never followed, so nothing outside the base is
// ever written to or emptied.
//
// With empty true, the files in the folder are deleted, but only when this function
// made the folder (it leaves a mark in the folders it makes; an empty folder without
// the mark is adopted). A folder it did not make is used as it is.
//
// Returns the path ending in '/', or empty text with *pError (when given) saying why
// no such folder could be had.
QString PreparePrivateFolder(const QString& name, bool empty, QString* pError = nullptr);

}  // namespace platform
