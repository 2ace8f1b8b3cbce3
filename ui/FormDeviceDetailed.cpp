/*
 * Shows one tablet's values and the apps installed on it, and lets the operator uninstall the
 * ticked apps. On the first show the record is copied into the left-pane labels, and a worker
 * thread reads the app list through adb. Its finished signal fills the list back on the dialog's
 * thread. A busy panel and an empty-list label live inside the list's viewport and follow its size
 * through the event filter. The uninstall button collects the ticked package names, asks for
 * confirmation, drops those rows and hands the record and the names on through UninstallDeviceApp.
 */
#include "ui/FormDeviceDetailed.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "device/Device.h"
#include "usb/DeviceNumbers.h"
#include "device/DeviceAdb.h"
#include "device/DeviceParsers.h"
#include "ui/FormAppSelectBase.h"
#include "foundation/Lifecycle.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

constexpr int kWindowWidth = 794;
constexpr int kWindowHeight = 571;
constexpr int kLeftPaneWidth = 160;
// The column order matches the SetColumns call in the constructor. colPackageName is what the
// uninstall reads back from each ticked row.
enum { colAppName, colVersion, colPackageName };

QLabel* MakeInfoLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text keeps a tablet's values from being read as rich text. Word wrap keeps long values
    // inside the 160-pixel pane.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TFormDeviceDetailed::TFormDeviceDetailed(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->DevDetailTitle());
    setFixedSize(kWindowWidth, kWindowHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_PanelTitle = new TTitlePanel(g_SrsLanguage->DevDetailTitle(), this);
    layout->addWidget(m_PanelTitle);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);

    // Left pane: the tablet's name and values, then the app-management entry.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("kestroDeviceInfoPane"));
    left->setFixedWidth(kLeftPaneWidth);
    SetPanelColors(left, UiColor::MenuColumn, UiColor::LabelText);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 12, 0, 12);
    leftLayout->setSpacing(8);
    auto* infoLayout = new QVBoxLayout;
    infoLayout->setContentsMargins(12, 0, 8, 0);
    infoLayout->setSpacing(8);
    leftLayout->addLayout(infoLayout);
    m_MemoDeviceName = new QPlainTextEdit(left);
    m_MemoDeviceName->setObjectName(QStringLiteral("kestroDeviceName"));
    m_MemoDeviceName->setReadOnly(true);
    m_MemoDeviceName->setFrameShape(QFrame::NoFrame);
    m_MemoDeviceName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MemoDeviceName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MemoDeviceName->setFont(InterfaceFont(UiMetric::InterfaceFontPx, true));
    m_MemoDeviceName->setStyleSheet(
        QStringLiteral("#kestroDeviceName { background: transparent; border: none; padding: 0px; }"));
    m_MemoDeviceName->document()->setDocumentMargin(0);
    // The name box holds three lines plus 4 pixels. With both scroll bars off, a longer name is
    // cut off rather than scrolled.
    m_MemoDeviceName->setFixedHeight(3 * m_MemoDeviceName->fontMetrics().lineSpacing() + 4);
    infoLayout->addWidget(m_MemoDeviceName);
    // Number and serial: what tells one of many identical tablets from the others.
    m_LabelNumber = MakeInfoLabel(left);
    QFont numberFont = m_LabelNumber->font();
    numberFont.setBold(true);
    m_LabelNumber->setFont(numberFont);
    m_LabelSerial = MakeInfoLabel(left);
    m_LabelSerial->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLayout->addWidget(m_LabelNumber);
    infoLayout->addWidget(m_LabelSerial);
    m_LabelVendor = MakeInfoLabel(left);
    m_LabelRelease = MakeInfoLabel(left);
    m_LabelBattery = MakeInfoLabel(left);
    m_LabelStorage = MakeInfoLabel(left);
    for (QLabel* label : {m_LabelVendor, m_LabelRelease, m_LabelBattery, m_LabelStorage})
        infoLayout->addWidget(label);
    leftLayout->addSpacing(12);
    // The one thing this window manages; it has no action of its own.
    m_EntryAppManage =
        new TMenuEntry(TMenuEntry::mkSideMenu, UiIcon(TUiIcon::AppManage), g_SrsLanguage->DevDetailAppManage(), left);
    // The picture above its label, so that longer labels ("App Management") fit.
    const int nEntryWidth = kLeftPaneWidth;
    // The entry is the pane's full width and 96 pixels high, with the icon centred horizontally 10
    // pixels from its top.
    m_EntryAppManage->setFixedSize(nEntryWidth, 96);
    m_EntryAppManage->SetCurrent(true);
    m_EntryAppManage->SetIconRect(
        QRect((nEntryWidth - UiMetric::MenuIconSize) / 2, 10, UiMetric::MenuIconSize, UiMetric::MenuIconSize));
    QFont entryFont = m_EntryAppManage->font();
    entryFont.setBold(true);  // the current entry's label is bold
    // The label is measured in the bold font the current entry uses. With a label 100 pixels wide
    // it starts at (160 - 100) / 2 = 30; a label 200 pixels wide would give -20 and is held at 6.
    const int nLabelWidth = QFontMetrics(entryFont).horizontalAdvance(m_EntryAppManage->Text());
    m_EntryAppManage->SetLabelPos(QPoint(qMax(6, (nEntryWidth - nLabelWidth) / 2), 64));
    leftLayout->addWidget(m_EntryAppManage);
    leftLayout->addStretch(1);
    body->addWidget(left);

    // Right pane: the tablet's apps and the uninstall button.
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_ListApp = new TCheckListPanel(this);
    m_ListApp->SetCounterFormat(g_SrsLanguage->DevDetailSelAppCount());
    m_ListApp->SetHeaderCaption(g_SrsLanguage->DevDetailAllApp());
    // The package name column follows the name (550) and version (70) columns.
    m_ListApp->SetColumns({{g_SrsLanguage->DevDetailColAppName(), 550},
                           {g_SrsLanguage->DevDetailColVersion(), 70},
                           {g_SrsLanguage->DevDetailColPackageName(), 0}});
    right->addWidget(m_ListApp, 1);
    m_BtnUninstallApp = new QPushButton(g_SrsLanguage->DevDetailBtnUninstallApp(), this);
    MarkPrimaryButton(m_BtnUninstallApp);
    right->addWidget(CommandBar(m_BtnUninstallApp, this));
    body->addLayout(right, 1);

    // Shown over the empty list while adb reads the tablet's apps.
    QWidget* viewport = m_ListApp->List()->viewport();
    // Both overlays are children of the list's viewport, so they cover only the list area,
    // scrolled content included. PlaceOverlays sizes them to the viewport.
    m_PanelBusy = new QWidget(viewport);
    auto* busyLayout = new QVBoxLayout(m_PanelBusy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(10);
    m_LabelBusy = new QLabel(Tr(TTextId::DevDetailLoadingAppList), m_PanelBusy);
    m_LabelBusy->setAlignment(Qt::AlignCenter);
    SetTextColor(m_LabelBusy, UiColor::Text);
    m_BarBusy = new QProgressBar(m_PanelBusy);
    // A range of 0..0 makes the bar run as a busy indicator with no position.
    m_BarBusy->setRange(0, 0);  // busy: no known end
    m_BarBusy->setTextVisible(false);
    m_BarBusy->setFixedSize(220, 6);
    busyLayout->addStretch(1);
    busyLayout->addWidget(m_LabelBusy, 0, Qt::AlignHCenter);
    busyLayout->addWidget(m_BarBusy, 0, Qt::AlignHCenter);
    busyLayout->addStretch(1);
    m_PanelBusy->hide();
    m_LabelEmpty = new QLabel(viewport);
    m_LabelEmpty->setAlignment(Qt::AlignCenter);
    m_LabelEmpty->setWordWrap(true);
    m_LabelEmpty->setContentsMargins(20, 0, 20, 0);
    SetTextColor(m_LabelEmpty, UiColor::Text);
    m_LabelEmpty->hide();
    viewport->installEventFilter(this);

    connect(m_BtnUninstallApp, &QPushButton::clicked, this, &TFormDeviceDetailed::ActionUninstallApp);
}

