/*
 * Sets the program's look from one place: fonts, the application style, palette and style sheet,
 * helpers that restyle single widgets, and lookups from the TUiIcon and TUiPicture enums to SVG
 * files in the Qt resource system. kIcons and kPictures are indexed directly by enum value, so
 * their rows must follow the enums' declaration order; InfoOf asserts this in debug builds.
 * Functions that load resources first call InitUiResources, which registers the resource library
 * once per process.
 */
#include "ui/UiStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QWidget>

// The icons and pictures live in a static library: nothing would pull its
// registration into the program unless someone names it.
static void InitUiResources()
{
    // A function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const bool bDone = [] {
        Q_INIT_RESOURCE(kestro);
        return true;
    }();
    Q_UNUSED(bDone);
}

namespace {

struct TIconInfo
{
    TUiIcon Icon;
    const char* Name;  // file below :/icons/, without ".svg"
    // The default square size in pixels, used by UiIconSize and by UiPixmap when no size is given.
    int Size;
};

// One row per icon, in declaration order of TUiIcon.
const TIconInfo kIcons[] = {
    {TUiIcon::MenuInstallApp, "menu-install-app", 48},
    {TUiIcon::MenuUninstallApp, "menu-uninstall-app", 48},
    {TUiIcon::MenuSendFile, "menu-send-file", 48},
    {TUiIcon::MenuDeleteFile, "menu-delete-file", 48},
    {TUiIcon::MenuShutdown, "menu-shutdown", 48},
    {TUiIcon::Refresh, "refresh", 20},
    {TUiIcon::TitleSettings, "title-settings", 32},
    {TUiIcon::TitleTasks, "title-tasks", 32},
    {TUiIcon::TitleLanguage, "title-language", 32},
    {TUiIcon::Logo, "logo", 32},
    {TUiIcon::AppWindow, "app-window", 64},
    {TUiIcon::FileVideo, "file-video", 32},
    {TUiIcon::FileAudio, "file-audio", 32},
    {TUiIcon::FileImage, "file-image", 32},
    {TUiIcon::FileWord, "file-word", 32},
    {TUiIcon::FileExcel, "file-excel", 32},
    {TUiIcon::FilePpt, "file-ppt", 32},
    {TUiIcon::FileArchive, "file-archive", 32},
    {TUiIcon::FileText, "file-text", 32},
    {TUiIcon::FileOther, "file-other", 32},
    {TUiIcon::FileFolder, "file-folder", 32},
    {TUiIcon::FilePdf, "file-pdf", 32},
    {TUiIcon::SettingAppManage, "setting-app-manage", 32},
    {TUiIcon::SettingGroupManage, "setting-group-manage", 32},
    {TUiIcon::SettingFileManage, "setting-file-manage", 32},
    {TUiIcon::SettingOptions, "setting-options", 32},
    {TUiIcon::SettingPassword, "setting-password", 32},
    {TUiIcon::SettingDeviceNo, "setting-device-no", 32},
    {TUiIcon::DefaultApp, "default-app", 32},
    {TUiIcon::AppManage, "app-manage", 48},
};

const TIconInfo& InfoOf(TUiIcon icon)
{
    const auto nIndex = static_cast<size_t>(icon);
    // Direct indexing relies on the table being in enum order; Q_ASSERT checks this only in debug
    // builds.
    Q_ASSERT(nIndex < std::size(kIcons) && kIcons[nIndex].Icon == icon);
    return kIcons[nIndex];
}

struct TPictureInfo
{
    TUiPicture Picture;
    const char* Name;
    // The logical size at which UiPicture renders the picture.
    QSize Size;
};

const TPictureInfo kPictures[] = {
    {TUiPicture::TaskHint, "task-hint", {194, 94}},
    {TUiPicture::LoginBackground, "login-background", {600, 373}},
};

const TPictureInfo& InfoOf(TUiPicture picture)
{
    const auto nIndex = static_cast<size_t>(picture);
    Q_ASSERT(nIndex < std::size(kPictures) && kPictures[nIndex].Picture == picture);
    return kPictures[nIndex];
}

QString Rgb(const QColor& c)
{
    // The "#rrggbb" form used to substitute colours into the style sheet.
    return c.name(QColor::HexRgb);
}

}  // namespace

