#pragma once
// The life of Kestro from its arguments to its end: what starts and ends in which order.
//
// main() is RunProgram(argc, argv). A test program runs the same life with a program
// folder of its own and a script that acts once the window is shown.
#include <QString>

#include <functional>

class TFormMain;

struct TProgramRun
{
    // The folder Kestro runs from (Config.ini, data/data.db, tools/, the libraries);
    // empty: the folder of the running program.
    QString ProgramDir;
    // Runs once the main window is shown, before the event loop (tests).
    std::function<void(TFormMain&)> OnShown;
};

// Exit codes besides the event loop's.
enum class TProgramExit {
    // Another Kestro holds the program folder for this user but does not answer.
    FolderHeld = 2,
};

int RunProgram(int argc, char** argv, const TProgramRun& run = {});
