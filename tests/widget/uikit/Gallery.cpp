// Renders the kit for people to look at: a contact sheet of every icon and
// picture (icons.png) and one PNG per shared widget, into the folder given.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QFormLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "ui/CheckListPanel.h"
#include "ui/MenuEntry.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

// One heading's worth of icons on the contact sheet; bOnBlue paints each icon's backing in the
// title-bar colour instead of the menu-column colour, because white title-bar icons would vanish
// on a light fill.
struct TSection
{
    QString Title;
    QList<TUiIcon> Icons;
    bool bOnBlue = false;
};

const char* IconName(TUiIcon icon)
{
    // The resource's base name is the name people search the guide for.
    static QByteArray s_Name;
    s_Name = QFileInfo(UiIconResource(icon)).baseName().toLatin1();
    return s_Name.constData();
}

// nScale > 1 draws every icon larger (vector-sharp), to judge its drawing.
QImage ContactSheet(int nScale)
{
    // The list order is the top-to-bottom order on the sheet, and the sizing pass below walks the
    // same list.
    const QList<TSection> sections = {
        {"Main menu (48) and refresh (20)",
         {TUiIcon::MenuInstallApp, TUiIcon::MenuUninstallApp, TUiIcon::MenuSendFile, TUiIcon::MenuDeleteFile,
          TUiIcon::MenuShutdown, TUiIcon::Refresh}},
        {"Title bar (32, white on the bar), logo and window icon",
         {TUiIcon::TitleSettings, TUiIcon::TitleTasks, TUiIcon::TitleLanguage, TUiIcon::Logo, TUiIcon::AppWindow},
         true},
        {"File kinds (32), in TResType order",
         {TUiIcon::FileVideo, TUiIcon::FileAudio, TUiIcon::FileImage, TUiIcon::FileWord, TUiIcon::FileExcel,
          TUiIcon::FilePpt, TUiIcon::FileArchive, TUiIcon::FileText, TUiIcon::FileOther, TUiIcon::FileFolder,
          TUiIcon::FilePdf}},
        {"Settings menu (32)",
         {TUiIcon::SettingAppManage, TUiIcon::SettingGroupManage, TUiIcon::SettingFileManage, TUiIcon::SettingOptions,
          TUiIcon::SettingPassword, TUiIcon::SettingDeviceNo}},
        {"Apps: default app icon (32), app management (48)", {TUiIcon::DefaultApp, TUiIcon::AppManage}},
    };
    // Only the cell width grows with nScale; margins and heading height stay fixed. At scale 1 the
    // sheet is 24*2 + 150*6 = 948 pixels wide, at scale 2 it is 1848.
    const int nCellW = 150 * nScale, nColumns = 6, nMargin = 24, nHeading = 34;
    const QPixmap hint = UiPicture(TUiPicture::TaskHint);
    const QPixmap login = UiPicture(TUiPicture::LoginBackground);

    // The height is summed before any drawing because the QImage size is fixed when it is built;
    // this pass must stay in step with the drawing loop and the two picture sections that follow
    // it, or the sheet will be cut off or padded. A row is the section's tallest scaled icon plus
    // 44, so the first section (six icons, tallest 48 at scale 1) adds 34 + 1 * 92 = 126.
    int nHeight = nMargin;
    for (const TSection& section : sections) {
        int nMax = 0;
        for (TUiIcon icon : section.Icons)
            nMax = qMax(nMax, UiIconSize(icon).height() * nScale);
        // Rounds up so a partial last row still counts: the eleven file kinds in six columns take
        // 2 rows.
        const int nRows = int((section.Icons.size() + nColumns - 1) / nColumns);
        nHeight += nHeading + nRows * (nMax + 44);
    }
    // Reserves the two trailing picture sections: heading, the 94-high hint and a 30 gap, then
    // heading, the 373-high login picture, and the bottom margin. Change this together with the
    // drawing steps at the end.
    nHeight += nHeading + 94 + 30 + nHeading + 373 + nMargin;
    const int nWidth = nMargin * 2 + nCellW * nColumns;

    // The image is cleared to white so icon pixels that the cell fill does not cover show against
    // white.
    QImage image(nWidth, nHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = nMargin;
    // Draws a section title with a separator line under it, then moves y down by nHeading. y is
    // captured by reference, so the lambda and the section loop advance the same cursor.
    auto heading = [&](const QString& text) {
        painter.setFont(InterfaceFont(16, true));
        painter.setPen(UiColor::TitleBar);
        painter.drawText(QRect(nMargin, y, nWidth - 2 * nMargin, nHeading - 8), Qt::AlignLeft | Qt::AlignBottom, text);
        painter.setPen(UiColor::Separator);
        painter.drawLine(nMargin, y + nHeading - 4, nWidth - nMargin, y + nHeading - 4);
        y += nHeading;
    };
    for (const TSection& section : sections) {
        heading(section.Title);
        int nMax = 0;
        for (TUiIcon icon : section.Icons)
            nMax = qMax(nMax, UiIconSize(icon).height() * nScale);
        const int nRowH = nMax + 44;
        for (int n = 0; n < section.Icons.size(); ++n) {
            const TUiIcon icon = section.Icons.at(n);
            // Cells fill left to right: icon n goes to column n % 6 and row n / 6, so n = 7 lands
            // in column 1 of the second row.
            const QRect cell(nMargin + (n % nColumns) * nCellW, y + (n / nColumns) * nRowH, nCellW, nRowH);
            const QSize size = UiIconSize(icon) * nScale;
            // Each icon is centred across its cell. Vertically it is pushed down by half its
            // shortfall from the tallest icon, so all icons in a row share a centre line: with
            // nMax 48, a 32-high icon starts at top + 8 + 8.
            const QRect box(cell.center().x() - size.width() / 2, cell.top() + 8 + (nMax - size.height()) / 2,
                            size.width(), size.height());
            // The backing extends 6 pixels past the icon on every side so the icon's edges can be
            // judged against it.
            if (section.bOnBlue)
                painter.fillRect(box.adjusted(-6, -6, 6, 6), UiColor::TitleBar);
            else
                painter.fillRect(box.adjusted(-6, -6, 6, 6), UiColor::MenuColumn);
            // The pixmap is requested at the scaled width rather than drawn small and enlarged
            // afterwards.
            painter.drawPixmap(box.topLeft(), UiPixmap(icon, size.width()));
            painter.setFont(InterfaceFont(12));
            painter.setPen(QColor(60, 70, 80));
            // The name sits nMax + 18 below the cell top in a 20-high strip, which ends inside the
            // row height of nMax + 44.
            painter.drawText(QRect(cell.left(), cell.top() + nMax + 18, cell.width(), 20), Qt::AlignCenter,
                             QString::fromLatin1(IconName(icon)));
        }
        // Moves y by the same rounded-up row count that the sizing pass used.
        y += int((section.Icons.size() + nColumns - 1) / nColumns) * nRowH;
    }
    // The grey panel (y + 6 to y + 116) and the picture drawn at y + 14 both end inside the 94 +
    // 30 reserved for this section.
    heading("Task hint picture (194 x 94), pointer tip at (140, 0)");
    painter.fillRect(QRect(nMargin, y + 6, 260, 110), QColor(250, 250, 250));
    painter.drawPixmap(nMargin + 20, y + 14, hint);
    y += 94 + 30;
    heading("Login background (600 x 373)");
    painter.drawPixmap(nMargin, y, login);
    return image;
}

// Prints one "wrote" or "FAILED" line per file and returns the outcome so main can fold every save
// into one exit status.
bool Save(const QImage& image, const QString& path)
{
    const bool bOk = image.save(path);
    std::printf("%s %s\n", bOk ? "wrote" : "FAILED", qPrintable(path));
    return bOk;
}

// The widget is shown and pending events are processed before the grab, so its layout and first
// paint have happened.
bool Save(QWidget* widget, const QString& path)
{
    widget->show();
    QApplication::processEvents();
    return Save(widget->grab().toImage(), path);
}

// Delivers a synthetic enter event at (5, 5) without moving the cursor; the cursor is parked far
// away in main, so this is the only hover a picture shows.
void Hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}

}  // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the gallery runs without a display, while a platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyAppStyle(app);
    QCursor::setPos(QPoint(5000, 5000));  // no accidental hover on windows at the corner
    // Exit code 2 means bad usage, 1 means at least one file failed to save, and 0 means every
    // file was written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: uikit_gallery <folder> [icon scale]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    // A non-numeric or zero scale reads as 0 from toInt and becomes 1, so in that case no enlarged
    // sheet is written.
    const int nScale = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 1;
    // The scale-1 sheet is always written; for example, a scale of 3 also writes icons-x3.png.
    bool bOk = Save(ContactSheet(1), dir + "/icons.png");
    if (nScale > 1)
        bOk &= Save(ContactSheet(nScale), dir + QString("/icons-x%1.png").arg(nScale));

    // Title bar with logo, caption and three icons.
    TTitlePanel title(QString::fromUtf8("平板管理系统 Velmora"));
    title.resize(700, UiMetric::TitleBarHeight);
    title.SetLogo(UiPixmap(TUiIcon::Logo));
    title.AddIcon(UiIcon(TUiIcon::TitleSettings), QString::fromUtf8("系统设置"));
    title.AddIcon(UiIcon(TUiIcon::TitleTasks), QString::fromUtf8("任务详情"));
    title.AddIcon(UiIcon(TUiIcon::TitleLanguage), QString::fromUtf8("选择语言"));
    bOk &= Save(&title, dir + "/title-panel.png");

    // Main menu column with the refresh button; the second entry hovered.
    QWidget column;
    // Fills the background with the palette's window colour so the grab shows the menu-column blue
    // rather than the default window colour.
    column.setAutoFillBackground(true);
    QPalette palette = column.palette();
    palette.setColor(QPalette::Window, UiColor::MenuColumn);
    column.setPalette(palette);
    column.setFixedSize(UiMetric::MenuColumnWidth, 380);
    // This list is reused for the main-window picture further down.
    const QList<QPair<TUiIcon, const char*>> menu = {{TUiIcon::MenuInstallApp, "安装应用"},
                                                     {TUiIcon::MenuUninstallApp, "卸载应用"},
                                                     {TUiIcon::MenuSendFile, "分发文件"},
                                                     {TUiIcon::MenuDeleteFile, "回收文件"},
                                                     {TUiIcon::MenuShutdown, "关机"}};
    QList<TMenuEntry*> entries;
    for (int n = 0; n < menu.size(); ++n) {
        auto* entry =
            new TMenuEntry(TMenuEntry::mkMainMenu, UiIcon(menu[n].first), QString::fromUtf8(menu[n].second), &column);
        // The entries are stacked by hand, each MenuEntryHeight below the last, with no layout.
        entry->move(0, n * UiMetric::MenuEntryHeight);
        entries.append(entry);
    }
    auto* refresh = new QPushButton(UiIcon(TUiIcon::Refresh), QString::fromUtf8("刷新"), &column);
    // Pins the button 10 pixels above the bottom of the 380-high column: y = 380 - 31 - 10 = 339.
    refresh->setGeometry(10, 380 - 31 - 10, 125, 31);
    column.show();
    // The entry is hovered after column.show(), so the enter event reaches a visible widget.
    Hover(entries[1]);
    bOk &= Save(&column, dir + "/menu-column.png");

    // Settings menu (side entries) and the two tabs.
    QWidget side;
    side.setAutoFillBackground(true);
    // Shares the column's palette, so both menus have the same blue.
    side.setPalette(palette);
    auto* sideLayout = new QVBoxLayout(&side);
    sideLayout->setContentsMargins(0, 8, 0, 8);
    sideLayout->setSpacing(0);
    const QList<QPair<TUiIcon, const char*>> settings = {
        {TUiIcon::SettingAppManage, "应用管理"},  {TUiIcon::SettingGroupManage, "分组管理"},
        {TUiIcon::SettingFileManage, "文件管理"}, {TUiIcon::SettingOptions, "参数设置"},
        {TUiIcon::SettingPassword, "修改密码"},   {TUiIcon::SettingDeviceNo, "Tablet numbers"}};
    QList<TMenuEntry*> sideEntries;
    for (const auto& item : settings) {
        // The entries are created without a parent; adding them to the layout that is set on side
        // makes them its children.
        auto* entry = new TMenuEntry(TMenuEntry::mkSideMenu, UiIcon(item.first), QString::fromUtf8(item.second));
        sideLayout->addWidget(entry);
        sideEntries.append(entry);
    }
    // Entry 0 is current and entry 2 is hovered, so one picture shows the current, hovered and
    // plain states together.
    sideEntries[0]->SetCurrent(true);
    sideLayout->addSpacing(16);
    auto* tabAll = new TMenuEntry(TMenuEntry::mkTab, QIcon(), QString::fromUtf8("全部应用"));
    auto* tabGroup = new TMenuEntry(TMenuEntry::mkTab, QIcon(), QString::fromUtf8("应用分组"));
    tabAll->SetCurrent(true);
    sideLayout->addWidget(tabAll);
    sideLayout->addWidget(tabGroup);
    side.setFixedWidth(140);
    side.show();
    Hover(sideEntries[2]);
    bOk &= Save(&side, dir + "/side-menu.png");

    // Check-box list as in the install dialog.
    TCheckListPanel list;
    list.resize(505, 300);
    list.SetCounterFormat(QString::fromUtf8("已选%d个"));
    list.SetHeaderCaption(QString::fromUtf8("全部应用"));
    // The last two columns are given width 0, while every row below still supplies four values.
    list.SetColumns(
        {{QString::fromUtf8("应用名称"), 410}, {QString::fromUtf8("分组"), 80}, {"GroupId", 0}, {"AppId", 0}});
    list.AddRow({QString::fromUtf8("[数学练习].apk"), QString::fromUtf8("数学"), "1", "11"},
                UiIcon(TUiIcon::DefaultApp));
    list.AddRow({"Reader 2.4.apk", QString::fromUtf8("语文"), "2", "12"}, UiIcon(TUiIcon::DefaultApp));
    list.AddRow({QString::fromUtf8("英语单词.apk"), "English", "3", "13"}, UiIcon(TUiIcon::DefaultApp));
    list.AddRow({"Calculator.apk", "", "0", "14"}, UiIcon(TUiIcon::DefaultApp));
    list.show();
    // Rows 0 and 2 are checked and row 1 is current, so the picture shows checked, current and
    // plain rows.
    list.SetRowChecked(0, true);
    list.SetRowChecked(2, true);
    list.SetCurrentRow(1);
    bOk &= Save(&list, dir + "/check-list.png");

    // The file list with file-kind icons.
    TCheckListPanel files;
    files.resize(560, 460);
    files.SetCounterFormat(QString::fromUtf8("已选%d个"));
    files.SetHeaderCaption(QString::fromUtf8("全部文件"));
    files.SetColumns({{QString::fromUtf8("文件名称"), 430}, {QString::fromUtf8("大小"), 100}});
    // The loop runs over kinds.size() and indexes names by the same n, so names must have at least
    // as many entries as there are kinds. Entry 9 is the folder, which gets a blank size.
    const QList<QIcon> kinds = FileKindIconList();
    const char* names[] = {"lesson.mp4", "note.mp3",   "photo.jpg", "plan.docx", "scores.xlsx", "talk.pptx",
                           "pack.zip",   "readme.txt", "data.bin",  "课件",      "manual.pdf"};
    for (int n = 0; n < kinds.size(); ++n)
        files.AddRow({QString::fromUtf8(names[n]), n == 9 ? QString() : QString("%1.2%2M").arg(n + 1).arg(n)},
                     kinds.at(n));
    files.show();
    // Checks every row through the select-all box, then unchecks row 3, so the counter shows all
    // rows but one.
    files.SelectAllBox()->click();
    files.SetRowChecked(3, false);
    bOk &= Save(&files, dir + "/file-list.png");

    // A plain list with grid lines (group list).
    TCheckListPanel groups;
    groups.resize(160, 160);
    // A plain list: no check boxes, grid lines on, no header, zero-size icons, and a second column
    // of width 0 whose value is "1" in every row.
    groups.SetCheckable(false);
    groups.SetGridLines(true);
    groups.SetColumnHeaderVisible(false);
    groups.SetIconSize(QSize(0, 0));
    groups.SetColumns({{"GroupName", 126}, {"GroupId", 0}});
    for (const char* name : {"数学", "语文", "English", "科学"})
        groups.AddRow({QString::fromUtf8(name), "1"});
    groups.SetCurrentRow(1);
    bOk &= Save(&groups, dir + "/group-list.png");

    // Controls under the application style sheet.
    QWidget form;
    form.resize(420, 300);
    auto* formLayout = new QFormLayout(&form);
    // The range 3 to 100 and the value 10 show an ordinary setting inside its limits.
    auto* spin = new QSpinBox;
    spin->setRange(3, 100);
    spin->setValue(10);
    formLayout->addRow(QString::fromUtf8("线程数量"), spin);
    formLayout->addRow(QString::fromUtf8("资源目录"), new QLineEdit("syncfile"));
    auto* pwd = new QLineEdit("416203");
    pwd->setEchoMode(QLineEdit::Password);
    formLayout->addRow(QString::fromUtf8("原密码"), pwd);
    auto* check = new QCheckBox(QString::fromUtf8("已选3个"));
    check->setChecked(true);
    formLayout->addRow(QString(), check);
    formLayout->addRow(QString(), new QCheckBox("Unchecked box"));
    auto* primary = new QPushButton(QString::fromUtf8("确定"));
    // The primary, plain and disabled buttons together show the three button looks under the style
    // sheet.
    MarkPrimaryButton(primary);
    formLayout->addRow(QString(), primary);
    auto* secondary = new QPushButton(QString::fromUtf8("全选"));
    formLayout->addRow(QString(), secondary);
    auto* disabled = new QPushButton(QString::fromUtf8("取消选择"));
    disabled->setEnabled(false);
    formLayout->addRow(QString(), disabled);
    bOk &= Save(&form, dir + "/controls.png");

    // Message boxes, the language menu and the number grid under the style sheet.
    QMessageBox question(QMessageBox::Question, "Velmora", QString::fromUtf8("确定要关闭选中的平板吗？"),
                         QMessageBox::Yes | QMessageBox::No);
    // Save shows the message box with show(), not exec(), so no modal loop blocks the program.
    bOk &= Save(&question, dir + "/message-box.png");
    QMenu languages;
    QAction* chinese = languages.addAction(QString::fromUtf8("中文"));
    chinese->setCheckable(true);
    chinese->setChecked(true);
    languages.addAction("English")->setCheckable(true);
    // The menu is popped up and events are processed before the grab, so it is laid out. It is
    // grabbed directly, then closed so it does not stay open.
    languages.popup(QPoint(100, 100));
    QApplication::processEvents();
    bOk &= Save(languages.grab().toImage(), dir + "/language-menu.png");
    languages.close();
    QTableWidget grid(4, 4);
    grid.resize(460, 170);
    grid.setHorizontalHeaderLabels(
        {QString(), QString::fromUtf8("设备序列号"), QString::fromUtf8("设备编号"), QString::fromUtf8("连接状态")});
    grid.verticalHeader()->hide();
    // These widths add up to 431, which fits in the 460-wide table.
    const int widths[] = {40, 193, 100, 98};
    for (int n = 0; n < 4; ++n)
        grid.setColumnWidth(n, widths[n]);
    const char* serials[] = {"R52N30ABCDE", "emulator-5554", "127.0.0.1:7001", "HT7A1B2C3"};
    for (int row = 0; row < 4; ++row) {
        // Row 2 has no device number and row 3 no connection status, so blank cells appear too.
        grid.setRowHeight(row, 20);
        grid.setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        grid.setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(serials[row])));
        grid.setItem(row, 2, new QTableWidgetItem(row == 2 ? QString() : QString::number(row + 3)));
        grid.setItem(row, 3, new QTableWidgetItem(row == 3 ? QString() : QString::fromUtf8("已连接")));
    }
    bOk &= Save(&grid, dir + "/number-grid.png");

    // Task hint as the main window shows it, with its text at the top right.
    QWidget hintHost;
    // The host has the picture's exact size, and the wrapped text fills its right part from (56,
    // 26).
    hintHost.resize(194, 94);
    auto* hintPicture = new QLabel(&hintHost);
    hintPicture->setPixmap(UiPicture(TUiPicture::TaskHint));
    hintPicture->setGeometry(0, 0, 194, 94);
    auto* hintText = new QLabel(QString::fromUtf8("在这里查看任务详情"), &hintHost);
    hintText->setWordWrap(true);
    hintText->setGeometry(56, 26, 130, 56);
    hintText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bOk &= Save(&hintHost, dir + "/task-hint.png");

    // The login background with the roles the dialog places on it.
    QWidget login;
    login.setFixedSize(600, 373);
    auto* background = new QLabel(&login);
    background->setPixmap(UiPicture(TUiPicture::LoginBackground));
    background->setGeometry(0, 0, 600, 373);
    // Makes a white-text label on the login widget with the given font and geometry; the login
    // widget owns each label.
    auto whiteLabel = [&login](const QString& text, const QRect& rect, const QFont& font) {
        auto* label = new QLabel(text, &login);
        label->setFont(font);
        SetTextColor(label, Qt::white);
        label->setGeometry(rect);
        return label;
    };
    whiteLabel("Velmora", QRect(48, 44, 300, 44), InterfaceFont(30, true));
    whiteLabel(QString::fromUtf8("多平板批量管理系统 V2.0"), QRect(48, 96, 300, 24), InterfaceFont(15));
    whiteLabel(QString::fromUtf8("请输入密码："), QRect(48, 172, 200, 26), InterfaceFont(16));
    auto* box = new QLineEdit("416203", &login);
    box->setEchoMode(QLineEdit::Password);
    box->setGeometry(52, 208, 256, 32);
    // The box has no background or border, so the login picture shows through behind the dots.
    box->setStyleSheet("QLineEdit { background: transparent; border: none; color: white; font-size: 18px; }");
    whiteLabel(QString::fromUtf8("登录"), QRect(48, 280, 80, 30), InterfaceFont(18, true));
    whiteLabel(QString::fromUtf8("取消"), QRect(140, 280, 80, 30), InterfaceFont(18));
    bOk &= Save(&login, dir + "/login.png");

    // The pieces together as the main window arranges them, with the task hint
    // placed under the task-details icon.
    QWidget main;
    main.setFixedSize(1059, 664);
    main.setAutoFillBackground(true);
    auto* mainTitle = new TTitlePanel("Velmora", &main);
    mainTitle->setGeometry(0, 0, main.width(), UiMetric::TitleBarHeight);
    mainTitle->SetLogo(UiPixmap(TUiIcon::Logo));
    mainTitle->AddIcon(UiIcon(TUiIcon::TitleSettings), QString::fromUtf8("系统设置"));
    const int nTaskIcon = mainTitle->AddIcon(UiIcon(TUiIcon::TitleTasks), QString::fromUtf8("任务详情"));
    mainTitle->AddIcon(UiIcon(TUiIcon::TitleLanguage), QString::fromUtf8("选择语言"));
    auto* mainColumn = new QWidget(&main);
    mainColumn->setAutoFillBackground(true);
    mainColumn->setPalette(palette);
    // The column runs from below the title bar down to the status line: 664 minus both their
    // heights.
    mainColumn->setGeometry(0, UiMetric::TitleBarHeight, UiMetric::MenuColumnWidth,
                            main.height() - UiMetric::TitleBarHeight - UiMetric::StatusLineHeight);
    for (int n = 0; n < menu.size(); ++n) {
        auto* entry = new TMenuEntry(TMenuEntry::mkMainMenu, UiIcon(menu[n].first), QString::fromUtf8(menu[n].second),
                                     mainColumn);
        entry->move(0, n * UiMetric::MenuEntryHeight);
    }
    auto* mainRefresh = new QPushButton(UiIcon(TUiIcon::Refresh), QString::fromUtf8("刷新"), mainColumn);
    // Here the button sits 12 pixels above the column's bottom, measured from the column's real
    // height.
    mainRefresh->setGeometry(10, mainColumn->height() - 31 - 12, 125, 31);
    auto* status = new QWidget(&main);
    SetPanelColors(status, UiColor::StatusLine, UiColor::StatusText);
    status->setGeometry(0, main.height() - UiMetric::StatusLineHeight, main.width(), UiMetric::StatusLineHeight);
    auto* count = new QLabel(QString::fromUtf8("共有0台设备，已选0台"), status);
    count->setGeometry(10, 0, 400, UiMetric::StatusLineHeight);
    auto* copyright = new QLabel(QString::fromUtf8("Copyright (C) Corvane 版权所有"), status);
    copyright->setGeometry(main.width() - 410, 0, 400, UiMetric::StatusLineHeight);
    copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The client area is everything right of the menu column and between the title bar and the
    // status line.
    const QRect client(UiMetric::MenuColumnWidth, UiMetric::TitleBarHeight, main.width() - UiMetric::MenuColumnWidth,
                       main.height() - UiMetric::TitleBarHeight - UiMetric::StatusLineHeight);
    auto* prompt = new QLabel(QString::fromUtf8("没检测到平板"), &main);
    prompt->setFont(InterfaceFont(UiMetric::PromptFontPx));
    SetTextColor(prompt, UiColor::PromptText);
    prompt->setAlignment(Qt::AlignCenter);
    // Centres a 497 by 55 box in the client area.
    prompt->setGeometry(client.left() + (client.width() - 497) / 2, client.top() + (client.height() - 55) / 2, 497, 55);
    // The window is shown and events are processed before IconRect is asked, so the title panel
    // has placed its icons and the rectangle is a real one.
    main.show();
    QApplication::processEvents();
    const QRect taskIcon = mainTitle->IconRect(nTaskIcon, &main);
    auto* mainHint = new QLabel(&main);
    mainHint->setPixmap(UiPicture(TUiPicture::TaskHint));
    // Shifts the picture left by the pointer offset so its tip sits under the centre of the task
    // icon, 2 pixels below the bar.
    mainHint->setGeometry(taskIcon.center().x() - UiMetric::TaskHintPointerX, UiMetric::TitleBarHeight + 2, 194, 94);
    auto* mainHintText = new QLabel(QString::fromUtf8("在这里查看任务详情"), mainHint);
    mainHintText->setWordWrap(true);
    mainHintText->setGeometry(56, 26, 130, 56);
    // The hint is created after main.show(), and a child added to a widget that is already shown
    // stays hidden until it is shown itself.
    mainHint->show();
    bOk &= Save(&main, dir + "/main-window.png");

    // Returns 0 only when every Save above succeeded, because each result was ANDed into bOk.
    return bOk ? 0 : 1;
}
