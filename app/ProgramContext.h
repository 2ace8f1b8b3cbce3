#pragma once
// The program's life in one place: the paths (g_AppPaths), the database (g_Db), the
// configuration (g_Config), the catalogue (g_SrsLanguage) and the device layer
// (g_Device) are started here in that order and ended in reverse with a bounded wait
// for the work still running. Kestro's RunProgram, the main window (through
// TProgramLife) and the widget tests use it; nothing else starts or ends them.
//
//   TProgramContext program(programDir);
//   program.Start();
//   TFormMain window(program);   // its close calls StopWork and End
#include "ui/ProgramLife.h"

#include <QString>

struct TProgramOptions
{
    // The folder Kestro runs from (Config.ini, data/data.db, tools/, the libraries).
    QString ProgramDir;
    // The per-user data folder (the icon cache); empty: the user's local data folder
    // + "Kestro/".
    QString LocalDataDir;
    // The tablet screenshots; empty: a private folder prepared for this run.
    QString DeviceImageDir;
    // False: no device layer (tests of the dialogs, which run without tablets).
    bool Devices = true;
};

class TProgramContext : public TProgramLife
{
public:
    explicit TProgramContext(TProgramOptions options);
    // Kestro on the program folder, its per-user folders where the user's are.
    explicit TProgramContext(const QString& programDir);
    // Ends what is still running, then forgets the paths.
    ~TProgramContext() override;
    TProgramContext(const TProgramContext&) = delete;
    TProgramContext& operator=(const TProgramContext&) = delete;

    // Paths and their folders, the database (a failure is traced: the login names it),
    // the tools, the device layer, configuration and catalogue, the USB tree and port
    // mapping, the tablet numbers and the thread count.
    void Start();

    // The close when the display has gone: the work stops as at a close and the
    // database closes. Touches no window and processes no event; the process ends
    // right after it.
    void EndWithoutDisplay();

    QString ProgramDir() const override { return m_ProgramDir; }
    int ThreadCount() const override { return m_ThreadCount; }
    void ReloadSettings() override;
    void ReloadFromDatabase() override;
    bool StopWork(const std::function<void(qint64 elapsedMs)>& whileWaiting) override;
    void End() override;

private:
    void LoadLibraryPaths();
    void LoadThreadCount();

    TProgramOptions m_Options;
    QString m_ProgramDir;
    int m_ThreadCount = 10;
    bool m_Started = false;
    bool m_Ended = false;
    // Whether the last wait saw every worker stop.
    bool m_WorkStopped = true;
};
