#include "SettingPageOptions.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "AppBusiness.h"
#include "AppPaths.h"
#include "FormAppSelectBase.h"
#include "PreCheck.h"
#include "Config.h"
#include "SettingPageCommon.h"
#include "SrsLanguage.h"
#include "UiStyle.h"

namespace {
constexpr int kMinThreads = 3;
constexpr int kMaxThreads = 100;
constexpr int kShownBeforeLoad = 10;
constexpr int kFieldWidth = 220;
} // namespace

TSettingPageOptions::TSettingPageOptions(QWidget* parent)
    : QWidget(parent)
{
    QFormLayout* form = MakeFieldPage(this);
    m_SpinThreadCount = new QSpinBox(this);
    m_SpinThreadCount->setRange(kMinThreads, kMaxThreads);
    m_SpinThreadCount->setSingleStep(1);
    m_SpinThreadCount->setValue(kShownBeforeLoad);
    m_SpinThreadCount->setFixedWidth(110);
    m_EditResPathName = new QLineEdit(this);
    m_EditResPathName->setFixedWidth(kFieldWidth);
    form->addRow(g_SrsLanguage->SysSetSettingThreadCount(), m_SpinThreadCount);
    // How long a tablet may take to install an APK it has received, beside the
    // number of tablets worked on at once.
    m_SpinInstallLimit = new QSpinBox(this);
    m_SpinInstallLimit->setRange(kMinInstallLimitMinutes, kMaxInstallLimitMinutes);
    m_SpinInstallLimit->setSuffix(DialogText("SYS_SETTING", "UNIT_MINUTES", u" 分钟", " min"));
    m_SpinInstallLimit->setValue(kDefaultInstallLimitMinutes);
    m_SpinInstallLimit->setFixedWidth(110);
    m_SpinInstallLimit->setToolTip(DialogText("SYS_SETTING", "HINT_INSTALL_LIMIT",
                                              u"APK 发送到平板后，平板完成安装的最长时间；超时的安装记为失败",
                                              "How long a tablet may take to install an APK once it has received "
                                              "it; an install that takes longer is recorded as failed"));
    form->addRow(DialogText("SYS_SETTING", "SETTING_INSTALL_LIMIT", u"安装时限：", "Install time limit:"),
                 m_SpinInstallLimit);
    form->addRow(g_SrsLanguage->SysSetSettingResPathName(), m_EditResPathName);
    m_SpinLowBattery = new QSpinBox(this);
    m_SpinLowBattery->setRange(0, 100);
    m_SpinLowBattery->setSuffix(QStringLiteral(" %"));
    m_SpinLowBattery->setValue(kDefaultLowBatteryPercent);
    m_SpinLowBattery->setFixedWidth(110);
    m_SpinLowBattery->setToolTip(DialogText("SYS_SETTING", "HINT_LOW_BATTERY",
                                            u"安装或分发前，列出电量低于此值的平板；设为 0 则不检查",
                                            "Before an install or a send, tablets below this battery level are listed; 0: no check"));
    form->addRow(DialogText("SYS_SETTING", "SETTING_LOW_BATTERY", u"低电量提醒：", "Low battery below:"), m_SpinLowBattery);
    m_BtnConfirm = AddFieldPageButton(this, form, g_SrsLanguage->SysSetModifyPwd());

    connect(m_SpinThreadCount, &QSpinBox::valueChanged, this, [this] { m_BtnConfirm->setEnabled(true); });
    connect(m_SpinLowBattery, &QSpinBox::valueChanged, this,
            [this] { m_BtnConfirm->setEnabled(IsValidResPathName(m_EditResPathName->text())); });
    connect(m_SpinInstallLimit, &QSpinBox::valueChanged, this,
            [this] { m_BtnConfirm->setEnabled(IsValidResPathName(m_EditResPathName->text())); });
    connect(m_EditResPathName, &QLineEdit::textChanged, this, &TSettingPageOptions::OnResPathNameEdited);
    connect(m_BtnConfirm, &QPushButton::clicked, this, &TSettingPageOptions::ActionSaveOptionsExecute);
    m_BtnConfirm->setEnabled(false);
}

bool TSettingPageOptions::IsValidResPathName(const QString& name)
{
    // The name becomes a folder beside the program and below /sdcard/ on every
    // tablet, where recycling deletes what it holds: ".." or a path would point
    // those deletes elsewhere.
    const QString t = name.trimmed();
    return !t.isEmpty() && t != QLatin1String(".") && t != QLatin1String("..") && !t.contains(QLatin1Char('/'))
        && !t.contains(QLatin1Char('\\'));
}

void TSettingPageOptions::LoadOptions()
{
    bool ok = false;
    const int nThreads = GetSysConfig(QStringLiteral("2")).trimmed().toInt(&ok);
    if (ok)
        m_SpinThreadCount->setValue(nThreads);  // the box keeps it within 3..100
    QString pathName = g_AppPaths.PathName;
    if (pathName.isEmpty() && g_Config)
        pathName = g_Config->PathName();
    m_EditResPathName->setText(pathName);
    if (g_Config) {
        m_SpinLowBattery->setValue(g_Config->LowBatteryPercent());
        m_SpinInstallLimit->setValue(g_Config->InstallLimitMinutes());
    }
    m_BtnConfirm->setEnabled(false);
}

void TSettingPageOptions::OnResPathNameEdited(const QString& text)
{
    m_BtnConfirm->setEnabled(IsValidResPathName(text));
}

void TSettingPageOptions::ActionSaveOptionsExecute()
{
    const QString name = m_EditResPathName->text().trimmed();
    m_EditResPathName->setText(name);
    if (IsValidResPathName(name)) {
        // Neither store reports to the operator, as before.
        UpdateSysConfig(QStringLiteral("2"), QString::number(m_SpinThreadCount->value()));
        if (g_Config) {
            g_Config->SetConfigValue(QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), name);
            g_Config->SetLowBatteryPercent(m_SpinLowBattery->value());
            g_Config->SetInstallLimitMinutes(m_SpinInstallLimit->value());
        }
    }
    m_BtnConfirm->setEnabled(false);
}
