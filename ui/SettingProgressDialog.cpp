#include "SettingProgressDialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppPaths.h"
#include "FormAppSelectBase.h"  // DialogText
#include "SrsFunction.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"
#include "UiStyle.h"

namespace {

constexpr int kWindowWidth = 460;
constexpr int kPollMs = 100;
constexpr int kBarSteps = 1000;
// Lines of failed entries a notice lists before it only counts the rest.
constexpr int kNoticeLines = 12;

QString Text(const char* key, const char16_t* chinese, const char* english)
{
    return DialogText("SYS_SETTING", key, chinese, english);
}

// Keeps a long name to one line, its end (the extension) in view.
QString Elided(const QLabel* label, const QString& text, int width)
{
    return label->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

// ---- the window -------------------------------------------------------------------

TSettingProgressDialog::TSettingProgressDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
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
    m_LabelCurrent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_LabelCurrent);

    m_Bar = new QProgressBar(this);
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
    m_BtnCancel = new QPushButton(Text("PROGRESS_BTN_STOP", u"停止", "Stop"), this);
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
    const int width = m_LabelCurrent->width() > 0 ? m_LabelCurrent->width() : kWindowWidth - 36;
    QString current;
    if (p.Cancelling)
        current = Text("PROGRESS_STOPPING", u"正在停止…", "Stopping…");
    else if (p.WaitingForDatabase)
        current = Text("PROGRESS_WAITING_DB", u"数据库正被其他程序占用，正在等待…",
                       "The database is in use by another program; waiting…");
    else if (p.Phase == TLibraryProgress::Scanning || p.Phase == TLibraryProgress::Asking)
        current = Text("PROGRESS_SCANNING", u"正在查看要处理的文件…", "Looking at the files…");
    else
        current = p.Current;
    m_LabelCurrent->setText(Elided(m_LabelCurrent, current, width));
    m_LabelCurrent->setToolTip(p.Current);

    if (p.Phase == TLibraryProgress::Working || p.Phase == TLibraryProgress::Finished) {
        m_Bar->setRange(0, kBarSteps);
        double share = 0;
        if (p.BytesTotal > 0)
            share = double(p.BytesDone) / double(p.BytesTotal);
        else if (p.EntriesTotal > 0)
            share = double(p.EntriesDone) / double(p.EntriesTotal);
        m_Bar->setValue(int(qBound(0.0, share, 1.0) * kBarSteps));
        m_LabelCount->setText(
            SrsFormat(Text("PROGRESS_COUNTS", u"文件 %d / %d      %s / %s", "Files %d of %d      %s of %s"),
                      {p.FilesDone, p.FilesTotal, FormatFileSize(p.BytesDone), FormatFileSize(p.BytesTotal)}));
    } else {
        m_Bar->setRange(0, 0);  // moving to and fro: the amount is not known yet
        m_LabelCount->clear();
    }
    m_BtnCancel->setEnabled(!p.Cancelling);
}

// ---- the runner -------------------------------------------------------------------

TSettingJobRunner::TSettingJobRunner(QWidget* page)
    : QObject(page), m_Page(page)
{
    m_Timer.setInterval(kPollMs);
    connect(&m_Timer, &QTimer::timeout, this, &TSettingJobRunner::Poll);
}

TSettingJobRunner::~TSettingJobRunner()
{
    if (m_Job) {
        m_Job->Cancel();
        m_Job->Wait();
    }
    delete m_Dialog.data();
}

bool TSettingJobRunner::Run(TLibraryJobKind kind, const QList<TLibraryEntry>& entries, const QString& title,
                            TDone done)
{
    if (IsRunning())
        return false;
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
    if (!m_Job->Start()) {
        m_bEnded = true;
        delete m_Dialog.data();
        m_Job.reset();
        return false;
    }
    m_Dialog->ShowProgress(m_Job->Progress());
    m_Timer.start();
    emit BusyChanged(true);
    return true;
}

