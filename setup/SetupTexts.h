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
    return l.OptionalText("INSTALL", "PROMPT_INSTALL_FAILED", u"安装失败：\n%s", "Installation failed:\n%s");
}
// %s: the folder.
inline QString PromptInstalled(const TSrsLanguage& l)
{
    return l.OptionalText("INSTALL", "PROMPT_INSTALLED", u"已安装到：%s", "Installed into %s");
}

} // namespace setuptext
