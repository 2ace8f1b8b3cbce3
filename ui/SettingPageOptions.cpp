/*
 * Builds the options form, whose spin boxes and resource-folder name field are filled by
 * LoadOptions from Settings and written back by ActionSaveOptionsExecute. Every option except the
 * thread count is read and stored only when g_Config is set. The confirm button starts disabled,
 * edits enable it (most of them only while the folder name passes IsValidResPathName), and both
 * loading and saving disable it again.
 */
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
// Value the thread count box shows until LoadOptions puts the stored one in.
constexpr int kShownBeforeLoad = 10;
constexpr int kFieldWidth = 220;
}  // namespace

// The range is set before the value because QSpinBox clamps the value to its current range: with
// the default 0 to 99, a shown value of 120 set first would become 99.
QSpinBox* TSettingPageOptions::AddNumberRow(QFormLayout* form, int minimum, int maximum, int shown,
                                            const QString& suffix, const QString& label, const QString& hint, int width)
{
    auto* box = new QSpinBox(this);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    box->setValue(shown);
    box->setFixedWidth(width);
    box->setToolTip(hint);
    form->addRow(label, box);
    return box;
}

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
    m_SpinInstallLimit = AddNumberRow(form, kMinInstallLimitMinutes, kMaxInstallLimitMinutes,
                                      kDefaultInstallLimitMinutes, Tr(TTextId::SysSetUnitMinutes),
                                      Tr(TTextId::SysSetSettingInstallLimit), Tr(TTextId::SysSetHintInstallLimit));
    // How the tablets on one hub share its bandwidth: transfers at once, and the share
    // their screenshots may take.
    m_SpinTransfersPerHub =
        AddNumberRow(form, kMinTransfersPerLink, kMaxTransfersPerLink, kDefaultTransfersPerLink, QString(),
                     Tr(TTextId::SysSetSettingTransfersPerHub), Tr(TTextId::SysSetHintTransfersPerHub));
    m_SpinScreenshotBudget = AddNumberRow(
        form, kMinScreenshotKbPerLink, kMaxScreenshotKbPerLink, kDefaultScreenshotKbPerLink, QStringLiteral(" KB/s"),
        Tr(TTextId::SysSetSettingScreenshotBudget), Tr(TTextId::SysSetHintScreenshotBudget), 140);
    // Steps of 500 KB/s for the screenshot share per hub.
    m_SpinScreenshotBudget->setSingleStep(500);
    form->addRow(g_SrsLanguage->SysSetSettingResPathName(), m_EditResPathName);
    m_SpinLowBattery = AddNumberRow(form, 0, 100, kDefaultLowBatteryPercent, QStringLiteral(" %"),
                                    Tr(TTextId::SysSetSettingLowBattery), Tr(TTextId::SysSetHintLowBattery));
    m_BtnConfirm = AddFieldPageButton(this, form, g_SrsLanguage->SysSetModifyPwd());

    connect(m_SpinThreadCount, &QSpinBox::valueChanged, this, [this] { m_BtnConfirm->setEnabled(true); });
    // These boxes re-check the folder name, so a number change does not enable saving while the
    // name is invalid; saving checks the name again anyway.
    connect(m_SpinLowBattery, &QSpinBox::valueChanged, this,
            [this] { m_BtnConfirm->setEnabled(IsValidResPathName(m_EditResPathName->text())); });
    for (QSpinBox* box : {m_SpinInstallLimit, m_SpinTransfersPerHub, m_SpinScreenshotBudget}) {
        connect(box, &QSpinBox::valueChanged, this,
                [this] { m_BtnConfirm->setEnabled(IsValidResPathName(m_EditResPathName->text())); });
    }
    connect(m_EditResPathName, &QLineEdit::textChanged, this, &TSettingPageOptions::OnResPathNameEdited);
    connect(m_BtnConfirm, &QPushButton::clicked, this, &TSettingPageOptions::ActionSaveOptionsExecute);
    // Stays disabled until the first edit; the setValue calls above ran before the connections
    // were made.
    m_BtnConfirm->setEnabled(false);
}

bool TSettingPageOptions::IsValidResPathName(const QString& name)
{
    // The name becomes a folder beside the program and below /sdcard/ on every
    // tablet, where recycling deletes what it holds: ".." or a path would point
    // those deletes elsewhere.
    const QString t = name.trimmed();
    // Examples: "res" passes; "", "  ", "." and " .. " (trimmed to "..") fail; "a/b" and "a\b"
    // fail as paths.
    return !t.isEmpty() && t != QLatin1String(".") && t != QLatin1String("..") && !t.contains(QLatin1Char('/'))
           && !t.contains(QLatin1Char('\\'));
}

void TSettingPageOptions::LoadOptions()
{
    m_SpinThreadCount->setValue(Settings().Number(TSettingKey::ThreadCount));
    // The folder name in use takes precedence; the stored setting is read only when no name is in
    // use and g_Config is set.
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
    // The setValue and setText calls above emit valueChanged and textChanged, which may enable the
    // button; it is disabled again so only an operator edit enables it.
    m_BtnConfirm->setEnabled(false);
}

void TSettingPageOptions::OnResPathNameEdited(const QString& text)
{
    m_BtnConfirm->setEnabled(IsValidResPathName(text));
}

void TSettingPageOptions::ActionSaveOptionsExecute()
{
    const QString name = m_EditResPathName->text().trimmed();
    // Writing the trimmed name back fires textChanged, which may enable the button; the last line
    // disables it again.
    m_EditResPathName->setText(name);
    // With an invalid name nothing is stored, the thread count included.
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
