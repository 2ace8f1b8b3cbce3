#pragma once
// The uninstall-app dialog: the operator ticks apps of the library to uninstall
// from the ticked tablets. m_PackageList receives the package name of every
// ticked app.
#include <QStringList>

#include "ui/FormAppSelectBase.h"

class TFormUninstallApp : public TFormAppSelectBase
{
    Q_OBJECT
public:
    explicit TFormUninstallApp(QWidget* parent = nullptr);

    // Package names of the ticked apps, in list order (filled by the command).
    QStringList m_PackageList;

    // Collects the ticked apps and closes with 1; with none ticked it says so and stays open.
    void BtnCommandClick() override;

protected:
    void AddAppRow(const TApkInfo& app, const QIcon& icon) override;
};
