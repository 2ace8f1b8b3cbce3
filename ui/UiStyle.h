#pragma once
// The look every window shares: colours, fonts, sizes, the application style
// sheet, and the compiled-in icons and pictures. Windows take all of these from
// here and never spell a colour value or a resource path themselves.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "foundation/LibraryNames.h"

class QApplication;
class QPushButton;
class QWidget;

// Colours of the design.
namespace UiColor {
inline constexpr QColor TitleBar{14, 110, 184};      // title bar background
inline constexpr QColor TitleText{255, 255, 255};    // title bar caption and icons
inline constexpr QColor MenuColumn{225, 237, 249};   // left menu column / side panes
inline constexpr QColor SelectionBar{30, 140, 255};  // checked tile's bar, current-entry accent
inline constexpr QColor LabelText{0, 0, 0};          // menu labels at rest
inline constexpr QColor LabelHover{0, 96, 220};      // menu labels under the mouse
inline constexpr QColor StatusLine{0, 0, 0};         // status line background
inline constexpr QColor StatusText{255, 255, 255};   // status line texts
inline constexpr QColor Separator{192, 192, 192};    // one-pixel silver lines
inline constexpr QColor PromptText{192, 192, 192};   // the silver "no tablet" prompt
inline constexpr QColor HeaderBar{240, 245, 251};    // header bar above check-box lists
inline constexpr QColor ClientArea{255, 255, 255};   // device view and dialog pages
inline constexpr QColor Text{32, 36, 40};            // ordinary text in controls
inline constexpr QColor GridLine{224, 229, 235};     // grid lines of report lists
}  // namespace UiColor

// Fixed sizes of the layout, in pixels.
namespace UiMetric {
inline constexpr int InterfaceFontPx = 16;  // every control's text
inline constexpr int TitleBarHeight = 46;
inline constexpr int TitleIconSize = 32;        // clickable icons of the title bar
inline constexpr int HeaderBarHeight = 39;      // header bar of TCheckListPanel
inline constexpr int CommandButtonHeight = 37;  // command button across a dialog's bottom
inline constexpr int StatusLineHeight = 29;
inline constexpr int ListIconSize = 32;  // row icons of report lists
inline constexpr int MenuColumnWidth = 145;
inline constexpr int MenuEntryHeight = 59;
inline constexpr int MenuIconSize = 48;
inline constexpr int PromptFontPx = 29;  // the "no tablet" prompt
// The task hint picture's pointer tip, relative to the picture's top left corner:
// place the picture so that this point lies just below the task-details icon.
inline constexpr int TaskHintPointerX = 140;
inline constexpr int TaskHintPointerY = 0;
}  // namespace UiMetric

// Font families. Chinese must name the Simplified Chinese face explicitly, or the
// fallback picks the Japanese variant of the same font under a non-Chinese locale.
inline constexpr const char* kInterfaceFontFamily = "Noto Sans CJK SC";
inline constexpr const char* kTileFontFamily = "Calibri";  // metric-compatible Carlito here

// The interface font at a pixel size (16 px for every control).
QFont InterfaceFont(int nPixelSize = UiMetric::InterfaceFontPx, bool bBold = false);
// The font of the tile texts.
QFont TileFont(int nPixelSize, bool bBold = false);

// The application's style sheet as text.
QString AppStyleSheet();
// Fusion as the base style, the interface font, the palette, the style sheet and the
// window icon, for the whole application. Call once, before the first window.
void ApplyAppStyle(QApplication& app);
// Marks a button as a window's main command (filled blue) instead of a secondary one.
void MarkPrimaryButton(QPushButton* button);

// Under an application style sheet Qt no longer passes a parent's palette on to
// its children, so colours go on the widget that shows them:
// the text colour of one label (or any widget drawing text) ...
void SetTextColor(QWidget* widget, const QColor& colour);
// ... or a panel's background together with the text colour of every label inside
// it, present and future (the status line: black with white text).
void SetPanelColors(QWidget* panel, const QColor& background, const QColor& text);

// Every icon of the program. The comment gives the size it is drawn for.
enum class TUiIcon {
    // main menu column, 48 x 48
    MenuInstallApp,
    MenuUninstallApp,
    MenuSendFile,
    MenuDeleteFile,
    MenuShutdown,
    Refresh,  // 20 x 20, on the refresh button
    // title bar, 32 x 32, white for the blue bar
    TitleSettings,
    TitleTasks,
    TitleLanguage,
    Logo,       // 32 x 32, left end of the title bar
    AppWindow,  // 64 x 64, the window icon (scales down to 16)
    // file kinds, 32 x 32, in the order of TResType
    FileVideo,
    FileAudio,
    FileImage,
    FileWord,
    FileExcel,
    FilePpt,
    FileArchive,
    FileText,
    FileOther,
    FileFolder,
    FilePdf,
    // settings dialog menu, 32 x 32
    SettingAppManage,
    SettingGroupManage,
    SettingFileManage,
    SettingOptions,
    SettingPassword,
    SettingDeviceNo,
    // apps
    DefaultApp,  // 32 x 32, an app without a cached icon
    AppManage,   // 48 x 48, device detail's app management entry
};

// All icons, in declaration order.
QList<TUiIcon> AllUiIcons();
// The size an icon is drawn for.
QSize UiIconSize(TUiIcon icon);
// Resource path of an icon, for places that need a path (style sheets, tests).
QString UiIconResource(TUiIcon icon);
// The icon; it renders sharply at any size.
QIcon UiIcon(TUiIcon icon);
// The icon rendered at its own size (or at nSize x nSize when nSize > 0).
QPixmap UiPixmap(TUiIcon icon, int nSize = 0);

// Larger pictures.
enum class TUiPicture {
    TaskHint,         // 194 x 94, callout pointing up at the task-details icon
    LoginBackground,  // 600 x 373, the login dialog's background
};
QList<TUiPicture> AllUiPictures();
QSize UiPictureSize(TUiPicture picture);
QString UiPictureResource(TUiPicture picture);
// The picture at its own size, for a screen of the given device pixel ratio.
QPixmap UiPicture(TUiPicture picture, qreal dDevicePixelRatio = 1.0);

// File-kind icons (32 x 32): one per TResType value.
QIcon FileKindIcon(TResType type);
// The eleven file-kind icons in TResType order (index = ResType ordinal).
QList<QIcon> FileKindIconList();
