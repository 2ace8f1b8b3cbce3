#include "ui/SettingPageOptions.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "ui/FormAppSelectBase.h"
#include "tasks/PreCheck.h"
#include "foundation/Config.h"
#include "ui/SettingPageCommon.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {
constexpr int kShownBeforeLoad = 10;
constexpr int kFieldWidth = 220;
}  // namespace

TSettingPageOptions::TSettingPageOptions(QWidget* parent) : QWidget(parent)
{
    QFormLayout* form = MakeFieldPage(this);
    m_SpinThreadCount = new QSpinBox(this);
    m_SpinThreadCount->setRange(kMinThreadCount, kMaxThreadCount);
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
    m_SpinInstallLimit->setSuffix(Tr(TTextId::SysSetUnitMinutes));
    m_SpinInstallLimit->setValue(kDefaultInstallLimitMinutes);
    m_SpinInstallLimit->setFixedWidth(110);
    m_SpinInstallLimit->setToolTip(Tr(TTextId::SysSetHintInstallLimit));
    form->addRow(Tr(TTextId::SysSetSettingInstallLimit), m_SpinInstallLimit);
    // How the tablets on one hub share its bandwidth: transfers at once, and the share
    // their screenshots may take.
    m_SpinTransfersPerHub = new QSpinBox(this);
    m_SpinTransfersPerHub->setRange(kMinTransfersPerLink, kMaxTransfersPerLink);
    m_SpinTransfersPerHub->setValue(kDefaultTransfersPerLink);
    m_SpinTransfersPerHub->setFixedWidth(110);
    m_SpinTransfersPerHub->setToolTip(Tr(TTextId::SysSetHintTransfersPerHub));
    form->addRow(Tr(TTextId::SysSetSettingTransfersPerHub), m_SpinTransfersPerHub);
    m_SpinScreenshotBudget = new QSpinBox(this);
    m_SpinScreenshotBudget->setRange(kMinScreenshotKbPerLink, kMaxScreenshotKbPerLink);
    m_SpinScreenshotBudget->setSingleStep(500);
    m_SpinScreenshotBudget->setSuffix(QStringLiteral(" KB/s"));
    m_SpinScreenshotBudget->setValue(kDefaultScreenshotKbPerLink);
    m_SpinScreenshotBudget->setFixedWidth(140);
    m_SpinScreenshotBudget->setToolTip(Tr(TTextId::SysSetHintScreenshotBudget));
    form->addRow(Tr(TTextId::SysSetSettingScreenshotBudget), m_SpinScreenshotBudget);
    form->addRow(g_SrsLanguage->SysSetSettingResPathName(), m_EditResPathName);
    m_SpinLowBattery = new QSpinBox(this);
    m_SpinLowBattery->setRange(0, 100);
    m_SpinLowBattery->setSuffix(QStringLiteral(" %"));
    m_SpinLowBattery->setValue(kDefaultLowBatteryPercent);
    m_SpinLowBattery->setFixedWidth(110);
    m_SpinLowBattery->setToolTip(Tr(TTextId::SysSetHintLowBattery));
    form->addRow(Tr(TTextId::SysSetSettingLowBattery), m_SpinLowBattery);
    m_BtnConfirm = AddFieldPageButton(this, form, g_SrsLanguage->SysSetModifyPwd());

    connect(m_SpinThreadCount, &QSpinBox::valueChanged, this, [this] { m_BtnConfirm->setEnabled(true); });
    connect(m_SpinLowBattery, &QSpinBox::valueChanged, this,
            [this] { m_BtnConfirm->setEnabled(IsValidResPathName(m_EditResPathName->text())); });
    for (QSpinBox* box : {m_SpinInstallLimit, m_SpinTransfersPerHub, m_SpinScreenshotBudget}) {
        connect(box, &QSpinBox::valueChanged, this,
                [this] { m_BtnConfirm->setEnabled(IsValidResPathName(m_EditResPathName->text())); });
    }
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
    m_SpinThreadCount->setValue(Settings().Number(TSettingKey::ThreadCount));
    QString pathName = g_AppPaths.PathName;
    if (pathName.isEmpty() && g_Config)
        pathName = Settings().Text(TSettingKey::PathName);
    m_EditResPathName->setText(pathName);
    if (g_Config) {
        m_SpinLowBattery->setValue(Settings().Number(TSettingKey::LowBatteryPercent));
        m_SpinInstallLimit->setValue(Settings().Number(TSettingKey::InstallLimitMinutes));
        m_SpinTransfersPerHub->setValue(Settings().Number(TSettingKey::TransfersPerLink));
        m_SpinScreenshotBudget->setValue(Settings().Number(TSettingKey::ScreenshotBudgetPerLink));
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
        Settings().Set(TSettingKey::ThreadCount, m_SpinThreadCount->value());
        if (g_Config) {
            Settings().Set(TSettingKey::PathName, name);
            Settings().Set(TSettingKey::LowBatteryPercent, m_SpinLowBattery->value());
            Settings().Set(TSettingKey::InstallLimitMinutes, m_SpinInstallLimit->value());
            Settings().Set(TSettingKey::TransfersPerLink, m_SpinTransfersPerHub->value());
            Settings().Set(TSettingKey::ScreenshotBudgetPerLink, m_SpinScreenshotBudget->value());
        }
    }
    m_BtnConfirm->setEnabled(false);
}