void TFormDeviceDetailed::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The info and the app list are read once, on the first show only.
    if (m_bShown)
        return;
    m_bShown = true;
    ShowDeviceInfo();
    StartReadAppList();
}

void TFormDeviceDetailed::ShowDeviceInfo()
{
    // Without a record the labels keep their empty text.
    if (!m_DeviceInfo)
        return;
    // A consistent copy: the refresh pass may be writing the record meanwhile.
    const TDeviceInfo info = TDeviceInfo::CopyOf(m_DeviceInfo);
    m_MemoDeviceName->setPlainText(info.DeviceName);
    const QString number = g_DeviceNumbers.NumberText(info.DeviceId);
    m_LabelNumber->setText(number.isEmpty() ? Tr(TTextId::DevDetailNoNumber)
                                            : FormatText(Tr(TTextId::DevDetailNumber), number));
    // The serial on a line of its own, shortened in the middle only when it cannot fit.
    const QString caption = Tr(TTextId::DevDetailSerial);
    // The serial may take 140 pixels of the 160-pixel pane.
    const int room = kLeftPaneWidth - 20;
    m_LabelSerial->setText(caption + QLatin1Char('\n')
                           + m_LabelSerial->fontMetrics().elidedText(info.DeviceId, Qt::ElideMiddle, room));
    m_LabelSerial->setToolTip(info.DeviceId);
    m_LabelVendor->setText(FormatText(g_SrsLanguage->DevDetailVendor(), info.Vendor));
    m_LabelRelease->setText(FormatText(g_SrsLanguage->DevDetailRelease(), info.AndroidVer));
    m_LabelBattery->setText(FormatText(g_SrsLanguage->DevDetailBattery(), info.Battery));
    m_LabelStorage->setText(FormatText(g_SrsLanguage->DevDetailStorage(), StorageDisplayText(info.Storage)));
}

