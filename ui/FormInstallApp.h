#pragma once
// The install-app dialog: the operator ticks apps of the library to install on
// the ticked tablets. m_FileList receives the APK name of every ticked app,
// m_InstallAgain whether an APK a tablet already has at the same version is sent
// all the same.
#include <QStringList>

#include "ui/FormAppSelectBase.h"

class QCheckBox;

class TFormInstallApp : public TFormAppSelectBase
{
    Q_OBJECT
public:
    explicit TFormInstallApp(QWidget* parent = nullptr);

    // APK names of the ticked apps, in list order (filled by the command).
    QStringList m_FileList;
    // The "install again" tick as the command found it (off by default).
    bool m_InstallAgain = false;

    // Collects the ticked apps and closes with 1; with none ticked it says so and stays open.
    void BtnCommandClick() override;

    QCheckBox* InstallAgainBox() const { return m_ChkInstallAgain; }

protected:
    void AddAppRow(const TApkInfo& app, const QIcon& icon) override;

private:
    QCheckBox* m_ChkInstallAgain = nullptr;
};
