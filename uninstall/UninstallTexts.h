#pragma once
// The uninstaller's texts that the shipped catalogues do not carry: optional keys of
// the [UNINSTALL] section with built-in Chinese and English texts.
#include "SrsLanguage.h"

namespace uninstalltext {

// %s: why.
inline QString PromptRefused(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_REFUSED", u"无法卸载，所有文件保持不变：\n%s",
                          "Nothing was removed:\n%s");
}
// %s: the folder.
inline QString ReasonUnsafeFolder(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "REASON_UNSAFE_FOLDER", u"不能删除该目录：%s",
                          "this folder must never be removed: %s");
}
// %s: the folder.
inline QString ReasonNoProgram(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "REASON_NO_PROGRAM", u"该目录中没有本程序的安装：%s",
                          "this folder holds no installation of the program: %s");
}
// %s: the title.
inline QString ReasonNoRecord(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "REASON_NO_RECORD", u"找不到本安装的卸载记录：%s",
                          "no uninstall record names this installation: %s");
}
// %s: the folder the record names.
inline QString ReasonRecordElsewhere(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "REASON_RECORD_ELSEWHERE", u"卸载记录指向另一个目录：%s",
                          "the uninstall record names another folder: %s");
}
// %s: the files, one per line.
inline QString PromptLeftBehind(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_LEFT_BEHIND", u"以下内容未能删除，解决后可再次运行卸载程序：\n%s",
                          "These could not be removed; run the uninstaller again once they can be:\n%s");
}
// %s: how many; %s: the folder; %s: their names, one per line.
inline QString PromptLeftOthers(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_LEFT_OTHERS", u"%s 个不是安装程序放入的文件或文件夹保留在 %s 中：\n%s",
                          "%s item(s) that the installer did not put there were left in %s:\n%s");
}
// %s: the folder.
inline QString PromptBusy(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_BUSY", u"该目录的卸载或安装已在进行中：\n%s",
                          "An uninstall or installation of this folder is already running:\n%s");
}
// %s: the title; %s: the folder.
inline QString PromptCloseRunning(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_CLOSE_RUNNING", u"%s 正在从以下目录运行：\n%s\n\n关闭它并继续卸载？",
                          "%s is running from:\n%s\n\nClose it and continue uninstalling?");
}
// %s: the title; %s: the folder; %s: the number of batch steps.
inline QString PromptCloseRunningSteps(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_CLOSE_RUNNING_STEPS",
                          u"%s 正在从以下目录运行：\n%s\n\n它有 %s 个批量步骤正在执行，关闭后这些步骤将被中断。\n关闭它并继续卸载？",
                          "%s is running from:\n%s\n\nIt is running %s batch steps, which closing it interrupts.\n"
                          "Close it and continue uninstalling?");
}
// %s: the title.
inline QString PromptWaitingForClose(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_WAITING_CLOSE", u"正在等待 %s 关闭...", "Waiting for %s to close...");
}
// %s: the user's name.
inline QString ReasonForAnotherUser(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "REASON_FOR_ANOTHER_USER",
                          u"卸载程序只删除运行它的用户的安装，请以用户 %s 的身份直接运行它，不要使用 sudo",
                          "the uninstaller removes the installation of the user who runs it; run it as %s, "
                          "without sudo");
}
// %s: the folder.
inline QString PromptRemoved(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_REMOVED", u"已从 %s 卸载。", "Uninstalled from %s.");
}
inline QString HintClose(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "HINT_CLOSE", u"关闭", "Close");
}

} // namespace uninstalltext