void TFormDeviceDetailed::StartReadAppList()
{
    m_ListApp->Clear();
    if (!m_DeviceInfo)
        return;
    // The program's device layer supplies the adb client when it exists; otherwise one is built
    // from the program's paths.
    const TAdbClient adb = g_Device ? g_Device->Adb() : TAdbClient(g_AppPaths.ProgramDir, g_AppPaths.PathName);
    const QString serial = m_DeviceInfo->DeviceId;  // never changes once registered
    // The worker writes here and finishes; the dialog reads it after the
    // finished signal, if it still exists.
    struct TResult
    {
        QList<TAppInfo> Apps;
        bool Read = false;
    };
    // The worker lambda and the finished handler both hold copies of this pointer, so the result
    // lives until the last copy is gone.
    auto result = std::make_shared<TResult>();
    QThread* thread = QThread::create([adb, serial, result] {
        const TWorkerGuard guard;
        // While the program is closing the list is not read. Apps then stay empty and Read stays
        // false, and FillAppList shows the read-failed text.
        if (!g_bClosing)
            result->Apps = adb.GetAppList(serial, &result->Read);
    });
    // The thread object deletes itself once it has finished running.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The handler is tied to this dialog, so it runs on the dialog's thread, and its connection
    // goes away if the dialog is destroyed first.
    connect(thread, &QThread::finished, this, [this, result] { FillAppList(result->Apps, result->Read); });
    // The busy state is set before start, so the overlay is already up when the finished signal
    // can arrive.
    SetLoading(true);
    thread->start(QThread::LowPriority);
}

