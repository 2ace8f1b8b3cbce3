/*
 * Runs library jobs behind a progress window and turns their results into messages.
 * TSettingJobRunner holds at most one TLibraryJob at a time: Run builds the job and a hidden
 * TSettingProgressDialog, a 100 ms timer polls the job's progress into the dialog, shows the
 * dialog once the job has run kShowDelayMs, and on the Asking phase hands the replace-file
 * conflicts to the operator. When the job's Finished signal arrives, End waits for it, removes the
 * dialog, calls the page's done callback and emits BusyChanged(false) and Finished.
 * LibraryFailureNotice lists at most 12 failed entries with their reasons and counts the rest.
 */
#include "ui/SettingProgressDialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/AppPaths.h"
#include "foundation/widgets/FileCopy.h"
#include "foundation/Format.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {

constexpr int kWindowWidth = 460;
constexpr int kPollMs = 100;
// The bar runs from 0 to 1000, so it moves in steps of a tenth of a percent.
constexpr int kBarSteps = 1000;
// Lines of failed entries a notice lists before it only counts the rest.
constexpr int kNoticeLines = 12;

// Keeps a long name to one line, its end (the extension) in view.
QString Elided(const QLabel* label, const QString& text, int width)
{
    // Cuts the middle of the text, e.g. a long folder path keeps its start and its file name with
    // extension.
    return label->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
}

}  // namespace

// ---- the window -------------------------------------------------------------------

TSettingProgressDialog::TSettingProgressDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(false);
    setFixedWidth(kWindowWidth);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetPanelColors(this, UiColor::ClientArea, UiColor::Text);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);

    m_LabelCurrent = new QLabel(this);
    m_LabelCurrent->setTextFormat(Qt::PlainText);
    m_LabelCurrent->setMinimumWidth(kWindowWidth - 36);
    // Ignored horizontally so a long text cannot widen the fixed-width window.
    m_LabelCurrent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_LabelCurrent);

    m_Bar = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator until ShowProgress knows an amount.
    m_Bar->setRange(0, 0);
    m_Bar->setTextVisible(false);
    m_Bar->setFixedHeight(14);
    m_Bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #b7c6d6; border-radius: 4px;"
                                        " background: #ffffff; }"
                                        " QProgressBar::chunk { background: %1; border-radius: 3px; }")
                             .arg(UiColor::SelectionBar.name()));
    layout->addWidget(m_Bar);

    m_LabelCount = new QLabel(this);
    m_LabelCount->setTextFormat(Qt::PlainText);
    SetTextColor(m_LabelCount, UiColor::Text);
    layout->addWidget(m_LabelCount);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_BtnCancel = new QPushButton(Tr(TTextId::SysSetProgressBtnStop), this);
    m_BtnCancel->setMinimumWidth(96);
    buttons->addWidget(m_BtnCancel);
    layout->addLayout(buttons);

    connect(m_BtnCancel, &QPushButton::clicked, this, &TSettingProgressDialog::CancelRequested);
}

void TSettingProgressDialog::reject()
{
    // Closing the window stops the job; the window goes when the job has ended.
    emit CancelRequested();
}

void TSettingProgressDialog::ShowProgress(const TLibraryProgress& p)
{
    // Before the window is laid out the label width is 0; the label's minimum width (460 - 36 =
    // 424) is used then.
    const int width = m_LabelCurrent->width() > 0 ? m_LabelCurrent->width() : kWindowWidth - 36;
    QString current;
    // Stopping wins over waiting for the database, which wins over scanning and asking; only while
    // working or finished does the current entry itself show.
    if (p.Cancelling)
        current = Tr(TTextId::SysSetProgressStopping);
    else if (p.WaitingForDatabase)
        current = Tr(TTextId::SysSetProgressWaitingDb);
    else if (p.Phase == TLibraryProgress::Scanning || p.Phase == TLibraryProgress::Asking)
        current = Tr(TTextId::SysSetProgressScanning);
    else
        current = p.Current;
    m_LabelCurrent->setText(Elided(m_LabelCurrent, current, width));
    // The tooltip always holds the full current entry, even while a status text is shown.
    m_LabelCurrent->setToolTip(p.Current);

    if (p.Phase == TLibraryProgress::Working || p.Phase == TLibraryProgress::Finished) {
        m_Bar->setRange(0, kBarSteps);
        double share = 0;
        // Bytes are used when known, entries otherwise: 250 of 1000 bytes gives 0.25, bar value
        // 250; qBound keeps a share above 1 at 1000.
        if (p.BytesTotal > 0)
            share = double(p.BytesDone) / double(p.BytesTotal);
        else if (p.EntriesTotal > 0)
            share = double(p.EntriesDone) / double(p.EntriesTotal);
        m_Bar->setValue(int(qBound(0.0, share, 1.0) * kBarSteps));
        m_LabelCount->setText(
            SrsFormat(Tr(TTextId::SysSetProgressCounts),
                      {p.FilesDone, p.FilesTotal, FormatFileSize(p.BytesDone), FormatFileSize(p.BytesTotal)}));
    } else {
        m_Bar->setRange(0, 0);  // moving to and fro: the amount is not known yet
        m_LabelCount->clear();
    }
    m_BtnCancel->setEnabled(!p.Cancelling);
}

