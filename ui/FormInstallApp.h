#pragma once
// The install-app dialog: the operator ticks apps of the library to install on
// the ticked tablets. m_FileList receives the APK name of every ticked app.
#include <QStringList>

#include "ui/FormAppSelectBase.h"

class TFormInstallApp : public TFormAppSelectBase
{
    Q_OBJECT
public:
    explicit TFormInstallApp(QWidget* parent = nullptr);

    // APK names of the ticked apps, in list order (filled by the command).
    QStringList m_FileList;

    // Collects the ticked apps and closes with 1; with none ticked it says so and stays open.
    void BtnCommandClick() override;

protected:
    void AddAppRow(const TApkInfo& app, const QIcon& icon) override;
};
