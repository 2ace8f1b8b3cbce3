#pragma once
// What the main window asks of the program's life. The program-wide objects (paths,
// database, configuration, catalogue, device layer) are started and ended by the
// application's context (app/ProgramContext), which the window cannot see: ui sits
// below app. The window reaches them through the globals and asks this interface to
// reload what the operator changed and to end the program when it closes.
#include <QString>

#include <functional>

class TProgramLife
{
public:
    virtual ~TProgramLife() = default;

    // The program folder, ending in '/'.
    virtual QString ProgramDir() const = 0;
    // How many tablets a batch works on at once (3..100, the database's setting 2).
    virtual int ThreadCount() const = 0;

    // After the settings dialog: PATH_NAME (the library folders), the thread count and
    // the install limit.
    virtual void ReloadSettings() = 0;
    // After a login that only then found the database: the tablet numbers, the thread
    // count and the install limit.
    virtual void ReloadFromDatabase() = 0;

    // The close's bounded wait: the USB tree goes, the closing flag rises, the monitor
    // stops; passes and batch steps get a while to stop, then their adb commands are
    // ended and they get as long again. whileWaiting runs between the checks (the
    // window keeps itself drawn there). True when all stopped.
    virtual bool StopWork(const std::function<void(qint64 elapsedMs)>& whileWaiting) = 0;
    // Ends the device layer, then configuration and catalogue (kept when work is still
    // running after the wait) and closes the database. Once; later calls do nothing.
    virtual void End() = 0;
};