// ---- the runner -------------------------------------------------------------------

TSettingJobRunner::TSettingJobRunner(QWidget* page) : QObject(page), m_Page(page)
{
    m_Timer.setInterval(kPollMs);
    connect(&m_Timer, &QTimer::timeout, this, &TSettingJobRunner::Poll);
}

TSettingJobRunner::~TSettingJobRunner()
{
    // The job is cancelled and waited for so its worker does not outlive the runner.
    if (m_Job) {
        m_Job->Cancel();
        m_Job->Wait();
    }
    delete m_Dialog.data();
}

bool TSettingJobRunner::Run(TLibraryJobKind kind, const QList<TLibraryEntry>& entries, const QString& title, TDone done)
{
    // One job at a time: a second Run returns false and its done callback is never called.
    if (IsRunning())
        return false;
    // Removes a window left from a previous run that deleteLater has not yet removed; the pointer
    // is null when it is already gone.
    delete m_Dialog.data();
    m_Job = std::make_unique<TLibraryJob>(
        kind, TLibraryPaths{g_AppPaths.AppLibraryDir, g_AppPaths.FileLibraryDir, m_strIconDir}, entries);
    m_Done = std::move(done);
    // Over the settings window, which stays usable for closing (that asks first).
    m_Dialog = new TSettingProgressDialog(title, m_Page->window());
    connect(m_Dialog, &TSettingProgressDialog::CancelRequested, this, &TSettingJobRunner::Stop);
    connect(m_Job.get(), &TLibraryJob::Finished, this, &TSettingJobRunner::End);
    m_bEnded = false;
    m_bAsking = false;
    m_nStarted = QDateTime::currentMSecsSinceEpoch();
    // When the job cannot start, the window goes without ever being shown, no callback runs and
    // BusyChanged is not emitted.
    if (!m_Job->Start()) {
        m_bEnded = true;
        delete m_Dialog.data();
        m_Job.reset();
        return false;
    }
    // Filled now but shown only by Poll after the delay, so a short job never flashes a window.
    m_Dialog->ShowProgress(m_Job->Progress());
    m_Timer.start();
    emit BusyChanged(true);
    return true;
}

void TSettingJobRunner::Stop()
{
    if (!IsRunning())
        return;
    // Cancel only asks the job to stop; the runner still ends through the job's Finished signal
    // and End.
    m_Job->Cancel();
    if (m_Dialog)
        m_Dialog->ShowProgress(m_Job->Progress());
}

void TSettingJobRunner::Poll()
{
    // m_bAsking keeps a Poll that comes while the questions are open from asking them again.
    if (!IsRunning() || m_bAsking)
        return;
    const TLibraryProgress progress = m_Job->Progress();
    if (progress.Phase == TLibraryProgress::Asking) {
        AskConflicts();
        return;
    }
    if (m_Dialog) {
        m_Dialog->ShowProgress(progress);
        // The delay is measured from the start of Run.
        if (!m_Dialog->isVisible() && QDateTime::currentMSecsSinceEpoch() - m_nStarted >= kShowDelayMs)
            m_Dialog->show();
    }
}

