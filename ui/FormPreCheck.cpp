/*
 * Builds the pre-check box from the failing tablets and returns the operator's choice as the
 * dialog result. The constructor first writes a prompt from the tablet count, the issue count and
 * the rules that were checked. It then fills one list row per issue and lays out three command
 * buttons. Each button, and reject(), ends the dialog through done() with a TChoice value, so
 * exec() returns pcLeaveOut, pcGoOn or pcCancel.
 */
#include "ui/FormPreCheck.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/FormAppSelectBase.h"
#include "foundation/Format.h"
#include "ui/ReportView.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

constexpr QSize kSize{760, 440};
constexpr QColor kProblemText{200, 30, 30};
// Column indexes, in the same order as the header captions set below.
enum { colTablet, colName, colBattery, colFree, colProblem, colCount };

}  // namespace

TFormPreCheck::TFormPreCheck(const QList<TPreCheckIssue>& issues, const QHash<QString, QString>& labels, int nTablets,
                             qint64 bytesToWrite, int lowBatteryPercent, QWidget* parent)
    : QDialog(parent)
{
    const QString title = Tr(TTextId::PreCheckTitle);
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
    prompt << FormatText(Tr(TTextId::PreCheckPrompt), nTablets, int(issues.size()));
    QStringList rules;
    // A rule is shown only when it was checked. With lowBatteryPercent 20 and bytesToWrite 0, the
    // prompt ends with one bracketed clause about the battery. With both at zero, no brackets
    // appear.
    if (lowBatteryPercent > 0)
        rules << FormatText(Tr(TTextId::PreCheckRuleBattery), lowBatteryPercent);
    if (bytesToWrite > 0)
        rules << FormatText(Tr(TTextId::PreCheckRuleStorage), FormatFileSize(bytesToWrite));
    if (!rules.isEmpty())
        prompt << QStringLiteral("(") + rules.join(Tr(TTextId::PreCheckRuleSeparator)) + QStringLiteral(")");
    m_LabelPrompt->setText(prompt.join(QLatin1Char(' ')));
    layout->addWidget(m_LabelPrompt);

    m_List = new QTreeWidget(this);
    SetUpReportView(m_List, 28, true);
    m_List->setHeaderLabels({Tr(TTextId::TaskViewColTablet), Tr(TTextId::PreCheckColName),
                             Tr(TTextId::PreCheckColBattery), Tr(TTextId::PreCheckColFree),
                             Tr(TTextId::PreCheckColProblem)});
    const QString lowBattery = Tr(TTextId::PreCheckLowBattery);
    const QString lowStorage = Tr(TTextId::PreCheckLowStorage);
    const QString unknown = Tr(TTextId::PreCheckUnknown);
    for (const TPreCheckIssue& issue : issues) {
        QStringList problems;
        if (issue.LowBattery)
            problems << lowBattery;
        if (issue.LowStorage)
            problems << lowStorage;
        // The tablet column shows the label for the serial when labels has one, and the serial
        // itself otherwise. A negative battery level or free size is shown as unknown.
        auto* item = new QTreeWidgetItem(
            {labels.value(issue.DeviceId, issue.DeviceId), issue.DeviceName,
             issue.BatteryLevel >= 0 ? QString::number(issue.BatteryLevel) + QLatin1Char('%') : unknown,
             issue.FreeBytes >= 0 ? FormatFileSize(issue.FreeBytes) : unknown,
             problems.join(Tr(TTextId::PreCheckRuleSeparator))});
        item->setToolTip(colTablet, issue.DeviceId);
        // The problem text is always red. Battery and free space turn red only for the check that
        // failed, so a tablet that is only low on battery keeps its free space in the normal
        // color.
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
    // This counts the tablets that pass. With 10 tablets and 3 issues, the leave-out button reads
    // 7. When every tablet fails, nLeft is 0 and the button is disabled.
    const int nLeft = nTablets - int(issues.size());
    m_BtnLeaveOut = new QPushButton(FormatText(Tr(TTextId::PreCheckBtnLeaveOut), nLeft), commands);
    MarkPrimaryButton(m_BtnLeaveOut);
    // As the default button, it answers Enter.
    m_BtnLeaveOut->setDefault(true);
    m_BtnLeaveOut->setEnabled(nLeft > 0);
    m_BtnGoOn = new QPushButton(FormatText(Tr(TTextId::PreCheckBtnGoOn), nTablets), commands);
    m_BtnCancel = new QPushButton(Tr(TTextId::PreCheckBtnCancel), commands);
    for (QPushButton* button : {m_BtnLeaveOut, m_BtnGoOn, m_BtnCancel}) {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // A stretch of 2 against 1 gives the leave-out button half of the bar's width and the
        // other two buttons a quarter each.
        commandLayout->addWidget(button, button == m_BtnLeaveOut ? 2 : 1);
    }
    layout->addWidget(commands);

    connect(m_BtnLeaveOut, &QPushButton::clicked, this, [this] { done(pcLeaveOut); });
    connect(m_BtnGoOn, &QPushButton::clicked, this, [this] { done(pcGoOn); });
    connect(m_BtnCancel, &QPushButton::clicked, this, [this] { done(pcCancel); });
}

// Escape and the window's close control end with pcCancel, the same result as the cancel button,
// rather than QDialog's Rejected.
void TFormPreCheck::reject()
{
    done(pcCancel);
}
