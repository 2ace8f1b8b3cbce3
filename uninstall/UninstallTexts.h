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
    return l.OptionalText("UNINSTALL", "PROMPT_LEFT_BEHIND", u"以下内容未能删除：\n%s",
                          "These could not be removed:\n%s");
}
// %s: the folder.
inline QString PromptRemoved(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "PROMPT_REMOVED", u"已卸载：%s", "Removed %s");
}
inline QString HintClose(const TSrsLanguage& l)
{
    return l.OptionalText("UNINSTALL", "HINT_CLOSE", u"关闭", "Close");
}

} // namespace uninstalltext