void TSettingJobRunner::Stop()
{
    if (!IsRunning())
        return;
    m_Job->Cancel();
    if (m_Dialog)
        m_Dialog->ShowProgress(m_Job->Progress());
}

void TSettingJobRunner::Poll()
{
    if (!IsRunning() || m_bAsking)
        return;
    const TLibraryProgress progress = m_Job->Progress();
    if (progress.Phase == TLibraryProgress::Asking) {
        AskConflicts();
        return;
    }
    if (m_Dialog) {
        m_Dialog->ShowProgress(progress);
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
    QWidget* parent = m_Dialog && m_Dialog->isVisible() ? static_cast<QWidget*>(m_Dialog) : m_Page->window();
    for (const TLibraryConflict& conflict : conflicts) {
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
    if (m_bEnded || !m_Job)
        return;
    m_Job->Wait();
    m_bEnded = true;
    m_Timer.stop();
    if (m_Dialog) {
        m_Dialog->ShowProgress(m_Job->Progress());
        m_Dialog->hide();
        m_Dialog->deleteLater();
    }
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
        return Text("REASON_CANCELLED", u"已停止", "stopped");
    case TLibraryFault::NameNotAllowed:
        return Text("REASON_NAME", u"名称不能用于库", "its name cannot be used in the library");
    case TLibraryFault::SourceMissing:
        return Text("REASON_SOURCE_MISSING", u"找不到或无法读取", "not found or not readable");
    case TLibraryFault::AlreadyInLibrary:
        return Text("REASON_IN_LIBRARY", u"库中已有同名项", "the library already holds one of that name");
    case TLibraryFault::KindClash:
        return Text("REASON_KIND_CLASH", u"库中同名的是文件夹（或文件）", "the library holds a folder (or file) of that name");
    case TLibraryFault::InsideLibrary:
        return Text("REASON_INSIDE_LIBRARY", u"该文件夹包含库或位于库中", "the folder holds the library or lies in it");
    case TLibraryFault::NotAnApk:
        return Text("REASON_NOT_APK", u"无法读取应用信息（不是有效的 APK）", "its app details cannot be read (no valid APK)");
    case TLibraryFault::DiskFull:
        return Text("REASON_DISK_FULL", u"磁盘空间不足", "the disk is full");
    case TLibraryFault::WriteFailed:
        return Text("REASON_WRITE", u"无法写入库文件夹", "it could not be written into the library folder");
    case TLibraryFault::ReadFailed:
        return Text("REASON_READ", u"读取文件出错", "a file could not be read");
    case TLibraryFault::DatabaseBusy:
        return Text("REASON_DB_BUSY", u"数据库被其他程序占用", "the database is held by another program");
    case TLibraryFault::DatabaseReadOnly:
        return Text("REASON_DB_READ_ONLY", u"数据库只读，无法保存更改", "the database can only be read");
    case TLibraryFault::DatabaseFailed:
        return Text("REASON_DB", u"数据库无法保存", "the database could not store it");
    case TLibraryFault::MoveFailed:
        return Text("REASON_MOVE", u"无法移动库中的文件", "a file in the library could not be moved");
    }
    return {};
}

QString LibraryFailureNotice(const QString& headline, const QList<TLibraryStepResult>& results)
{
    QStringList lines;
    int failed = 0;
    for (const TLibraryStepResult& result : results) {
        if (result.Ok() || result.Fault == TLibraryFault::Cancelled)
            continue;
        ++failed;
        if (lines.size() < kNoticeLines)
            lines.append(SrsFormat(Text("PROMPT_ENTRY_FAILED", u"%s：%s", "%s: %s"),
                                   {result.Name, LibraryFaultText(result.Fault)}));
    }
    if (failed == 0)
        return {};
    if (failed > lines.size())
        lines.append(SrsFormat(Text("PROMPT_MORE_FAILED", u"……另有 %d 项", "… and %d more"),
                               {failed - int(lines.size())}));
    return headline + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}
