/*
 * Builds the window shared by the install and uninstall dialogs and switches its app list between
 * the whole library and one group. The constructor only lays out the widgets and wires the
 * signals; nothing is loaded until the first show, which fills the group list and lists every app.
 * A group comes into view through SelectGroup, which sets the header caption, makes the group tab
 * current and calls LoadApps; LoadApps records the listed group in m_strShownGroupId. The subclass
 * supplies each row through AddAppRow and the command through BtnCommandClick.
 */
#include "ui/FormAppSelectBase.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "ui/MenuEntry.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {
// The window has a fixed size, so every pane below is laid out against these pixel sizes.
constexpr int kWindowWidth = 634;
constexpr int kWindowHeight = 451;
// The tabs and the group list share this width, so the left pane keeps one straight edge.
constexpr int kLeftPaneWidth = 129;
constexpr int kGroupColumnWidth = 126;
}  // namespace

// The strip gets the fixed command height and the button is reparented into it with an expanding
// vertical policy. The strip's height therefore decides the button's height, not the button's own
// minimum.
QWidget* CommandBar(QPushButton* button, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(UiMetric::CommandButtonHeight);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    button->setParent(bar);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(button);
    return bar;
}

// "0" stands for every app, which matches the all-apps tab that starts out current.
TFormAppSelectBase::TFormAppSelectBase(const TTexts& texts, const QList<TListColumn>& columns, QWidget* parent)
    : QDialog(parent), m_Texts(texts), m_strShownGroupId(QStringLiteral("0"))
{
    setWindowTitle(texts.Title);
    setFixedSize(kWindowWidth, kWindowHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_PanelTitle = new TTitlePanel(texts.Title, this);
    layout->addWidget(m_PanelTitle);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);

    // Left pane: the two tabs on the menu colour, the group list under them. The
    // list stays outside the coloured panel, whose style sheet would cancel the
    // list's item padding (which takes effect only on items with a border).
    auto* leftLayout = new QVBoxLayout;
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* tabs = new QWidget(this);
    tabs->setFixedWidth(kLeftPaneWidth);
    SetPanelColors(tabs, UiColor::MenuColumn, UiColor::LabelText);
    auto* tabsLayout = new QVBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(0);
    m_TabAllApp = new TMenuEntry(TMenuEntry::mkTab, QIcon(), texts.MenuAllApp, tabs);
    m_TabAppGroup = new TMenuEntry(TMenuEntry::mkTab, QIcon(), texts.MenuAppGroup, tabs);
    for (TMenuEntry* tab : {m_TabAllApp, m_TabAppGroup}) {
        tab->setFixedWidth(kLeftPaneWidth);
        tabsLayout->addWidget(tab);
    }
    leftLayout->addWidget(tabs);
    m_ListGroup = new TCheckListPanel(this);
    m_ListGroup->setFixedWidth(kLeftPaneWidth);
    // The group list has no check boxes and no header. Its second column holds the group id that
    // SelectGroup and RowClicked read back through Cell(nRow, 1).
    m_ListGroup->SetCheckable(false);
    m_ListGroup->SetColumnHeaderVisible(false);
    m_ListGroup->SetGridLines(true);
    // A zero icon size reserves no room for icons, so the group names start at the item padding.
    m_ListGroup->SetIconSize(QSize(0, 0));
    m_ListGroup->SetColumns({{QString(), kGroupColumnWidth}, {QString(), 0}});
    m_ListGroup->List()->setTextElideMode(Qt::ElideRight);
    m_ListGroup->List()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ListGroup->List()->setStyleSheet(
        QStringLiteral("QTreeView::item { padding-left: 6px; border: 1px solid transparent; }"));
    leftLayout->addWidget(m_ListGroup, 1);
    body->addLayout(leftLayout);

    // Right pane: the app list and the command button.
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_ListApp = new TCheckListPanel(this);
    m_ListApp->SetCounterFormat(texts.Counter);
    m_ListApp->SetHeaderCaption(texts.AllAppHeader);
    m_ListApp->SetColumns(columns);
    right->addWidget(m_ListApp, 1);
    m_BtnCommand = new QPushButton(texts.Command, this);
    MarkPrimaryButton(m_BtnCommand);
    right->addWidget(CommandBar(m_BtnCommand, this));
    body->addLayout(right, 1);
    // This layout is kept so that AddAboveCommand can insert above the command strip, which is its
    // last item.
    m_RightPane = right;

    m_TabAllApp->SetCurrent(true);
    connect(m_TabAllApp, &TMenuEntry::clicked, this, &TFormAppSelectBase::TabAllAppClick);
    connect(m_TabAppGroup, &TMenuEntry::clicked, this, &TFormAppSelectBase::TabAppGroupClick);
    // A group the operator selects (click or arrow keys) shows its apps; a click
    // on the group already selected shows it again after the all-apps tab. The
    // list's current row alone (it gets one with the focus) selects nothing.
    connect(m_ListGroup->List(), &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_ListGroup->List()->selectedItems();
        // A cleared selection yields no selected item, so nothing is loaded.
        if (!selected.isEmpty())
            SelectGroup(m_ListGroup->List()->indexOfTopLevelItem(selected.first()));
    });
    connect(m_ListGroup, &TCheckListPanel::RowClicked, this, [this](int nRow) {
        // A click reloads unless the clicked row's group is already listed under the group tab.
        // After the all-apps tab the shown id is "0", so clicking the group that was shown before
        // loads it again.
        if (nRow >= 0 && (m_strShownGroupId != m_ListGroup->Cell(nRow, 1) || !m_TabAppGroup->IsCurrent()))
            SelectGroup(nRow);
    });
    connect(m_BtnCommand, &QPushButton::clicked, this, &TFormAppSelectBase::BtnCommandClick);
}

void TFormAppSelectBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The lists are filled only on the first show, by which time the opener has set
    // m_strAppIconPath. Later shows keep the lists as they are.
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    LoadGroups();
    LoadApps(QStringLiteral("0"));
    m_ListApp->List()->setFocus();
}

void TFormAppSelectBase::LoadGroups()
{
    // Without the blocker, clearing and refilling could emit itemSelectionChanged and call
    // SelectGroup during the load.
    const QSignalBlocker blocker(m_ListGroup->List());
    m_ListGroup->Clear();
    for (const TGroupInfo& group : GetGroupList())
        m_ListGroup->AddRow({group.GroupName, group.GroupId});
    for (int nRow = 0; nRow < m_ListGroup->RowCount(); ++nRow)
        m_ListGroup->List()->topLevelItem(nRow)->setToolTip(0, m_ListGroup->Cell(nRow, 0));
}

void TFormAppSelectBase::LoadApps(const QString& groupId)
{
    // This is set before the rows are added, so the RowClicked check compares against the group
    // now listed.
    m_strShownGroupId = groupId;
    m_ListApp->Clear();
    const QIcon defaultIcon = UiIcon(TUiIcon::DefaultApp);
    // Repaints are held off during the bulk fill. An app whose icon LoadAppIcon cannot load gets
    // the default icon.
    m_ListApp->List()->setUpdatesEnabled(false);
    for (const TApkInfo& app : GetLibraryAppList(groupId)) {
        QImage image;
        const bool bIcon = LoadAppIcon(m_strAppIconPath, app.AppInfo.PackageName, &image);
        AddAppRow(app, bIcon ? QIcon(QPixmap::fromImage(image)) : defaultIcon);
    }
    m_ListApp->List()->setUpdatesEnabled(true);
}

void TFormAppSelectBase::TabAllAppClick()
{
    m_TabAllApp->SetCurrent(true);
    m_TabAppGroup->SetCurrent(false);
    m_ListApp->SetHeaderCaption(m_Texts.AllAppHeader);
    // No group is the shown one any more.
    {
        // Only the selection is cleared here, and the blocker keeps that from reaching the
        // selection slot.
        const QSignalBlocker blocker(m_ListGroup->List());
        m_ListGroup->List()->clearSelection();
    }
    LoadApps(QStringLiteral("0"));
}

void TFormAppSelectBase::TabAppGroupClick()
{
    m_TabAppGroup->SetCurrent(true);
    m_TabAllApp->SetCurrent(false);
}

void TFormAppSelectBase::SelectGroup(int nRow)
{
    // A row outside the list is ignored, for example -1 when indexOfTopLevelItem does not find the
    // item.
    if (nRow < 0 || nRow >= m_ListGroup->RowCount())
        return;
    m_ListApp->SetHeaderCaption(m_ListGroup->Cell(nRow, 0));
    TabAppGroupClick();
    LoadApps(m_ListGroup->Cell(nRow, 1));
}

void TFormAppSelectBase::AddAboveCommand(QWidget* widget)
{
    // count() - 1 is the command strip, so each added widget lands just above it. Several calls
    // stack in the order they are made.
    m_RightPane->insertWidget(m_RightPane->count() - 1, widget);
}

QStringList TFormAppSelectBase::CheckedCells(int nColumn) const
{
    QStringList cells;
    // The texts follow the order of CheckedRows, one per ticked row.
    for (int nRow : m_ListApp->CheckedRows())
        cells.append(m_ListApp->Cell(nRow, nColumn));
    return cells;
}

void TFormAppSelectBase::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}
