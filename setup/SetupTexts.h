#pragma once
// Setup's texts that the shipped catalogues do not carry: optional keys of the
// [INSTALL] section with built-in Chinese and English texts.
#include "SrsLanguage.h"

namespace setuptext {

inline QString LicenseAccept(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "LICENSE_ACCEPT", u"阅读并接受", "I have read and accept the");
}
inline QString LicenseLink(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "LICENSE_LINK", u"使用许可协议", "license agreement");
}
inline QString HintClose(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "HINT_CLOSE", u"关闭", "Close");
}
inline QString HintMinimize(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "HINT_MINIMIZE", u"最小化", "Minimize");
}
inline QString HintPickFolder(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "HINT_PICK_FOLDER", u"选择安装目录", "Choose the installation folder");
}
// %s: the packages, one per line; %s: the same, separated by blanks.
inline QString PromptMissingPackages(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_MISSING_PACKAGES",
                          u"缺少运行所需的软件包，请先安装：\n%s\n\n命令：sudo apt-get install %s",
                          "These packages are missing; install them first:\n%s\n\n"
                          "Command: sudo apt-get install %s");
}
// %s: why.
inline QString PromptPayloadDamaged(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_PAYLOAD_DAMAGED", u"安装包已损坏，请重新获取安装程序。\n%s",
                          "The installation package is damaged; get the installer again.\n%s");
}
// %s: the folder.
inline QString PromptFolderInUse(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_FOLDER_IN_USE",
                          u"该目录不为空，也不是已有的安装：\n%s\n请选择一个空目录或新目录。",
                          "This folder is not empty and holds no earlier installation:\n%s\n"
                          "Choose an empty or a new folder.");
}
// %s: the folder.
inline QString PromptFolderUnsafe(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_FOLDER_UNSAFE", u"不能安装到该目录：\n%s",
                          "Kestro cannot be installed into this folder:\n%s");
}
// %s: why.
inline QString PromptInstallFailed(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_INSTALL_FAILED", u"安装失败，已撤销所做的更改：\n%s",
                          "Installation failed; everything it changed was taken back:\n%s");
}
// %s: the folder; %s: the warnings, one per line.
inline QString PromptInstalledWithWarnings(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_INSTALLED_WARNINGS", u"已安装到：%s\n但以下内容未能完成：\n%s",
                          "Installed into %s, but these did not work:\n%s");
}
// %s: the title; %s: the folder it is installed in; %s: the folder chosen now.
inline QString PromptSecondCopy(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_SECOND_COPY",
                          u"%s 已安装在：\n%s\n\n是否在以下目录再安装一份？\n%s\n\n（选择“否”可在“自定义安装”中改为更新已有的安装。）",
                          "%s is already installed in:\n%s\n\nInstall a second copy into:\n%s?\n\n"
                          "(Choose No to update the existing installation instead, under Custom Install.)");
}
// %s: the title; %s: the folder.
inline QString PromptCloseRunning(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_CLOSE_RUNNING", u"%s 正在从以下目录运行：\n%s\n\n关闭它并继续安装？",
                          "%s is running from:\n%s\n\nClose it and continue installing?");
}
// %s: the title; %s: the folder; %s: the number of batch steps.
inline QString PromptCloseRunningSteps(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_CLOSE_RUNNING_STEPS",
                          u"%s 正在从以下目录运行：\n%s\n\n它有 %s 个批量步骤正在执行，关闭后这些步骤将被中断。\n关闭它并继续安装？",
                          "%s is running from:\n%s\n\nIt is running %s batch steps, which closing it interrupts.\n"
                          "Close it and continue installing?");
}
// %s: the title.
inline QString PromptWaitingForClose(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_WAITING_CLOSE", u"正在等待 %s 关闭...", "Waiting for %s to close...");
}
// %s: the folder.
inline QString PromptFolderBusy(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_FOLDER_BUSY", u"另一个安装或卸载程序正在处理该目录：\n%s",
                          "Another installation or removal of this folder is running:\n%s");
}
// %s: the user's name.
inline QString PromptRunAsUser(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_RUN_AS_USER",
                          u"安装程序只为运行它的用户安装（菜单、桌面图标、设置和库）。\n请以用户 %s 的身份直接运行它，不要使用 sudo。",
                          "Setup installs for the user who runs it (menu, desktop launcher, settings and "
                          "library).\nRun it as %s, without sudo.");
}
// %s: the folder.
inline QString PromptInstalled(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_INSTALLED", u"已安装到：%s", "Installed into %s");
}

} // namespace setuptext
