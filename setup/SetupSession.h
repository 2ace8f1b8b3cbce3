#pragma once
// One run of Setup, window or silent: the private temporary folder, the payload
// unpacked into it, the configuration and catalogue read from there, and the
// installation folder. Everything in the temporary folder is removed when the
// session ends, however it ends.
#include "foundation/Config.h"
#include "setup/InstallWork.h"
#include "setup/Payload.h"
#include "foundation/SrsLanguage.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TSetupSession
{
public:
    // payloadFile: the program that carries the payload (normally Setup itself).
    // installDir: from the command line, or empty for the default folder.
    TSetupSession(const QString& payloadFile, const QString& installDir);
    ~TSetupSession();
    TSetupSession(const TSetupSession&) = delete;
    TSetupSession& operator=(const TSetupSession&) = delete;

    // The private temporary folder (mode 0700, a fresh name), ending in '/'; empty
    // when it could not be created.
    QString TempDir() const;
    // Opens and checks the payload and writes its members into the temporary folder.
    // Safe on a worker thread (it touches nothing else). False with the reason.
    bool Unpack(QString* error);

    // The configuration and the catalogue of the unpacked files (built-in texts until
    // Unpack has run).
    TConfig& Config() { return *m_Config; }
    TSrsLanguage& Language() { return *m_Language; }
    // Stores the language code in the unpacked Config.ini and points the catalogue at
    // it (read back, as the configuration holds it). Returns the code in use.
    QString ChangeLanguage(const QString& code);
    // The language to start with once unpacked: that of an earlier installation in the
    // installation folder, else the delivered one.
    QString InitialLanguage() const;

    QString InstallDir() const { return m_strInstallDir; }
    void SetInstallDir(const QString& dir);
    // The folder of this user's latest installation (an update in place); without one
    // /opt/Kestro/ where it may be written, else ~/.local/opt/Kestro/.
    static QString DefaultInstallDir();

    // The title of the current language (names the launchers and the record).
    QString Title() const;
    // The installation of this session's payload into InstallDir() in the current language.
    TInstallPlan Plan() const;
    // What the operator is told about an outcome, in the current language.
    QString OutcomeText(const TInstallOutcome& outcome) const;

    // Removes the temporary folder now (also done at the end of the session).
    void RemoveTempDir();

private:
    QString m_strPayloadFile;
    QString m_strInstallDir;
    std::unique_ptr<QTemporaryDir> m_TempDir;
    TPayload m_Payload;
    std::unique_ptr<TConfig> m_Config;
    std::unique_ptr<TSrsLanguage> m_Language;
};