QFont InterfaceFont(int nPixelSize, bool bBold)
{
    QFont font(QString::fromLatin1(kInterfaceFontFamily));
    // A pixel size rather than a point size keeps the text height fixed in pixels, whatever the
    // screen's DPI setting.
    font.setPixelSize(nPixelSize);
    font.setBold(bBold);
    // Latin text inside Chinese captions stays in the same face rather than a
    // sans-serif substitute with other metrics.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont TileFont(int nPixelSize, bool bBold)
{
    QFont font(QString::fromLatin1(kTileFontFamily));
    // Where Calibri is not installed its metric twin Carlito stands in; Chinese
    // tablet names fall back to the Simplified Chinese face. (With a family list
    // Qt takes the first installed family, so the twin must be named.)
    font.setFamilies(
        {QString::fromLatin1(kTileFontFamily), QStringLiteral("Carlito"), QString::fromLatin1(kInterfaceFontFamily)});
    font.setPixelSize(nPixelSize);
    font.setBold(bBold);
    return font;
}

QString AppStyleSheet()
{
    // Registers the resources first, because the sheet refers to images under :/icons/style/.
    InitUiResources();
    // Placeholders keep the colours in one place (UiColor) and the text readable.
    QString css = QStringLiteral(R"CSS(
QToolTip { color: @text; background: #ffffff; border: 1px solid @line; padding: 4px 6px; }

/* Buttons: secondary by default, filled blue when marked primary. */
QPushButton {
    background: #ffffff; border: 1px solid #b7c6d6; border-radius: 4px;
    padding: 4px 16px; min-height: 22px; color: @text;
}
QPushButton:hover { border-color: @accent; color: @blue; background: #f4f9ff; }
QPushButton:pressed { background: @menu; }
QPushButton:focus { border-color: @accent; }
QPushButton:disabled { color: #a0a8b0; border-color: #d6dde5; background: #f6f8fa; }
QPushButton[kestroRole="primary"] {
    background: @blue; border: 1px solid @blue; color: #ffffff; font-weight: bold;
}
QPushButton[kestroRole="primary"]:hover { background: @accent; border-color: @accent; color: #ffffff; }
QPushButton[kestroRole="primary"]:pressed { background: #0b5a97; border-color: #0b5a97; }
QPushButton[kestroRole="primary"]:disabled { background: #9fbcd6; border-color: #9fbcd6; color: #eef4fa; }

/* Check boxes, in dialogs and in list rows alike. */
QCheckBox { spacing: 8px; background: transparent; }
QCheckBox::indicator, QAbstractItemView::indicator { width: 18px; height: 18px; }
QCheckBox::indicator:unchecked, QAbstractItemView::indicator:unchecked { image: url(:/icons/style/check-off.svg); }
QCheckBox::indicator:unchecked:hover, QAbstractItemView::indicator:unchecked:hover { image: url(:/icons/style/check-off-hover.svg); }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { image: url(:/icons/style/check-on.svg); }
QCheckBox::indicator:checked:hover, QAbstractItemView::indicator:checked:hover { image: url(:/icons/style/check-on-hover.svg); }
QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled { image: url(:/icons/style/check-disabled.svg); }

/* Text boxes. */
QLineEdit, QSpinBox, QComboBox, QPlainTextEdit, QTextEdit {
    background: #ffffff; border: 1px solid #b7c6d6; border-radius: 4px;
    selection-background-color: @accent; selection-color: #ffffff;
}
QLineEdit, QSpinBox, QComboBox { padding: 3px 6px; min-height: 22px; }
QLineEdit:hover, QSpinBox:hover, QComboBox:hover { border-color: #7fa7cc; }
QLineEdit:focus, QSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: @accent; }
QLineEdit:disabled, QSpinBox:disabled, QComboBox:disabled { background: #f3f5f7; color: #a0a8b0; }
QSpinBox { padding-right: 24px; }
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border; width: 22px; border-left: 1px solid #d6dde5; background: #f4f7fb;
}
QSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 4px; }
QSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 4px; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: @menu; }
QSpinBox::up-arrow { image: url(:/icons/style/arrow-up.svg); width: 10px; height: 6px; }
QSpinBox::down-arrow, QComboBox::down-arrow { image: url(:/icons/style/arrow-down.svg); width: 10px; height: 6px; }
QComboBox::drop-down { border: none; width: 24px; }

/* Report lists and their column headers. */
QTreeView, QListView, QTableView {
    background: #ffffff; border: 1px solid #d3dce6; outline: 0;
    selection-background-color: #cfe5fc; selection-color: @text;
    alternate-background-color: #f7fafd; gridline-color: @grid;
}
QTreeView::item:hover, QListView::item:hover { background: #eef5fd; }
QTreeView::item:selected, QListView::item:selected { background: #cfe5fc; color: @text; }
QHeaderView { background: #f4f7fb; }
QHeaderView::section {
    background: #f4f7fb; color: #3c4650; padding: 0px 8px; min-height: 28px;
    border: none; border-right: 1px solid @grid; border-bottom: 1px solid @line;
}
QHeaderView::section:hover { background: #eaf2fb; }
QTableCornerButton::section { background: #f4f7fb; border: none; border-bottom: 1px solid @line; }

/* Slim scroll bars without arrow buttons. */
QScrollBar:vertical { background: #f2f5f8; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: #f2f5f8; height: 12px; margin: 0px; }
QScrollBar::handle:vertical { background: #bccad8; border-radius: 4px; min-height: 32px; margin: 2px; }
QScrollBar::handle:horizontal { background: #bccad8; border-radius: 4px; min-width: 32px; margin: 2px; }
QScrollBar::handle:hover { background: #8fa6bd; }
QScrollBar::handle:pressed { background: @blue; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

/* Menus (the language menu) and message boxes. */
QMenu { background: #ffffff; border: 1px solid @line; padding: 4px 0px; }
QMenu::item { padding: 6px 28px 6px 28px; }
QMenu::item:selected { background: @menu; color: @blue; }
QMenu::indicator { width: 16px; height: 16px; left: 6px; }
QMenu::indicator:checked { image: url(:/icons/style/menu-check.svg); }
QMessageBox { background: #ffffff; }
QMessageBox QPushButton { min-width: 72px; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QDialog { background: #ffffff; }
)CSS");
    // Each placeholder is replaced at every occurrence. None of the six names is a prefix of
    // another, so the order of the replacements does not matter.
    css.replace(QLatin1String("@text"), Rgb(UiColor::Text));
    css.replace(QLatin1String("@blue"), Rgb(UiColor::TitleBar));
    css.replace(QLatin1String("@accent"), Rgb(UiColor::SelectionBar));
    css.replace(QLatin1String("@menu"), Rgb(UiColor::MenuColumn));
    css.replace(QLatin1String("@line"), Rgb(UiColor::Separator));
    css.replace(QLatin1String("@grid"), Rgb(UiColor::GridLine));
    return css;
}

void ApplyAppStyle(QApplication& app)
{
    InitUiResources();
    // Fusion draws the same on every desktop, so the sheet below meets one base.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(style);

    // The palette covers what the sheet leaves unstyled, such as plain labels, links and
    // highlighted text.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, UiColor::ClientArea);
    palette.setColor(QPalette::Base, UiColor::ClientArea);
    palette.setColor(QPalette::WindowText, UiColor::Text);
    palette.setColor(QPalette::Text, UiColor::Text);
    palette.setColor(QPalette::ButtonText, UiColor::Text);
    palette.setColor(QPalette::Highlight, UiColor::SelectionBar);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, UiColor::TitleBar);
    app.setPalette(palette);

    app.setFont(InterfaceFont());
    // The sheet is set after the style and palette, so its rules draw on top of Fusion.
    app.setStyleSheet(AppStyleSheet());
    app.setWindowIcon(UiIcon(TUiIcon::AppWindow));
}

void MarkPrimaryButton(QPushButton* button)
{
    if (!button)
        return;
    // AppStyleSheet's QPushButton[kestroRole="primary"] rules match this property value.
    button->setProperty("kestroRole", QStringLiteral("primary"));
    // A property selector is only evaluated when the widget is polished again.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void SetTextColor(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Setting both WindowText, used by labels, and Text, used by editors and item views, lets one
    // call serve either kind of widget.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void SetPanelColors(QWidget* panel, const QColor& background, const QColor& text)
{
    if (!panel)
        return;
    // A style sheet on the panel does reach its children, unlike a palette.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("kestroPanel%1").arg(quintptr(panel), 0, 16));
    // Without this attribute a plain QWidget does not paint the background that a style sheet
    // gives it.
    panel->setAttribute(Qt::WA_StyledBackground);
    // Replaces any sheet the panel already had. The #name selectors limit the rules to this panel
    // and the labels inside it.
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; } #%1 QLabel { color: %3; background: transparent; }")
                             .arg(panel->objectName(), Rgb(background), Rgb(text)));
}

QList<TUiIcon> AllUiIcons()
{
    QList<TUiIcon> list;
    // The result follows kIcons' row order, which is the enum's declaration order.
    for (const TIconInfo& info : kIcons)
        list.append(info.Icon);
    return list;
}

QSize UiIconSize(TUiIcon icon)
{
    // Icons are square, so the single table size serves as both width and height.
    const int n = InfoOf(icon).Size;
    return QSize(n, n);
}

QString UiIconResource(TUiIcon icon)
{
    // For example, Refresh resolves to ":/icons/refresh.svg".
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(InfoOf(icon).Name));
}

QIcon UiIcon(TUiIcon icon)
{
    InitUiResources();
    // QIcon's SVG engine renders per requested size, so each size stays sharp.
    return QIcon(UiIconResource(icon));
}

QPixmap UiPixmap(TUiIcon icon, int nSize)
{
    // A non-positive nSize falls back to the table size, so UiPixmap(TUiIcon::Refresh) gives 20 x
    // 20.
    const QSize size = nSize > 0 ? QSize(nSize, nSize) : UiIconSize(icon);
    return UiIcon(icon).pixmap(size);
}

QList<TUiPicture> AllUiPictures()
{
    QList<TUiPicture> list;
    for (const TPictureInfo& info : kPictures)
        list.append(info.Picture);
    return list;
}

QSize UiPictureSize(TUiPicture picture)
{
    return InfoOf(picture).Size;
}

QString UiPictureResource(TUiPicture picture)
{
    // For example, TaskHint resolves to ":/pictures/task-hint.svg".
    return QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(InfoOf(picture).Name));
}

QPixmap UiPicture(TUiPicture picture, qreal dDevicePixelRatio)
{
    InitUiResources();
    const QSize size = UiPictureSize(picture);
    // A non-positive ratio counts as 1.
    const qreal dRatio = dDevicePixelRatio > 0 ? dDevicePixelRatio : 1.0;
    QSvgRenderer renderer(UiPictureResource(picture));
    // The image is sized in device pixels: TaskHint at ratio 2 is 388 x 188. Setting the ratio on
    // the pixmap below makes it draw at 194 x 94 logical pixels.
    QImage image(size * dRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An SVG that fails to load leaves a transparent pixmap of the expected size instead of no
    // pixmap.
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size) * dRatio));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dRatio);
    return pixmap;
}

QIcon FileKindIcon(TResType type)
{
    const int nOrdinal = static_cast<int>(type);
    // An ordinal outside rtVideo to rtPdf gets the generic icon. Any other ordinal is added to
    // FileVideo's position in TUiIcon, so the file rows of kIcons must follow TResType's order.
    if (nOrdinal < rtVideo || nOrdinal > rtPdf)
        return UiIcon(TUiIcon::FileOther);
    return UiIcon(static_cast<TUiIcon>(static_cast<int>(TUiIcon::FileVideo) + nOrdinal));
}

QList<QIcon> FileKindIconList()
{
    QList<QIcon> list;
    // One icon per kind from rtVideo to rtPdf in ordinal order, so a list index plus rtVideo gives
    // the kind.
    for (int n = rtVideo; n <= rtPdf; ++n)
        list.append(FileKindIcon(static_cast<TResType>(n)));
    return list;
}