void TFormDeviceDetailed::FillAppList(const QList<TAppInfo>& apps, bool bRead)
{
    SetLoading(false);
    if (apps.isEmpty()) {
        // An empty list means either the tablet has no apps (the read succeeded) or the read
        // failed.
        m_LabelEmpty->setText(bRead ? Tr(TTextId::DevDetailNoApp) : Tr(TTextId::DevDetailReadAppListFailed));
        // The label is placed before it is shown, because the event filter repositions only
        // overlays that are already visible.
        PlaceOverlays();
        m_LabelEmpty->show();
    } else {
        m_LabelEmpty->hide();
    }
    m_ListApp->Clear();
    const QIcon defaultIcon = UiIcon(TUiIcon::DefaultApp);
    m_ListApp->List()->setUpdatesEnabled(false);
    for (const TAppInfo& app : apps) {
        // The name and version come from the library record for the package. When the library has
        // no name, the package name is the caption, and the version may then be empty.
        const TApkInfo library = GetAppByPackage(app.PackageName);
        const QString caption = library.AppInfo.AppName.isEmpty() ? app.PackageName : library.AppInfo.AppName;
        QImage image;
        const bool bIcon = LoadAppIcon(m_strAppIconPath, app.PackageName, &image);
        const int nRow = m_ListApp->AddRow({caption, library.AppInfo.Version, app.PackageName},
                                           bIcon ? QIcon(QPixmap::fromImage(image)) : defaultIcon);
        // The tooltip always shows the package name, even when the caption is the library's app
        // name.
        m_ListApp->List()->topLevelItem(nRow)->setToolTip(colAppName, app.PackageName);
    }
    m_ListApp->List()->setUpdatesEnabled(true);
}

void TFormDeviceDetailed::SetLoading(bool bLoading)
{
    m_bLoading = bLoading;
    m_PanelBusy->setVisible(bLoading);
    if (bLoading)
        PlaceOverlays();
    // While loading, neither the uninstall button nor select-all can act on the list that is being
    // filled.
    m_BtnUninstallApp->setEnabled(!bLoading);
    m_ListApp->SelectAllBox()->setEnabled(!bLoading);
    if (bLoading)
        m_ListApp->List()->viewport()->setCursor(Qt::BusyCursor);
    else
        m_ListApp->List()->viewport()->unsetCursor();
}

void TFormDeviceDetailed::PlaceOverlays()
{
    m_PanelBusy->setGeometry(m_ListApp->List()->viewport()->rect());
    m_LabelEmpty->setGeometry(m_ListApp->List()->viewport()->rect());
}

bool TFormDeviceDetailed::eventFilter(QObject* watched, QEvent* event)
{
    // Only viewport resizes matter, and only while an overlay is showing. A hidden overlay is
    // placed again when it is next shown.
    if (watched == m_ListApp->List()->viewport() && event->type() == QEvent::Resize
        && (m_PanelBusy->isVisible() || m_LabelEmpty->isVisible()))
        PlaceOverlays();
    return QDialog::eventFilter(watched, event);
}

void TFormDeviceDetailed::ActionUninstallApp()
{
    // The package list is rebuilt on every click, so it never carries names from an earlier
    // uninstall.
    m_PackageList.clear();
    const QList<int> rows = m_ListApp->CheckedRows();
    for (int nRow : rows)
        m_PackageList.append(m_ListApp->Cell(nRow, colPackageName));
    // With nothing ticked the operator is told so, and nothing is asked or sent.
    if (m_PackageList.isEmpty()) {
        ShowMsgBox(g_SrsLanguage->DevDetailPromptPleaseSelUninstallApp(), mbOk, this);
        return;
    }
    // The question names the tablet: among identical tablets the number and serial
    // tell which one this is.
    const QString serial = m_DeviceInfo ? m_DeviceInfo->DeviceId : QString();
    const QString number = g_DeviceNumbers.NumberText(serial);
    // With 3 packages, number "12" and serial "ABC", the tablet reads "12 (ABC)". A tablet without
    // a number shows just "ABC".
    const QString question =
        FormatText(Tr(TTextId::DevDetailPromptSureUninstallAppFrom), int(m_PackageList.size()),
                   number.isEmpty() ? serial : number + QStringLiteral(" (") + serial + QLatin1Char(')'));
    // Any answer but Yes leaves the ticks and rows as they are.
    if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes)
        return;
    // The rows go at once, whatever the outcome; the outcome is in the task list.
    m_ListApp->RemoveRows(rows);
    // The receiver gets the record and the package names in the order of the ticked rows.
    emit UninstallDeviceApp(m_DeviceInfo, m_PackageList);
}

void TFormDeviceDetailed::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}