void TSettingJobRunner::AskConflicts()
{
    const QList<TLibraryConflict> conflicts = m_Job->Conflicts();
    if (conflicts.isEmpty())
        return;
    m_bAsking = true;
    QList<bool> answers;
    bool bAll = false;
    bool bCancel = false;
    // The questions go over the progress window when it is shown, else over the settings window.
    QWidget* parent = m_Dialog && m_Dialog->isVisible() ? static_cast<QWidget*>(m_Dialog) : m_Page->window();
    for (const TLibraryConflict& conflict : conflicts) {
        // After "yes to all" every remaining conflict is answered yes without a question.
        if (bAll) {
            answers.append(true);
            continue;
        }
        switch (AskReplaceFile(parent, conflict.Target, conflict.Source)) {
        case raYes:
            answers.append(true);
            break;
        case raYesToAll:
            bAll = true;
            answers.append(true);
            break;
        case raNo:
            answers.append(false);
            break;
        case raCancel:
            bCancel = true;
            break;
        }
        // Cancel stops the questions and discards the answers given; the loop also stops if the
        // job is gone meanwhile.
        if (bCancel || !m_Job)
            break;
    }
    m_bAsking = false;
    if (!m_Job)
        return;
    if (bCancel)
        m_Job->Cancel();
    else
        m_Job->Answer(answers);
}

void TSettingJobRunner::End()
{
    // End runs once per job; a second Finished or a call without a job does nothing.
    if (m_bEnded || !m_Job)
        return;
    // Waiting first makes the worker's final progress and results complete before they are shown
    // and passed on.
    m_Job->Wait();
    m_bEnded = true;
    m_Timer.stop();
    if (m_Dialog) {
        m_Dialog->ShowProgress(m_Job->Progress());
        m_Dialog->hide();
        // deleteLater instead of delete, since the window may still be in use on the call stack
        // when End runs.
        m_Dialog->deleteLater();
    }
    // The callback is moved out and cleared before it is called, so a Run started from inside it
    // keeps its own new callback.
    const TDone done = std::move(m_Done);
    m_Done = nullptr;
    if (done)
        done(*m_Job);
    emit BusyChanged(false);
    emit Finished();
}

// ---- texts ------------------------------------------------------------------------

QString LibraryFaultText(TLibraryFault fault)
{
    switch (fault) {
    case TLibraryFault::None:
        return {};
    case TLibraryFault::Cancelled:
        return Tr(TTextId::SysSetReasonCancelled);
    case TLibraryFault::NameNotAllowed:
        return Tr(TTextId::SysSetReasonName);
    case TLibraryFault::SourceMissing:
        return Tr(TTextId::SysSetReasonSourceMissing);
    case TLibraryFault::AlreadyInLibrary:
        return Tr(TTextId::SysSetReasonInLibrary);
    case TLibraryFault::KindClash:
        return Tr(TTextId::SysSetReasonKindClash);
    case TLibraryFault::InsideLibrary:
        return Tr(TTextId::SysSetReasonInsideLibrary);
    case TLibraryFault::NotAnApk:
        return Tr(TTextId::SysSetReasonNotApk);
    case TLibraryFault::DiskFull:
        return Tr(TTextId::SysSetReasonDiskFull);
    case TLibraryFault::WriteFailed:
        return Tr(TTextId::SysSetReasonWrite);
    case TLibraryFault::ReadFailed:
        return Tr(TTextId::SysSetReasonRead);
    case TLibraryFault::DatabaseBusy:
        return Tr(TTextId::SysSetReasonDbBusy);
    case TLibraryFault::DatabaseReadOnly:
        return Tr(TTextId::SysSetReasonDbReadOnly);
    case TLibraryFault::DatabaseFailed:
        return Tr(TTextId::SysSetReasonDb);
    case TLibraryFault::MoveFailed:
        return Tr(TTextId::SysSetReasonMove);
    }
    return {};
}

QString LibraryFailureNotice(const QString& headline, const QList<TLibraryStepResult>& results)
{
    QStringList lines;
    int failed = 0;
    for (const TLibraryStepResult& result : results) {
        // Cancelled entries are not listed as failures; a notice made only of them is empty.
        if (result.Ok() || result.Fault == TLibraryFault::Cancelled)
            continue;
        ++failed;
        if (lines.size() < kNoticeLines)
            lines.append(
                SrsFormat(Tr(TTextId::SysSetPromptEntryFailed), {result.Name, LibraryFaultText(result.Fault)}));
    }
    if (failed == 0)
        return {};
    // Example: 15 failures give 12 lines plus one line counting the other 3.
    if (failed > lines.size())
        lines.append(SrsFormat(Tr(TTextId::SysSetPromptMoreFailed), {failed - int(lines.size())}));
    // Headline, a blank line, then one line per listed failure.
    return headline + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}
