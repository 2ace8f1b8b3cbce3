#include "FormPreCheck.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "FormAppSelectBase.h"
#include "ReportView.h"
#include "SrsFunction.h"
#include "SrsLanguage.h"
#include "TitlePanel.h"
#include "UiStyle.h"

namespace {

constexpr QSize kSize{760, 440};
constexpr QColor kProblemText{200, 30, 30};
enum { colTablet, colName, colBattery, colFree, colProblem, colCount };

} // namespace

TFormPreCheck::TFormPreCheck(const QList<TPreCheckIssue>& issues, const QHash<QString, QString>& labels, int nTablets,
                             qint64 bytesToWrite, int lowBatteryPercent, QWidget* parent)
    : QDialog(parent)
{
    const QString title = DialogText("PRE_CHECK", "TITLE", u"开始前检查", "Before the batch starts");
    setWindowTitle(title);
    resize(kSize);
    setMinimumSize(600, 360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_PanelTitle = new TTitlePanel(title, this);
    layout->addWidget(m_PanelTitle);

    m_LabelPrompt = new QLabel(this);
    m_LabelPrompt->setWordWrap(true);
    m_LabelPrompt->setTextFormat(Qt::PlainText);
    m_LabelPrompt->setContentsMargins(14, 12, 14, 10);
    SetTextColor(m_LabelPrompt, UiColor::Text);
    QStringList prompt;
    prompt << FormatText(DialogText("PRE_CHECK", "PROMPT", u"所选的 %d 台平板中，有 %d 台可能无法完成这次任务：",
                                    "Of the %d tablets chosen, %d may not complete this batch:"),
                         nTablets, int(issues.size()));
    QStringList rules;
    if (lowBatteryPercent > 0)
        rules << FormatText(DialogText("PRE_CHECK", "RULE_BATTERY", u"电量低于 %d%%", "battery below %d%%"), lowBatteryPercent);
    if (bytesToWrite > 0)
        rules << FormatText(DialogText("PRE_CHECK", "RULE_STORAGE", u"剩余存储空间少于这次要写入的 %s",
                                       "less free storage than the %s this batch writes"),
                            FormatFileSize(bytesToWrite));
    if (!rules.isEmpty())
        prompt << QStringLiteral("(") + rules.join(DialogText("PRE_CHECK", "RULE_SEPARATOR", u"；", "; ")) + QStringLiteral(")");
    m_LabelPrompt->setText(prompt.join(QLatin1Char(' ')));
    layout->addWidget(m_LabelPrompt);

    m_List = new QTreeWidget(this);
    SetUpReportView(m_List, 28, true);
    m_List->setHeaderLabels({DialogText("TASK_VIEW", "COL_TABLET", u"平板", "Tablet"),
                             DialogText("PRE_CHECK", "COL_NAME", u"名称", "Name"),
                             DialogText("PRE_CHECK", "COL_BATTERY", u"电量", "Battery"),
                             DialogText("PRE_CHECK", "COL_FREE", u"剩余空间", "Free storage"),
                             DialogText("PRE_CHECK", "COL_PROBLEM", u"问题", "Problem")});
    const QString lowBattery = DialogText("PRE_CHECK", "LOW_BATTERY", u"电量低", "low battery");
    const QString lowStorage = DialogText("PRE_CHECK", "LOW_STORAGE", u"存储空间不足", "not enough storage");
    const QString unknown = DialogText("PRE_CHECK", "UNKNOWN", u"未知", "unknown");
    for (const TPreCheckIssue& issue : issues) {
        QStringList problems;
        if (issue.LowBattery)
            problems << lowBattery;
        if (issue.LowStorage)
            problems << lowStorage;
        auto* item = new QTreeWidgetItem(
            {labels.value(issue.DeviceId, issue.DeviceId), issue.DeviceName,
             issue.BatteryLevel >= 0 ? QString::number(issue.BatteryLevel) + QLatin1Char('%') : unknown,
             issue.FreeBytes >= 0 ? FormatFileSize(issue.FreeBytes) : unknown,
             problems.join(DialogText("PRE_CHECK", "RULE_SEPARATOR", u"；", "; "))});
        item->setToolTip(colTablet, issue.DeviceId);
        item->setForeground(colProblem, kProblemText);
        if (issue.LowBattery)
            item->setForeground(colBattery, kProblemText);
        if (issue.LowStorage)
            item->setForeground(colFree, kProblemText);
        m_List->addTopLevelItem(item);
    }
    m_List->setColumnWidth(colTablet, 130);
    m_List->setColumnWidth(colName, 220);
    m_List->setColumnWidth(colBattery, 80);
    m_List->setColumnWidth(colFree, 120);
    layout->addWidget(m_List, 1);

    // Leave out (the default), go on, cancel.
    auto* commands = new QWidget(this);
    commands->setFixedHeight(UiMetric::CommandButtonHeight);
    auto* commandLayout = new QHBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(1);
    const int nLeft = nTablets - int(issues.size());
    m_BtnLeaveOut = new QPushButton(
        FormatText(DialogText("PRE_CHECK", "BTN_LEAVE_OUT", u"不含这些平板，继续（%d 台）", "Leave them out (%d tablets)"), nLeft),
        commands);
    MarkPrimaryButton(m_BtnLeaveOut);
    m_BtnLeaveOut->setDefault(true);
    m_BtnLeaveOut->setEnabled(nLeft > 0);
    m_BtnGoOn = new QPushButton(
        FormatText(DialogText("PRE_CHECK", "BTN_GO_ON", u"全部继续（%d 台）", "Go on with all (%d tablets)"), nTablets), commands);
    m_BtnCancel = new QPushButton(DialogText("PRE_CHECK", "BTN_CANCEL", u"取消", "Cancel"), commands);
    for (QPushButton* button : {m_BtnLeaveOut, m_BtnGoOn, m_BtnCancel}) {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        commandLayout->addWidget(button, button == m_BtnLeaveOut ? 2 : 1);
    }
    layout->addWidget(commands);

    connect(m_BtnLeaveOut, &QPushButton::clicked, this, [this] { done(pcLeaveOut); });
    connect(m_BtnGoOn, &QPushButton::clicked, this, [this] { done(pcGoOn); });
    connect(m_BtnCancel, &QPushButton::clicked, this, [this] { done(pcCancel); });
}

void TFormPreCheck::reject()
{
    done(pcCancel);
}
