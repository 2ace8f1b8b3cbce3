// Every text the operator sees (Texts.h), with its section and key in the language files:
// - SRS_ENTRY(property, section, key, built-in Chinese): the catalogue's entries, which the
//   shipped files hold; in the order of the shipped files. A missing file or key shows
//   the Chinese, whatever the language.
// - SRS_OPTIONAL(property, section, key, built-in Chinese, built-in English): texts the
//   shipped files may lack, after their section's entries (sections of their own at the
//   end); a missing key shows the text of the current language.
// A new text is an SRS_OPTIONAL line here, read with Tr(TTextId::<property>).
// Included several times with different definitions of the two macros (one left
// undefined lists nothing); no include guard.
#ifndef SRS_ENTRY
#define SRS_ENTRY(prop, section, key, def)
#define SRS_ENTRY_LISTS_NOTHING
#endif
#ifndef SRS_OPTIONAL
// Fallback used when the including file has not defined SRS_OPTIONAL: every optional line then
// expands to nothing. The marker macro defined on the next line makes the end of this file
// undefine SRS_OPTIONAL again, so the next inclusion starts without it. SrsLanguage.cpp defines
// both macros before including this file, so this fallback is not used there. A file that defines
// only SRS_ENTRY gets just the catalogue entries.
#define SRS_OPTIONAL(prop, section, key, chinese, english)
#define SRS_OPTIONAL_LISTS_NOTHING
#endif

// [SYSTEM]
SRS_ENTRY(SystemTitle, "SYSTEM", "TITLE", u"Velmora")
SRS_ENTRY(SystemCompany, "SYSTEM", "COMPANY", u"Corvane")
SRS_ENTRY(SystemCopyright, "SYSTEM", "COPYRIGHT", u"Copyright (C) %s 版权所有")
SRS_ENTRY(SystemTaskStateExecute, "SYSTEM", "TASK_STATE_EXECUTE", u"执行中")
SRS_ENTRY(SystemTaskStateFinished, "SYSTEM", "TASK_STATE_FINISHED", u"已完成")
SRS_ENTRY(SystemTaskResultSuccessed, "SYSTEM", "TASK_RESULT_SUCCESSED", u"成功")
SRS_ENTRY(SystemTaskResultFailed, "SYSTEM", "TASK_RESULT_FAILED", u"失败")
SRS_ENTRY(SystemPromptDetectFileExists, "SYSTEM", "PROMPT_DETECT_FILE_EXISTS", u"检查本地文件是否存在：[%s]")
SRS_ENTRY(SystemPromptCreatePathToDevice, "SYSTEM", "PROMPT_CREATE_PATH_TO_DEVICE", u"创建目录到设备：[%s]")
SRS_ENTRY(SystemPromptPushFileToDevice, "SYSTEM", "PROMPT_PUSH_FILE_TO_DEVICE", u"推送文件：[%s] 到设备 [%s]")
SRS_ENTRY(SystemPromptPushPathToDevice, "SYSTEM", "PROMPT_PUSH_PATH_TO_DEVICE", u"推送目录：[%s] 到设备 [%s]")
SRS_ENTRY(SystemPromptUninstallAppFromDevice, "SYSTEM", "PROMPT_UNINSTALL_APP_FROM_DEVICE", u"App：[%s] 从设备 [%s]")
SRS_ENTRY(SystemPromptShutdown, "SYSTEM", "PROMPT_SHUTDOWN", u"关机")
SRS_ENTRY(SystemPromptShutdownDevice, "SYSTEM", "PROMPT_SHUTDOWN_DEVICE", u"关闭设备：[%s]")
SRS_ENTRY(SystemPromptDeleteFileFromDevice, "SYSTEM", "PROMPT_DELETE_FILE_FROM_DEVICE", u"回收设备：[%s] 上的文件")
SRS_ENTRY(SystemPromptDetectApkExists, "SYSTEM", "PROMPT_DETECT_APK_EXISTS", u"检查本地Apk文件是否存在：[%s]")
SRS_ENTRY(SystemPromptInstallAppToDevice, "SYSTEM", "PROMPT_INSTALL_APP_TO_DEVICE", u"安装App：[%s] 到设备 [%s]")
// optional [SYSTEM]
// %s: the file's name.
SRS_OPTIONAL(SystemPromptReplaceFile, "SYSTEM", "PROMPT_REPLACE_FILE", u"目标文件夹中已存在文件“%s”。\n是否替换？",
             "The destination already contains a file named \"%s\".\nDo you want to replace it?")
SRS_OPTIONAL(SystemReasonAlreadyInstalled, "SYSTEM", "REASON_ALREADY_INSTALLED", u"已安装（相同版本），未发送",
             "already installed (same version)")
SRS_OPTIONAL(SystemReasonApkIncompatible, "SYSTEM", "REASON_APK_INCOMPATIBLE", u"APK 与平板不兼容",
             "APK not compatible with the tablet")
SRS_OPTIONAL(SystemReasonApkInvalid, "SYSTEM", "REASON_APK_INVALID", u"APK 文件无效或已损坏", "APK invalid or damaged")
SRS_OPTIONAL(SystemReasonCancelledBeforeStart, "SYSTEM", "REASON_CANCELLED_BEFORE_START",
             u"批量任务已取消，该步骤未执行", "batch cancelled, the step was not carried out")
SRS_OPTIONAL(SystemReasonCancelledWhileRunning, "SYSTEM", "REASON_CANCELLED_WHILE_RUNNING",
             u"批量任务已取消，该步骤可能已在平板上完成",
             "batch cancelled while the step ran, it may have completed on the tablet")
SRS_OPTIONAL(SystemReasonConnectionLost, "SYSTEM", "REASON_CONNECTION_LOST", u"连接中断，该步骤可能已在平板上完成",
             "connection lost, the step may have completed on the tablet")
SRS_OPTIONAL(SystemReasonCreateFolderRefused, "SYSTEM", "REASON_CREATE_FOLDER_REFUSED", u"无法在平板上创建目录",
             "folder could not be created on the tablet")
SRS_OPTIONAL(SystemReasonDowngrade, "SYSTEM", "REASON_DOWNGRADE", u"平板上已安装更新的版本",
             "a newer version is installed")
SRS_OPTIONAL(SystemReasonEarlierStepFailed, "SYSTEM", "REASON_EARLIER_STEP_FAILED", u"前一步骤失败，该步骤未执行",
             "an earlier step failed, this one was not carried out")
SRS_OPTIONAL(SystemReasonFailed, "SYSTEM", "REASON_FAILED", u"执行失败", "failed")
SRS_OPTIONAL(SystemReasonInstallRefused, "SYSTEM", "REASON_INSTALL_REFUSED", u"安装失败", "installation failed")
SRS_OPTIONAL(SystemReasonInstallTooLong, "SYSTEM", "REASON_INSTALL_TOO_LONG", u"安装未在 %d 分钟内完成",
             "install did not finish within %d min")
SRS_OPTIONAL(SystemReasonInstallTooLongSeconds, "SYSTEM", "REASON_INSTALL_TOO_LONG_SECONDS", u"安装未在 %d 秒内完成",
             "install did not finish within %d s")
SRS_OPTIONAL(SystemReasonNotConnected, "SYSTEM", "REASON_NOT_CONNECTED", u"平板未连接，该步骤未执行",
             "tablet not connected, the step was not carried out")
SRS_OPTIONAL(SystemReasonNotInstalled, "SYSTEM", "REASON_NOT_INSTALLED", u"平板上没有该App或无法卸载",
             "app not installed on the tablet, or it cannot be removed")
SRS_OPTIONAL(SystemReasonNotInLibrary, "SYSTEM", "REASON_NOT_IN_LIBRARY", u"资源库中没有该项目", "not in the library")
SRS_OPTIONAL(SystemReasonNotResponding, "SYSTEM", "REASON_NOT_RESPONDING", u"平板无响应", "tablet not responding")
SRS_OPTIONAL(SystemReasonNoStorage, "SYSTEM", "REASON_NO_STORAGE", u"平板存储空间不足",
             "not enough storage on the tablet")
SRS_OPTIONAL(SystemReasonPermissionDenied, "SYSTEM", "REASON_PERMISSION_DENIED", u"平板拒绝访问",
             "the tablet denied access")
SRS_OPTIONAL(SystemReasonPushRefused, "SYSTEM", "REASON_PUSH_REFUSED", u"文件未能发送", "not sent")
SRS_OPTIONAL(SystemReasonRecycleRefused, "SYSTEM", "REASON_RECYCLE_REFUSED", u"文件未能删除", "files not deleted")
SRS_OPTIONAL(SystemReasonRemovalForbidden, "SYSTEM", "REASON_REMOVAL_FORBIDDEN", u"平板的策略禁止卸载该App",
             "the tablet's policy forbids removing the app")
SRS_OPTIONAL(SystemReasonShutdownRefused, "SYSTEM", "REASON_SHUTDOWN_REFUSED", u"关机未执行",
             "shutdown not carried out")
SRS_OPTIONAL(SystemReasonSignatureMismatch, "SYSTEM", "REASON_SIGNATURE_MISMATCH", u"平板上已有签名不同的同名App",
             "the app on the tablet has a different signature")
SRS_OPTIONAL(SystemReasonToolNotStarted, "SYSTEM", "REASON_TOOL_NOT_STARTED", u"无法启动 adb",
             "adb could not be started")
SRS_OPTIONAL(SystemReasonUninstallRefused, "SYSTEM", "REASON_UNINSTALL_REFUSED", u"卸载失败", "uninstall failed")
SRS_OPTIONAL(SystemTaskResultCancelled, "SYSTEM", "TASK_RESULT_CANCELLED", u"已取消", "Cancelled")
SRS_OPTIONAL(SystemTaskStateWaiting, "SYSTEM", "TASK_STATE_WAITING", u"等待中", "Waiting")

// [INSTALL]
SRS_ENTRY(SetupTitle, "INSTALL", "TITLE", u"%s安装程序")
SRS_ENTRY(SetupBtnInstall, "INSTALL", "BTN_INSTALL", u"立即安装")
SRS_ENTRY(SetupInstallStatus, "INSTALL", "INSTALL_STATUS", u"安装状态")
SRS_ENTRY(SetupVersion, "INSTALL", "VERSION", u"版本号 V%s")
SRS_ENTRY(SetupUserDefined, "INSTALL", "USER_DEFINED", u"自定义安装")
SRS_ENTRY(SetupCollapse, "INSTALL", "COLLAPSE", u"收起")
SRS_ENTRY(SetupInstallTo, "INSTALL", "INSTALL_TO", u"安装到：")
SRS_ENTRY(SetupPromptWait, "INSTALL", "PROMPT_WAIT", u"请稍候...")
SRS_ENTRY(SetupPromptCheckAgree, "INSTALL", "PROMPT_CHECK_AGREE", u"请先阅读并接受使用许可协议！")
SRS_ENTRY(SetupPromptInstalling, "INSTALL", "PROMPT_INSTALLING", u"正在安装...")
SRS_ENTRY(SetupPromptInstallingNotClose, "INSTALL", "PROMPT_INSTALLING_NOT_CLOSE", u"正在安装，请勿关闭窗口！")
SRS_ENTRY(SetupPromptPathError, "INSTALL", "PROMPT_PATH_ERROR", u"目录不正确")
SRS_ENTRY(SetupPromptUninstall, "INSTALL", "PROMPT_UNINSTALL", u"卸载")
// optional [INSTALL]
SRS_OPTIONAL(SetupHintClose, "INSTALL", "HINT_CLOSE", u"关闭", "Close")
SRS_OPTIONAL(SetupHintMinimize, "INSTALL", "HINT_MINIMIZE", u"最小化", "Minimize")
SRS_OPTIONAL(SetupHintPickFolder, "INSTALL", "HINT_PICK_FOLDER", u"选择安装目录", "Choose the installation folder")
SRS_OPTIONAL(SetupLicenseAccept, "INSTALL", "LICENSE_ACCEPT", u"阅读并接受", "I have read and accept the")
SRS_OPTIONAL(SetupLicenseLink, "INSTALL", "LICENSE_LINK", u"使用许可协议", "license agreement")
// %s: the title; %s: the folder.
SRS_OPTIONAL(SetupPromptCloseRunning, "INSTALL", "PROMPT_CLOSE_RUNNING",
             u"%s 正在从以下目录运行：\n%s\n\n关闭它并继续安装？",
             "%s is running from:\n%s\n\nClose it and continue installing?")
// %s: the title; %s: the folder; %s: the number of batch steps.
SRS_OPTIONAL(SetupPromptCloseRunningSteps, "INSTALL", "PROMPT_CLOSE_RUNNING_STEPS",
             u"%s 正在从以下目录运行：\n%s\n\n它有 %s 个批量步骤正在执行，关闭后这些步骤将被中断。\n关闭它并继续安装？",
             "%s is running from:\n%s\n\nIt is running %s batch steps, which closing it interrupts.\n"
             "Close it and continue installing?")
// %s: the folder.
SRS_OPTIONAL(SetupPromptFolderBusy, "INSTALL", "PROMPT_FOLDER_BUSY", u"另一个安装或卸载程序正在处理该目录：\n%s",
             "Another installation or removal of this folder is running:\n%s")
// %s: the folder.
SRS_OPTIONAL(SetupPromptFolderInUse, "INSTALL", "PROMPT_FOLDER_IN_USE",
             u"该目录不为空，也不是已有的安装：\n%s\n请选择一个空目录或新目录。",
             "This folder is not empty and holds no earlier installation:\n%s\n"
             "Choose an empty or a new folder.")
// %s: the folder.
SRS_OPTIONAL(SetupPromptFolderUnsafe, "INSTALL", "PROMPT_FOLDER_UNSAFE", u"不能安装到该目录：\n%s",
             "Kestro cannot be installed into this folder:\n%s")
// %s: the folder.
SRS_OPTIONAL(SetupPromptInstalled, "INSTALL", "PROMPT_INSTALLED", u"已安装到：%s", "Installed into %s")
// %s: the folder; %s: the warnings, one per line.
SRS_OPTIONAL(SetupPromptInstalledWarnings, "INSTALL", "PROMPT_INSTALLED_WARNINGS",
             u"已安装到：%s\n但以下内容未能完成：\n%s", "Installed into %s, but these did not work:\n%s")
// %s: why.
SRS_OPTIONAL(SetupPromptInstallFailed, "INSTALL", "PROMPT_INSTALL_FAILED", u"安装失败，已撤销所做的更改：\n%s",
             "Installation failed; everything it changed was taken back:\n%s")
// %s: the packages, one per line; %s: the same, separated by blanks.
SRS_OPTIONAL(SetupPromptMissingPackages, "INSTALL", "PROMPT_MISSING_PACKAGES",
             u"缺少运行所需的软件包，请先安装：\n%s\n\n命令：sudo apt-get install %s",
             "These packages are missing; install them first:\n%s\n\n"
             "Command: sudo apt-get install %s")
// %s: why.
SRS_OPTIONAL(SetupPromptPayloadDamaged, "INSTALL", "PROMPT_PAYLOAD_DAMAGED", u"安装包已损坏，请重新获取安装程序。\n%s",
             "The installation package is damaged; get the installer again.\n%s")
// %s: the user's name.
SRS_OPTIONAL(
    SetupPromptRunAsUser, "INSTALL", "PROMPT_RUN_AS_USER",
    u"安装程序只为运行它的用户安装（菜单、桌面图标、设置和库）。\n请以用户 %s 的身份直接运行它，不要使用 sudo。",
    "Setup installs for the user who runs it (menu, desktop launcher, settings and "
    "library).\nRun it as %s, without sudo.")
// %s: the title; %s: the folder it is installed in; %s: the folder chosen now.
SRS_OPTIONAL(
    SetupPromptSecondCopy, "INSTALL", "PROMPT_SECOND_COPY",
    u"%s 已安装在：\n%s\n\n是否在以下目录再安装一份？\n%s\n\n（选择“否”可在“自定义安装”中改为更新已有的安装。）",
    "%s is already installed in:\n%s\n\nInstall a second copy into:\n%s?\n\n"
    "(Choose No to update the existing installation instead, under Custom Install.)")
// %s: the title.
SRS_OPTIONAL(SetupPromptWaitingClose, "INSTALL", "PROMPT_WAITING_CLOSE", u"正在等待 %s 关闭...",
             "Waiting for %s to close...")

// [UNINSTALL]
SRS_ENTRY(UninstallBtnUninstall, "UNINSTALL", "BTN_UNINSTALL", u"卸载")
SRS_ENTRY(UninstallPromptUninstall, "UNINSTALL", "PROMPT_UNINSTALL", u"卸载")
SRS_ENTRY(UninstallPromptUninstalling, "UNINSTALL", "PROMPT_UNINSTALLING", u"正在卸载%s请勿关闭！")
// optional [UNINSTALL]
SRS_OPTIONAL(UninstallHintClose, "UNINSTALL", "HINT_CLOSE", u"关闭", "Close")
// %s: the folder.
SRS_OPTIONAL(UninstallPromptBusy, "UNINSTALL", "PROMPT_BUSY", u"该目录的卸载或安装已在进行中：\n%s",
             "An uninstall or installation of this folder is already running:\n%s")
// %s: the title; %s: the folder.
SRS_OPTIONAL(UninstallPromptCloseRunning, "UNINSTALL", "PROMPT_CLOSE_RUNNING",
             u"%s 正在从以下目录运行：\n%s\n\n关闭它并继续卸载？",
             "%s is running from:\n%s\n\nClose it and continue uninstalling?")
// %s: the title; %s: the folder; %s: the number of batch steps.
SRS_OPTIONAL(UninstallPromptCloseRunningSteps, "UNINSTALL", "PROMPT_CLOSE_RUNNING_STEPS",
             u"%s 正在从以下目录运行：\n%s\n\n它有 %s 个批量步骤正在执行，关闭后这些步骤将被中断。\n关闭它并继续卸载？",
             "%s is running from:\n%s\n\nIt is running %s batch steps, which closing it interrupts.\n"
             "Close it and continue uninstalling?")
// %s: the files, one per line.
SRS_OPTIONAL(UninstallPromptLeftBehind, "UNINSTALL", "PROMPT_LEFT_BEHIND",
             u"以下内容未能删除，解决后可再次运行卸载程序：\n%s",
             "These could not be removed; run the uninstaller again once they can be:\n%s")
// %s: how many; %s: the folder; %s: their names, one per line.
SRS_OPTIONAL(UninstallPromptLeftOthers, "UNINSTALL", "PROMPT_LEFT_OTHERS",
             u"%s 个不是安装程序放入的文件或文件夹保留在 %s 中：\n%s",
             "%s item(s) that the installer did not put there were left in %s:\n%s")
// %s: why.
SRS_OPTIONAL(UninstallPromptRefused, "UNINSTALL", "PROMPT_REFUSED", u"无法卸载，所有文件保持不变：\n%s",
             "Nothing was removed:\n%s")
// %s: the folder.
SRS_OPTIONAL(UninstallPromptRemoved, "UNINSTALL", "PROMPT_REMOVED", u"已从 %s 卸载。", "Uninstalled from %s.")
// %s: the title.
SRS_OPTIONAL(UninstallPromptWaitingClose, "UNINSTALL", "PROMPT_WAITING_CLOSE", u"正在等待 %s 关闭...",
             "Waiting for %s to close...")
// %s: the user's name.
SRS_OPTIONAL(UninstallReasonForAnotherUser, "UNINSTALL", "REASON_FOR_ANOTHER_USER",
             u"卸载程序只删除运行它的用户的安装，请以用户 %s 的身份直接运行它，不要使用 sudo",
             "the uninstaller removes the installation of the user who runs it; run it as %s, "
             "without sudo")
// %s: the folder.
SRS_OPTIONAL(UninstallReasonNoProgram, "UNINSTALL", "REASON_NO_PROGRAM", u"该目录中没有本程序的安装：%s",
             "this folder holds no installation of the program: %s")
// %s: the title.
SRS_OPTIONAL(UninstallReasonNoRecord, "UNINSTALL", "REASON_NO_RECORD", u"找不到本安装的卸载记录：%s",
             "no uninstall record names this installation: %s")
// %s: the folder the record names.
SRS_OPTIONAL(UninstallReasonRecordElsewhere, "UNINSTALL", "REASON_RECORD_ELSEWHERE", u"卸载记录指向另一个目录：%s",
             "the uninstall record names another folder: %s")
// %s: the folder.
SRS_OPTIONAL(UninstallReasonUnsafeFolder, "UNINSTALL", "REASON_UNSAFE_FOLDER", u"不能删除该目录：%s",
             "this folder must never be removed: %s")

// [DEVICE_DETAILED]
SRS_ENTRY(DevDetailTitle, "DEVICE_DETAILED", "TITLE", u"设备详情")
SRS_ENTRY(DevDetailVendor, "DEVICE_DETAILED", "VENDOR", u"品牌：")
SRS_ENTRY(DevDetailRelease, "DEVICE_DETAILED", "RELEASE", u"版本：")
SRS_ENTRY(DevDetailBattery, "DEVICE_DETAILED", "BATTERY", u"电量：")
SRS_ENTRY(DevDetailStorage, "DEVICE_DETAILED", "STORAGE", u"存储：")
SRS_ENTRY(DevDetailAppManage, "DEVICE_DETAILED", "APP_MANAGE", u"App管理")
SRS_ENTRY(DevDetailSelAppCount, "DEVICE_DETAILED", "SELECT_APP_COUNT", u"已选%d个")
SRS_ENTRY(DevDetailAllApp, "DEVICE_DETAILED", "ALL_APP", u"全部App")
SRS_ENTRY(DevDetailBtnUninstallApp, "DEVICE_DETAILED", "BTN_UNINSTALL_APP", u"卸载App")
SRS_ENTRY(DevDetailColAppName, "DEVICE_DETAILED", "COL_APP_NAME", u"App名称")
SRS_ENTRY(DevDetailColVersion, "DEVICE_DETAILED", "COL_VERSION", u"版本")
SRS_ENTRY(DevDetailColPackageName, "DEVICE_DETAILED", "COL_PACKAGE_NAME", u"包名")
SRS_ENTRY(DevDetailPromptPleaseSelUninstallApp, "DEVICE_DETAILED", "PROMPT_PLEASE_SELECT_UNINSTALL_APP",
          u"请选择要卸载的App！")
SRS_ENTRY(DevDetailPromptSureUninstallApp, "DEVICE_DETAILED", "PROMPT_SURE_UNINSTALL_APP",
          u"确定要从该设备卸载选中的App吗？")
// optional [DEVICE_DETAILED]
SRS_OPTIONAL(DevDetailLoadingAppList, "DEVICE_DETAILED", "LOADING_APP_LIST", u"正在读取设备上的App…",
             "Reading the apps on the device…")
SRS_OPTIONAL(DevDetailNoApp, "DEVICE_DETAILED", "NO_APP", u"这台设备上没有安装App。",
             "No apps are installed on this device.")
SRS_OPTIONAL(DevDetailNoNumber, "DEVICE_DETAILED", "NO_NUMBER", u"编号：无", "Number: none")
SRS_OPTIONAL(DevDetailNumber, "DEVICE_DETAILED", "NUMBER", u"编号：%s", "Number: %s")
SRS_OPTIONAL(DevDetailPromptSureUninstallAppFrom, "DEVICE_DETAILED", "PROMPT_SURE_UNINSTALL_APP_FROM",
             u"确定要卸载所选的 %d 个App吗？（平板 %s）", "Uninstall the %d selected apps from tablet %s?")
SRS_OPTIONAL(DevDetailReadAppListFailed, "DEVICE_DETAILED", "READ_APP_LIST_FAILED",
             u"无法读取设备上的App，请检查设备是否仍然连接。",
             "Could not read the apps on this device. Check that it is still connected.")
SRS_OPTIONAL(DevDetailSerial, "DEVICE_DETAILED", "SERIAL", u"序列号：", "Serial:")

// [GROUP_EDIT]
SRS_ENTRY(GroupEditTitle, "GROUP_EDIT", "TITLE", u"建立分组：")
SRS_ENTRY(GroupEditGroupName, "GROUP_EDIT", "GROUP_NAME", u"分组名称：")
SRS_ENTRY(GroupEditBtnOk, "GROUP_EDIT", "BTN_OK", u"确定")
SRS_ENTRY(GroupEditBtnCancel, "GROUP_EDIT", "BTN_CANCEL", u"取消")
SRS_ENTRY(GroupEditPromptEnterGroupName, "GROUP_EDIT", "PROMPT_ENTER_GROUP_NAME", u"请输入分组名称！")
SRS_ENTRY(GroupEditPromptCreateGroupFailed, "GROUP_EDIT", "PROMPT_CREATE_GROUP_FAILED",
          u"创建分组失败，分组名称可能已存在！")
SRS_ENTRY(GroupEditPromptUpdateGroupFailed, "GROUP_EDIT", "PROMPT_UPDATE_GROUP_FAILED",
          u"修改分组失败，分组名称可能已存在！")

// [GROUP_SELECT]
SRS_ENTRY(GroupSelTitle, "GROUP_SELECT", "TITLE", u"选择分组")
SRS_ENTRY(GroupSelColGroupName, "GROUP_SELECT", "COL_GROUP_NAME", u"分组名称")
SRS_ENTRY(GroupSelColGroupId, "GROUP_SELECT", "COL_GROUP_ID", u"分组ID")
SRS_ENTRY(GroupSelBtnOk, "GROUP_SELECT", "BTN_OK", u"确定")
SRS_ENTRY(GroupSelBtnCancel, "GROUP_SELECT", "BTN_CANCEL", u"取消")
SRS_ENTRY(GroupSelPromptSelectGroup, "GROUP_SELECT", "PROMPT_SELECT_GROUP", u"请选择一个分组！")

// [INSTALL_APP]
SRS_ENTRY(InstallAppTitle, "INSTALL_APP", "TITLE", u"安装App")
SRS_ENTRY(InstallAppMenuAllApp, "INSTALL_APP", "MENU_ALL_APP", u"全部App")
SRS_ENTRY(InstallAppMenuAppGroup, "INSTALL_APP", "MENU_APP_GROUP", u"App分组")
SRS_ENTRY(InstallAppSelAppCount, "INSTALL_APP", "SELECT_APP_COUNT", u"已选%d个")
SRS_ENTRY(InstallAppAllApp, "INSTALL_APP", "ALL_APP", u"全部App")
SRS_ENTRY(InstallAppColAppName, "INSTALL_APP", "COL_APP_NAME", u"App名称")
SRS_ENTRY(InstallAppColAppGroup, "INSTALL_APP", "COL_APP_GROUP", u"所属分组")
SRS_ENTRY(InstallAppColGroupId, "INSTALL_APP", "COL_GROUP_ID", u"分组ID")
SRS_ENTRY(InstallAppColAppId, "INSTALL_APP", "COL_APP_ID", u"App ID")
SRS_ENTRY(InstallAppBtnInstallApp, "INSTALL_APP", "BTN_INSTALL_APP", u"开始安装")
SRS_ENTRY(InstallAppPromptSelInstallApp, "INSTALL_APP", "PROMPT_SELECT_INSTALL_APP", u"请选择要安装的App！")
// optional [INSTALL_APP]
SRS_OPTIONAL(InstallAppInstallAgain, "INSTALL_APP", "INSTALL_AGAIN", u"再次安装", "Install again")
SRS_OPTIONAL(InstallAppInstallAgainHint, "INSTALL_APP", "INSTALL_AGAIN_HINT",
             u"不勾选时，平板上已安装且版本相同的 App 不会再次发送",
             "Without this, an app the tablet already has at the same version is not sent again")

// [LOGIN]
SRS_ENTRY(LoginTitle, "LOGIN", "TITLE", u"Velmora")
SRS_ENTRY(LoginInfo, "LOGIN", "LOGIN_INFO", u"用户登录")
SRS_ENTRY(LoginEnterPassword, "LOGIN", "ENTER_PASSWORD", u"请输入用户密码")
SRS_ENTRY(LoginLogin, "LOGIN", "LOGIN", u"登录")
SRS_ENTRY(LoginCancel, "LOGIN", "CANCEL", u"取消")
SRS_ENTRY(LoginPromptPleaseEnterPassword, "LOGIN", "PROMPT_PLEASE_ENTER_PASSWORD", u"请输入密码！")
SRS_ENTRY(LoginPromptPasswordError, "LOGIN", "PROMPT_PASSWORD_ERROR", u"密码错误，请重新输入！")
// optional [LOGIN]
SRS_OPTIONAL(LoginPromptDbAdvice, "LOGIN", "PROMPT_DB_ADVICE",
             u"请将该文件移到别处（重新安装会保留已有的数据库文件），再将随程序提供的 data.db 复制到该位置，"
             u"或重新安装本程序；然后再次登录。",
             "Move that file aside (installing again keeps a database file that is there), then copy the data.db "
             "delivered with the program to its place, or install the program again; then log in again.")
SRS_OPTIONAL(LoginPromptDbEmpty, "LOGIN", "PROMPT_DB_EMPTY",
             u"数据库文件 %s 是空的。\n\n密码、设置和各个库都保存在这个文件里，它为空就无法登录。",
             "The database file %s is empty.\n\nThe password, the settings and the libraries "
             "are kept in it; while it is empty nobody can log in.")
SRS_OPTIONAL(LoginPromptDbForeign, "LOGIN", "PROMPT_DB_FOREIGN", u"它不是本程序的数据库（其中没有设置表）",
             "it is not the program's database (it holds no settings table)")
SRS_OPTIONAL(LoginPromptDbMissing, "LOGIN", "PROMPT_DB_MISSING",
             u"找不到数据库文件 %s。\n\n密码、设置和各个库都保存在这个文件里，没有它就无法登录。"
             u"\n\n请重新安装本程序，或将随程序提供的 data.db 复制到该位置；然后再次登录。",
             "The database file %s is missing.\n\nThe password, the settings and the "
             "libraries are kept in it; without it nobody can log in.\n\nInstall the program "
             "again, or copy the data.db delivered with it to that place; then log in again.")
SRS_OPTIONAL(LoginPromptDbUnusable, "LOGIN", "PROMPT_DB_UNUSABLE",
             u"数据库文件 %s 无法使用：%s。\n\n密码、设置和各个库都保存在这个文件里，"
             u"它无法使用就无法登录。",
             "The database file %s cannot be used: %s.\n\nThe password, the settings and the "
             "libraries are kept in it; while it cannot be used nobody can log in.")

// [MAIN]
SRS_ENTRY(MainTitle, "MAIN", "TITLE", u"Lumora")
SRS_ENTRY(MainMenuInstallApp, "MAIN", "MENU_INSTALL_APP", u"安装App")
SRS_ENTRY(MainMenuUninstallApp, "MAIN", "MENU_UNINSTALL_APP", u"卸载App")
SRS_ENTRY(MainMenuSendFile, "MAIN", "MENU_SEND_FILE", u"分发文件")
SRS_ENTRY(MainMenuDelFile, "MAIN", "MENU_DELETE_FILE", u"回收文件")
SRS_ENTRY(MainMenuShutdown, "MAIN", "MENU_SHUTDOWN", u"关机")
SRS_ENTRY(MainTaskHint, "MAIN", "TASK_HINT", u"在这里查看详情。")
SRS_ENTRY(MainHintSelectLanguage, "MAIN", "HINT_LANGUAGE", u"选择语言")
SRS_ENTRY(MainHintTaskDetail, "MAIN", "HINT_TASK_DETAIL", u"任务详情")
SRS_ENTRY(MainHintSysSet, "MAIN", "HINT_SYS_SET", u"系统设置")
SRS_ENTRY(MainNotDetectedDevice, "MAIN", "NOT_DETECTED_DEVICE", u"没检测到平板")
SRS_ENTRY(MainBtnSelectAll, "MAIN", "BTN_SELECT_ALL", u"全选")
SRS_ENTRY(MainBtnSelectInvert, "MAIN", "BTN_SELECT_INVERT", u"反选")
SRS_ENTRY(MainBtnSelectCancel, "MAIN", "BTN_SELECT_CANCEL", u"取消选择")
SRS_ENTRY(MainBtnRefresh, "MAIN", "BTN_REFRESH", u"刷新")
SRS_ENTRY(MainSelDeviceCount, "MAIN", "SELECT_DEVICE_COUNT", u"已经选择%d个设备")
SRS_ENTRY(MainPromptPleaseSelDelFileDevice, "MAIN", "PROMPT_PLEASE_SEL_DEL_FILE_DEVICE", u"请选择要回收文件的设备！")
SRS_ENTRY(MainPromptConfirmDelFile, "MAIN", "PROMPT_CONFIRM_DEL_FILE", u"确定要删除所选设备上分发的全部文件吗？")
SRS_ENTRY(MainPromptPleaseSelInstallAppDevice, "MAIN", "PROMPT_PLEASE_SEL_INSTALL_APP_DEVICE",
          u"请选择要安装App的设备！")
SRS_ENTRY(MainPromptPleaseSelSendFileDevice, "MAIN", "PROMPT_PLEASE_SEL_SEND_FILE_DEVICE", u"请选择要分发文件的设备！")
SRS_ENTRY(MainPromptPleaseSelShutdownDevice, "MAIN", "PROMPT_PLEASE_SEL_SHUTDOWN_DEVICE", u"请选择要关机的设备！")
SRS_ENTRY(MainPromptConfirmShutdownDevice, "MAIN", "PROMPT_CONFIRM_SHUTDOWN_DEVICE", u"确定要关闭所选设备吗？")
SRS_ENTRY(MainPromptPleaseSelUninstallAppDevice, "MAIN", "PROMPT_PLEASE_SEL_UNINSTALL_APP_DEVICE",
          u"请选择要卸载App的设备！")
// optional [MAIN]
SRS_OPTIONAL(MainBtnSelectFailed, "MAIN", "BTN_SELECT_FAILED", u"选择失败的", "Select Failed")
SRS_OPTIONAL(MainBtnSelectIdle, "MAIN", "BTN_SELECT_IDLE", u"选择空闲的", "Select Idle")
SRS_OPTIONAL(MainClosing, "MAIN", "CLOSING", u"正在关闭…", "Closing…")
SRS_OPTIONAL(MainCommandOneTablet, "MAIN", "COMMAND_ONE_TABLET", u"%s（1 台平板）", "%s (1 tablet)")
SRS_OPTIONAL(MainCommandTablets, "MAIN", "COMMAND_TABLETS", u"%s（%d 台平板）", "%s (%d tablets)")
SRS_OPTIONAL(MainHintProgress, "MAIN", "HINT_PROGRESS", u"点击查看任务详情", "Click to see the tasks")
SRS_OPTIONAL(MainHintSelectFailed, "MAIN", "HINT_SELECT_FAILED", u"勾选最近一次任务中有步骤失败的平板",
             "Tick the tablets whose latest batch has a failed step")
SRS_OPTIONAL(MainHintSelectIdle, "MAIN", "HINT_SELECT_IDLE", u"勾选没有任务在执行的平板",
             "Tick the tablets no batch is working on")
SRS_OPTIONAL(MainHintTilesCompact, "MAIN", "HINT_TILES_COMPACT", u"小图标（Ctrl+滚轮切换）",
             "Compact tiles (Ctrl+wheel switches)")
SRS_OPTIONAL(MainHintTilesLarge, "MAIN", "HINT_TILES_LARGE", u"大图标（Ctrl+滚轮切换）",
             "Large tiles (Ctrl+wheel switches)")
SRS_OPTIONAL(MainHintTilesList, "MAIN", "HINT_TILES_LIST", u"列表（Ctrl+滚轮切换）", "List (Ctrl+wheel switches)")
// %s: what a control does, %s: its key.
SRS_OPTIONAL(MainHintWithKey, "MAIN", "HINT_WITH_KEY", u"%s（%s）", "%s (%s)")
SRS_OPTIONAL(MainListBattery, "MAIN", "LIST_BATTERY", u"电量", "Battery")
SRS_OPTIONAL(MainListName, "MAIN", "LIST_NAME", u"名称", "Name")
SRS_OPTIONAL(MainListNumber, "MAIN", "LIST_NUMBER", u"编号", "No.")
SRS_OPTIONAL(MainListResult, "MAIN", "LIST_RESULT", u"上次结果", "Last result")
SRS_OPTIONAL(MainListSerial, "MAIN", "LIST_SERIAL", u"序列号", "Serial")
SRS_OPTIONAL(MainListState, "MAIN", "LIST_STATE", u"状态", "State")
SRS_OPTIONAL(MainMenuDetails, "MAIN", "MENU_DETAILS", u"详细信息", "Details")
SRS_OPTIONAL(MainMenuLocate, "MAIN", "MENU_LOCATE", u"定位", "Locate")
SRS_OPTIONAL(MainMenuRemoteControl, "MAIN", "MENU_REMOTE_CONTROL", u"远程控制", "Remote control")
SRS_OPTIONAL(MainPromptConfirmDelFileCount, "MAIN", "PROMPT_CONFIRM_DEL_FILE_COUNT",
             u"确定要回收 %d 台平板上分发的文件吗？", "Recycle the distributed files on %d tablets?")
SRS_OPTIONAL(MainPromptConfirmDelFileOne, "MAIN", "PROMPT_CONFIRM_DEL_FILE_ONE", u"确定要回收平板 %s 上分发的文件吗？",
             "Recycle the distributed files on tablet %s?")
SRS_OPTIONAL(MainPromptConfirmShutdownCount, "MAIN", "PROMPT_CONFIRM_SHUTDOWN_COUNT", u"确定要关闭 %d 台平板吗？",
             "Shut down %d tablets?")
SRS_OPTIONAL(MainPromptConfirmShutdownOne, "MAIN", "PROMPT_CONFIRM_SHUTDOWN_ONE", u"确定要关闭平板 %s 吗？",
             "Shut down tablet %s?")
SRS_OPTIONAL(
    MainPromptDbReadOnly, "MAIN", "PROMPT_DB_READ_ONLY",
    u"数据库文件 %s 只能读取，不能写入。\n\n程序照常运行：可以登录、查看库并向设备分发；"
    u"但对库、密码、线程数和设备编号的更改都无法保存。\n\n请检查该文件及其所在文件夹的写入权限，然后重新启动程序。",
    "The database file %s can only be read, not written.\n\nThe program runs on: you can log in, see the libraries "
    "and distribute them to the tablets; but changes to the libraries, the password, the thread count and the "
    "tablet numbers cannot be saved.\n\nCheck the write permissions of the file and of its folder, then start the "
    "program again.")
SRS_OPTIONAL(MainPromptRefreshFailsRunningTasks, "MAIN", "PROMPT_REFRESH_FAILS_RUNNING_TASKS",
             u"刷新会重启 adb，正在执行的任务将被中止：其中 %d 个任务将失败。仍要刷新吗？",
             "Refreshing restarts adb, which ends the running tasks: %d of them will fail. Refresh anyway?")
SRS_OPTIONAL(MainSelectDeviceWaiting, "MAIN", "SELECT_DEVICE_WAITING", u"，等待：%d个设备", ", waiting: %d")
SRS_OPTIONAL(MainStatusEstimating, "MAIN", "STATUS_ESTIMATING", u"正在估算剩余时间", "estimating the time left")
SRS_OPTIONAL(MainStatusFailed, "MAIN", "STATUS_FAILED", u"失败 %d", "%d failed")
SRS_OPTIONAL(MainStatusLeftHours, "MAIN", "STATUS_LEFT_HOURS", u"约剩 %d 小时 %d 分钟", "about %d h %d min left")
SRS_OPTIONAL(MainStatusLeftMin, "MAIN", "STATUS_LEFT_MIN", u"约剩 %d 分钟", "about %d min left")
SRS_OPTIONAL(MainStatusLeftSoon, "MAIN", "STATUS_LEFT_SOON", u"剩余不到 1 分钟", "less than a minute left")
SRS_OPTIONAL(MainStatusSteps, "MAIN", "STATUS_STEPS", u"任务 %d/%d", "Steps %d/%d")
SRS_OPTIONAL(MainStatusSending, "MAIN", "STATUS_SENDING", u"发送 %s/s", "Sending %s/s")
SRS_OPTIONAL(MainStatusHubBusy, "MAIN", "STATUS_HUB_BUSY", u"1 个集线器忙", "1 hub busy")
SRS_OPTIONAL(MainStatusHubsBusy, "MAIN", "STATUS_HUBS_BUSY", u"%d 个集线器忙", "%d hubs busy")

// [SEND_FILE]
SRS_ENTRY(SendFileTitle, "SEND_FILE", "TITLE", u"分发文件")
SRS_ENTRY(SendFileSelFileCount, "SEND_FILE", "SELECT_FILE_COUNT", u"已选%d个")
SRS_ENTRY(SendFileAllFile, "SEND_FILE", "ALL_FILE", u"全部文件")
SRS_ENTRY(SendFileColFileName, "SEND_FILE", "COL_FILE_NAME", u"文件名称")
SRS_ENTRY(SendFileColFileSize, "SEND_FILE", "COL_FILE_SIZE", u"文件大小")
SRS_ENTRY(SendFileBtnSendFile, "SEND_FILE", "BTN_SEND_FILE", u"开始分发")
SRS_ENTRY(SendFilePromptPleaseSelSendFile, "SEND_FILE", "PROMPT_PLEASE_SEL_SEND_FILE", u"请选择要分发的文件！")

// [SYS_SETTING]
SRS_ENTRY(SysSetTitle, "SYS_SETTING", "TITLE", u"系统设置")
SRS_ENTRY(SysSetSelAppCount, "SYS_SETTING", "SELECT_APP_COUNT", u"已选%d个")
SRS_ENTRY(SysSetAllApp, "SYS_SETTING", "ALL_APP", u"全部App")
SRS_ENTRY(SysSetMenuAppManage, "SYS_SETTING", "MENU_APP_MANAGE", u"App管理")
SRS_ENTRY(SysSetMenuGroupManage, "SYS_SETTING", "MENU_GROUP_MANAGE", u"分组管理")
SRS_ENTRY(SysSetMenuFileManage, "SYS_SETTING", "MENU_FILE_MANAGE", u"文件管理")
SRS_ENTRY(SysSetMenuSetting, "SYS_SETTING", "MENU_SETTING", u"基本设置")
SRS_ENTRY(SysSetMenuModifyPassword, "SYS_SETTING", "MENU_MODIFY_PASSWORD", u"修改密码")
SRS_ENTRY(SysSetMenuDeviceNo, "SYS_SETTING", "MENU_DEVICE_NO", u"设备编号")
SRS_ENTRY(SysSetColAppNameTab1, "SYS_SETTING", "COL_APP_NAME_TAB1", u"App名称")
SRS_ENTRY(SysSetColAppGroupTab1, "SYS_SETTING", "COL_APP_GROUP_TAB1", u"所属分组")
SRS_ENTRY(SysSetColGroupIdTab1, "SYS_SETTING", "COL_GROUP_ID_TAB1", u"分组ID")
SRS_ENTRY(SysSetColAppIdTab1, "SYS_SETTING", "COL_APP_ID_TAB1", u"App ID")
SRS_ENTRY(SysSetBtnImportApp, "SYS_SETTING", "BTN_IMPORT_APP", u"导入App")
SRS_ENTRY(SysSetBtnDelApp, "SYS_SETTING", "BTN_DELETE_APP", u"删除App")
SRS_ENTRY(SysSetMenuAllApp, "SYS_SETTING", "MENU_ALL_APP", u"全部App")
SRS_ENTRY(SysSetMenuAppGroup, "SYS_SETTING", "MENU_APP_GROUP", u"App分组")
SRS_ENTRY(SysSetSelGroupAppCount, "SYS_SETTING", "SELECT_GROUP_APP_COUNT", u"已选%d个")
SRS_ENTRY(SysSetGroupAppTitle, "SYS_SETTING", "GROUP_APP_TITLE", u"全部App")
SRS_ENTRY(SysSetColAppNameTab2, "SYS_SETTING", "COL_APP_NAME_TAB2", u"App名称")
SRS_ENTRY(SysSetColAppGroupTab2, "SYS_SETTING", "COL_APP_GROUP_TAB2", u"所属分组")
SRS_ENTRY(SysSetColGroupIdTab2, "SYS_SETTING", "COL_GROUP_ID_TAB2", u"分组ID")
SRS_ENTRY(SysSetColAppIdTab2, "SYS_SETTING", "COL_APP_ID_TAB2", u"App ID")
SRS_ENTRY(SysSetBtnCreateGroup, "SYS_SETTING", "BTN_CREAE_GROUP", u"新建分组")
SRS_ENTRY(SysSetBtnDelGroup, "SYS_SETTING", "BTN_DEL_GROUP", u"删除分组")
SRS_ENTRY(SysSetBtnUpdateGroup, "SYS_SETTING", "BTN_UPDATE_GROUP", u"重命名分组")
SRS_ENTRY(SysSetBtnAppAddToGroup, "SYS_SETTING", "BTN_APP_ADD_TO_GROUP", u"移到分组")
SRS_ENTRY(SysSetBtnAppDelFromGroup, "SYS_SETTING", "BTN_APP_DEL_FROM_GROUP", u"删除App")
SRS_ENTRY(SysSetSelFileCount, "SYS_SETTING", "SELECT_FILE_COUNT", u"已选%d个")
SRS_ENTRY(SysSetAllFile, "SYS_SETTING", "ALL_FILE", u"全部文件")
SRS_ENTRY(SysSetColFileName, "SYS_SETTING", "COL_FILE_NAME", u"文件名称")
SRS_ENTRY(SysSetColFileSize, "SYS_SETTING", "COL_FILE_SIZE", u"文件大小")
SRS_ENTRY(SysSetColFileId, "SYS_SETTING", "COL_FILE_ID", u"文件ID")
SRS_ENTRY(SysSetBtnImportFile, "SYS_SETTING", "BTN_IMPORT_FILE", u"导入文件")
SRS_ENTRY(SysSetBtnImportPath, "SYS_SETTING", "BTN_IMPORT_PATH", u"导入目录")
SRS_ENTRY(SysSetBtnDelFile, "SYS_SETTING", "BTN_DEL_FILE", u"删除文件")
SRS_ENTRY(SysSetBtnClearAll, "SYS_SETTING", "BTN_CLEAR_ALL", u"全部清除")
SRS_ENTRY(SysSetGridTitleDeviceId, "SYS_SETTING", "GRID_TITLE_DEVICE_ID", u"设备序列号")
SRS_ENTRY(SysSetGridTitleDeviceNo, "SYS_SETTING", "GRID_TITLE_DEVICE_NO", u"设备编号")
SRS_ENTRY(SysSetGridTitleConnectState, "SYS_SETTING", "GRID_TITLE_STATE", u"连接状态")
SRS_ENTRY(SysSetGridConnect, "SYS_SETTING", "GRID_CONNECT", u"已连接")
SRS_ENTRY(SysSetOriginalPwd, "SYS_SETTING", "ORIGINAL_PWD", u"原密码：")
SRS_ENTRY(SysSetNewPwd, "SYS_SETTING", "NEW_PWD", u"新密码：")
SRS_ENTRY(SysSetConfirmPwd, "SYS_SETTING", "CONFIRM_PWD", u"确认密码：")
SRS_ENTRY(SysSetModifyPwd, "SYS_SETTING", "MODIFY_PWD", u"确定")
SRS_ENTRY(SysSetPromptConfirmDelAppFromGroup, "SYS_SETTING", "PROMPT_CONFIRM_DEL_APP_FROM_GROUP",
          u"确定要删除选中的App吗？它们将从App库中彻底删除。")
SRS_ENTRY(SysSetPromptConfirmDelApp, "SYS_SETTING", "PROMPT_CONFIRM_DEL_APP", u"确定要删除选中的App吗？")
SRS_ENTRY(SysSetPromptConfirmDelFile, "SYS_SETTING", "PROMPT_CONFIRM_DEL_FILE", u"确定要删除选中的文件吗？")
SRS_ENTRY(SysSetPromptConfirmDelGroup, "SYS_SETTING", "PROMPT_CONFIRM_DEL_GROUP",
          u"确定要删除该分组吗？分组中的App将一并删除。")
SRS_ENTRY(SysSetPromptDelGroupFailed, "SYS_SETTING", "PROMPT_DEL_GROUP_FAILED", u"删除分组失败！")
SRS_ENTRY(SysSetPromptDelAppFailed, "SYS_SETTING", "PROMPT_DEL_APP_FAILED", u"删除App失败！")
SRS_ENTRY(SysSetPromptImportFileFailed, "SYS_SETTING", "PROMPT_IMPORT_FILE_FAILED", u"导入文件失败！")
SRS_ENTRY(SysSetPromptImportAppFailed, "SYS_SETTING", "PROMPT_IMPORT_APP_FAILED", u"导入App失败！")
SRS_ENTRY(SysSetPromptImportPathFailed, "SYS_SETTING", "PROMPT_IMPORT_PATH_FAILED", u"导入目录失败！")
SRS_ENTRY(SysSetPromptEnterOriginalPwd, "SYS_SETTING", "PROMPT_ENTER_ORIGINAL_PWD", u"请输入原密码！")
SRS_ENTRY(SysSetPromptEnterNewPwd, "SYS_SETTING", "PROMPT_ENTER_NEW_PWD", u"请输入新密码！")
SRS_ENTRY(SysSetPromptPwdNotEqual, "SYS_SETTING", "PROMPT_PWD_NOT_EQUAL", u"两次输入的新密码不一致！")
SRS_ENTRY(SysSetPromptModifyPwdFailed, "SYS_SETTING", "PROMPT_MODIFY_PWD_FAILED",
          u"修改密码失败，请检查原密码是否正确！")
SRS_ENTRY(SysSetPromptModifyPwdSuccessed, "SYS_SETTING", "PROMPT_MODIFY_PWD_SUCCESSED", u"密码修改成功！")
SRS_ENTRY(SysSetSettingThreadCount, "SYS_SETTING", "PROMPT_SETTING_THREAD_COUNT", u"线程数：")
SRS_ENTRY(SysSetSettingResPathName, "SYS_SETTING", "PROMPT_SETTING_PATH_NAME", u"资源目录名称：")
SRS_ENTRY(SysSetPromptClearAll, "SYS_SETTING", "PROMPT_CLEAR_ALL", u"确定要清除全部设备编号吗？")
SRS_ENTRY(SysSetPromptClearFailed, "SYS_SETTING", "PROMPT_CLEAR_FAILED", u"清除设备编号失败！")
SRS_ENTRY(SysSetPromptDeviceNoFailed, "SYS_SETTING", "PROMPT_DEVICE_NO_SET_FAILED", u"保存设备编号失败！")
// optional [SYS_SETTING]
SRS_OPTIONAL(SysSetHintInstallLimit, "SYS_SETTING", "HINT_INSTALL_LIMIT",
             u"APK 发送到平板后，平板完成安装的最长时间；超时的安装记为失败",
             "How long a tablet may take to install an APK once it has received "
             "it; an install that takes longer is recorded as failed")
SRS_OPTIONAL(SysSetHintScreenshotBudget, "SYS_SETTING", "HINT_SCREENSHOT_BUDGET",
             u"每个集线器上所有平板截图合计可占用的带宽；有安装或分发在该集线器上进行时，截图只占其中一小部分",
             "The bandwidth the screenshots of all tablets on one hub may take together; while installs or "
             "sends run on the hub, they take only a small part of it")
SRS_OPTIONAL(SysSetHintTransfersPerHub, "SYS_SETTING", "HINT_TRANSFERS_PER_HUB",
             u"同一集线器上同时进行的安装或分发数；3 个即可占满一个 USB 2.0 集线器，更多只会分摊同一带宽",
             "Installs or sends at once on the tablets of one hub; three keep a USB 2.0 hub busy, more only "
             "share the same bandwidth")
SRS_OPTIONAL(SysSetHintLowBattery, "SYS_SETTING", "HINT_LOW_BATTERY",
             u"安装或分发前，列出电量低于此值的平板；设为 0 则不检查",
             "Before an install or a send, tablets below this battery level are listed; 0: no check")
SRS_OPTIONAL(SysSetProgressBtnStop, "SYS_SETTING", "PROGRESS_BTN_STOP", u"停止", "Stop")
SRS_OPTIONAL(SysSetProgressCounts, "SYS_SETTING", "PROGRESS_COUNTS", u"文件 %d / %d      %s / %s",
             "Files %d of %d      %s of %s")
SRS_OPTIONAL(SysSetProgressDeleteApp, "SYS_SETTING", "PROGRESS_DELETE_APP", u"正在删除App", "Deleting apps")
SRS_OPTIONAL(SysSetProgressDeleteFile, "SYS_SETTING", "PROGRESS_DELETE_FILE", u"正在删除文件", "Deleting files")
SRS_OPTIONAL(SysSetProgressDeleteGroup, "SYS_SETTING", "PROGRESS_DELETE_GROUP", u"正在删除分组", "Deleting a group")
SRS_OPTIONAL(SysSetProgressImportApp, "SYS_SETTING", "PROGRESS_IMPORT_APP", u"正在导入App", "Importing apps")
SRS_OPTIONAL(SysSetProgressImportFile, "SYS_SETTING", "PROGRESS_IMPORT_FILE", u"正在导入文件", "Importing files")
SRS_OPTIONAL(SysSetProgressImportPath, "SYS_SETTING", "PROGRESS_IMPORT_PATH", u"正在导入目录", "Importing a folder")
SRS_OPTIONAL(SysSetProgressScanning, "SYS_SETTING", "PROGRESS_SCANNING", u"正在查看要处理的文件…",
             "Looking at the files…")
SRS_OPTIONAL(SysSetProgressStopping, "SYS_SETTING", "PROGRESS_STOPPING", u"正在停止…", "Stopping…")
SRS_OPTIONAL(SysSetProgressWaitingDb, "SYS_SETTING", "PROGRESS_WAITING_DB", u"数据库正被其他程序占用，正在等待…",
             "The database is in use by another program; waiting…")
SRS_OPTIONAL(SysSetPromptDbReadOnly, "SYS_SETTING", "PROMPT_DB_READ_ONLY",
             u"数据库只能读取：库、密码、线程数和设备编号的更改都无法保存。",
             "The database can only be read: changes to the libraries, the password, the thread count and the "
             "tablet numbers cannot be saved.")
SRS_OPTIONAL(SysSetPromptDelFileFailed, "SYS_SETTING", "PROMPT_DEL_FILE_FAILED", u"删除文件失败！",
             "Deleting files failed!")
SRS_OPTIONAL(SysSetPromptEntryFailed, "SYS_SETTING", "PROMPT_ENTRY_FAILED", u"%s：%s", "%s: %s")
SRS_OPTIONAL(SysSetPromptMoreFailed, "SYS_SETTING", "PROMPT_MORE_FAILED", u"……另有 %d 项", "… and %d more")
SRS_OPTIONAL(SysSetPromptStopAndClose, "SYS_SETTING", "PROMPT_STOP_AND_CLOSE",
             u"导入或删除尚未完成。要停止并关闭吗？已完成的项目会保留在库中。",
             "An import or delete is still running. Stop it and close? What is done already stays in the library.")
SRS_OPTIONAL(SysSetReasonCancelled, "SYS_SETTING", "REASON_CANCELLED", u"已停止", "stopped")
SRS_OPTIONAL(SysSetReasonDb, "SYS_SETTING", "REASON_DB", u"数据库无法保存", "the database could not store it")
SRS_OPTIONAL(SysSetReasonDbBusy, "SYS_SETTING", "REASON_DB_BUSY", u"数据库被其他程序占用",
             "the database is held by another program")
SRS_OPTIONAL(SysSetReasonDbReadOnly, "SYS_SETTING", "REASON_DB_READ_ONLY", u"数据库只读，无法保存更改",
             "the database can only be read")
SRS_OPTIONAL(SysSetReasonDiskFull, "SYS_SETTING", "REASON_DISK_FULL", u"磁盘空间不足", "the disk is full")
SRS_OPTIONAL(SysSetReasonInsideLibrary, "SYS_SETTING", "REASON_INSIDE_LIBRARY", u"该文件夹包含库或位于库中",
             "the folder holds the library or lies in it")
SRS_OPTIONAL(SysSetReasonInLibrary, "SYS_SETTING", "REASON_IN_LIBRARY", u"库中已有同名项",
             "the library already holds one of that name")
SRS_OPTIONAL(SysSetReasonKindClash, "SYS_SETTING", "REASON_KIND_CLASH", u"库中同名的是文件夹（或文件）",
             "the library holds a folder (or file) of that name")
SRS_OPTIONAL(SysSetReasonMove, "SYS_SETTING", "REASON_MOVE", u"无法移动库中的文件",
             "a file in the library could not be moved")
SRS_OPTIONAL(SysSetReasonName, "SYS_SETTING", "REASON_NAME", u"名称不能用于库",
             "its name cannot be used in the library")
SRS_OPTIONAL(SysSetReasonNotApk, "SYS_SETTING", "REASON_NOT_APK", u"无法读取应用信息（不是有效的 APK）",
             "its app details cannot be read (no valid APK)")
SRS_OPTIONAL(SysSetReasonRead, "SYS_SETTING", "REASON_READ", u"读取文件出错", "a file could not be read")
SRS_OPTIONAL(SysSetReasonSourceMissing, "SYS_SETTING", "REASON_SOURCE_MISSING", u"找不到或无法读取",
             "not found or not readable")
SRS_OPTIONAL(SysSetReasonWrite, "SYS_SETTING", "REASON_WRITE", u"无法写入库文件夹",
             "it could not be written into the library folder")
SRS_OPTIONAL(SysSetSettingInstallLimit, "SYS_SETTING", "SETTING_INSTALL_LIMIT", u"安装时限：", "Install time limit:")
SRS_OPTIONAL(SysSetSettingLowBattery, "SYS_SETTING", "SETTING_LOW_BATTERY", u"低电量提醒：", "Low battery below:")
SRS_OPTIONAL(SysSetSettingScreenshotBudget, "SYS_SETTING", "SETTING_SCREENSHOT_BUDGET", u"每集线器截图带宽：",
             "Screenshots per hub:")
SRS_OPTIONAL(SysSetSettingTransfersPerHub, "SYS_SETTING", "SETTING_TRANSFERS_PER_HUB", u"每集线器同时传输：",
             "Transfers per hub:")
SRS_OPTIONAL(SysSetUnitMinutes, "SYS_SETTING", "UNIT_MINUTES", u" 分钟", " min")

// [TASK_VIEW]
SRS_ENTRY(TaskViewTitle, "TASK_VIEW", "TITLE", u"任务详情")
SRS_ENTRY(TaskViewColTaskFile, "TASK_VIEW", "COL_TASK_FILE", u"文件")
SRS_ENTRY(TaskViewColTaskName, "TASK_VIEW", "COL_TASK_NAME", u"任务名称")
SRS_ENTRY(TaskViewColTaskState, "TASK_VIEW", "COL_TASK_STATE", u"状态")
SRS_ENTRY(TaskViewColTaskResult, "TASK_VIEW", "COL_TASK_RESULT", u"结果")
SRS_ENTRY(TaskViewBtnDelFinishedTask, "TASK_VIEW", "BTN_DEL_FINISHED_TASK", u"删除已完成任务")
SRS_ENTRY(TaskViewPromptConfirmDelTask, "TASK_VIEW", "PROMPT_CONFIRM_DEL_TASK", u"确定要删除已完成的任务吗？")
// optional [TASK_VIEW]
SRS_OPTIONAL(TaskViewBtnCancelBatch, "TASK_VIEW", "BTN_CANCEL_BATCH", u"取消批量任务", "Cancel batch")
SRS_OPTIONAL(TaskViewBtnExportCsv, "TASK_VIEW", "BTN_EXPORT_CSV", u"导出 CSV", "Export CSV")
SRS_OPTIONAL(TaskViewBtnRetryFailed, "TASK_VIEW", "BTN_RETRY_FAILED", u"重试失败的任务", "Retry failed")
SRS_OPTIONAL(TaskViewColEndTime, "TASK_VIEW", "COL_END_TIME", u"结束时间", "Ended")
SRS_OPTIONAL(TaskViewColFailureDetail, "TASK_VIEW", "COL_FAILURE_DETAIL", u"失败原因", "Reason for failure")
SRS_OPTIONAL(TaskViewColStartTime, "TASK_VIEW", "COL_START_TIME", u"开始时间", "Started")
SRS_OPTIONAL(TaskViewColTablet, "TASK_VIEW", "COL_TABLET", u"平板", "Tablet")
SRS_OPTIONAL(TaskViewCsvBatch, "TASK_VIEW", "CSV_BATCH", u"批次", "Batch")
SRS_OPTIONAL(TaskViewCsvSerial, "TASK_VIEW", "CSV_SERIAL", u"序列号", "Serial")
SRS_OPTIONAL(TaskViewCsvStep, "TASK_VIEW", "CSV_STEP", u"步骤", "Step")
SRS_OPTIONAL(TaskViewDetails, "TASK_VIEW", "DETAILS", u"详情", "Details")
SRS_OPTIONAL(TaskViewExportDone, "TASK_VIEW", "EXPORT_DONE", u"已将 %d 个任务导出到 %s。",
             "%d tasks were exported to %s.")
SRS_OPTIONAL(TaskViewExportFailed, "TASK_VIEW", "EXPORT_FAILED", u"无法写入文件 %s：%s", "%s could not be written: %s")
SRS_OPTIONAL(TaskViewExportTitle, "TASK_VIEW", "EXPORT_TITLE", u"导出任务列表", "Export the task list")
SRS_OPTIONAL(TaskViewFilterAll, "TASK_VIEW", "FILTER_ALL", u"全部状态", "All states")
SRS_OPTIONAL(TaskViewFilterCancelled, "TASK_VIEW", "FILTER_CANCELLED", u"已取消", "Cancelled")
SRS_OPTIONAL(TaskViewFilterFailed, "TASK_VIEW", "FILTER_FAILED", u"失败", "Failed")
SRS_OPTIONAL(TaskViewFilterRunning, "TASK_VIEW", "FILTER_RUNNING", u"执行中", "Running")
SRS_OPTIONAL(TaskViewFilterSucceeded, "TASK_VIEW", "FILTER_SUCCEEDED", u"成功", "Succeeded")
SRS_OPTIONAL(TaskViewFilterWaiting, "TASK_VIEW", "FILTER_WAITING", u"等待中", "Waiting")
SRS_OPTIONAL(TaskViewHintCancelBatch, "TASK_VIEW", "HINT_CANCEL_BATCH", u"取消所选任务所属的、仍在执行的批量任务",
             "Cancels the running batch that the selected task belongs to")
SRS_OPTIONAL(TaskViewHintExportCsv, "TASK_VIEW", "HINT_EXPORT_CSV", u"把显示的任务及其全部信息保存为 CSV 文件",
             "Saves the tasks shown, with all their columns, as a CSV file")
SRS_OPTIONAL(TaskViewHintRetryFailed, "TASK_VIEW", "HINT_RETRY_FAILED",
             u"在仍然连接的平板上，把失败的任务作为新任务重新执行",
             "Runs the failed steps again, as new tasks, on the tablets that are still connected")
SRS_OPTIONAL(
    TaskViewPromptConfirmCancelBatch, "TASK_VIEW", "PROMPT_CONFIRM_CANCEL_BATCH",
    u"取消所选任务所属的批量任务吗？正在执行的 %d 个任务将被中止（可能已在平板上完成），尚未开始的任务不再执行。",
    "Cancel the batch of the selected task? Its running tasks (%d) are stopped, they may have "
    "completed on the tablet; the tasks not yet begun are not carried out.")
SRS_OPTIONAL(TaskViewPromptConfirmRetry, "TASK_VIEW", "PROMPT_CONFIRM_RETRY", u"重试 %d 个失败的任务（%d 台平板）吗？",
             "Retry %d failed tasks on %d tablets?")
SRS_OPTIONAL(TaskViewPromptNothingToRetry, "TASK_VIEW", "PROMPT_NOTHING_TO_RETRY", u"没有需要重试的失败任务。",
             "There is no failed task to retry.")
SRS_OPTIONAL(TaskViewPromptRetryLeftOut, "TASK_VIEW", "PROMPT_RETRY_LEFT_OUT",
             u"另有 %d 台平板已不再连接，它们的 %d 个任务不会重试。",
             "%d tablets are no longer connected; their %d tasks are left out.")
SRS_OPTIONAL(TaskViewPromptRetryNoneConnected, "TASK_VIEW", "PROMPT_RETRY_NONE_CONNECTED",
             u"有失败任务的平板都已不再连接，无法重试。",
             "None of the tablets with failed tasks is connected any more.")
SRS_OPTIONAL(TaskViewShow, "TASK_VIEW", "SHOW", u"显示：", "Show:")
SRS_OPTIONAL(TaskViewTransfer, "TASK_VIEW", "TRANSFER", u"传输", "Transfer")
SRS_OPTIONAL(TaskViewTotals, "TASK_VIEW", "TOTALS", u"等待 %d · 执行中 %d · 成功 %d · 失败 %d · 已取消 %d",
             "Waiting %d · Running %d · Succeeded %d · Failed %d · Cancelled %d")

// [UNINSTALL_APP]
SRS_ENTRY(UninstallAppTitle, "UNINSTALL_APP", "TITLE", u"卸载App")
SRS_ENTRY(UninstallAppMenuAllApp, "UNINSTALL_APP", "MENU_ALL_APP", u"全部App")
SRS_ENTRY(UninstallAppMenuAppGroup, "UNINSTALL_APP", "MENU_APP_GROUP", u"App分组")
SRS_ENTRY(UninstallAppSelGroupAppCount, "UNINSTALL_APP", "SELECT_GROUP_APP_COUNT", u"已选%d个")
SRS_ENTRY(UninstallAppGroupAppTitle, "UNINSTALL_APP", "GROUP_APP_TITLE", u"全部App")
SRS_ENTRY(UninstallAppColAppName, "UNINSTALL_APP", "COL_APP_NAME", u"App名称")
SRS_ENTRY(UninstallAppColAppVer, "UNINSTALL_APP", "COL_APP_VER", u"版本")
SRS_ENTRY(UninstallAppColAppGroup, "UNINSTALL_APP", "COL_APP_GROUP", u"所属分组")
SRS_ENTRY(UninstallAppColPackageName, "UNINSTALL_APP", "COL_PACKAGE_NAME", u"包名")
SRS_ENTRY(UninstallAppBtnUninstallApp, "UNINSTALL_APP", "BTN_UNINSTALL_APP", u"开始卸载")
SRS_ENTRY(UninstallAppPromptPleaseSelUninstallApp, "UNINSTALL_APP", "PROMPT_PLEASE_SEL_UNINSTALL_APP",
          u"请选择要卸载的App！")

// [PRE_CHECK]: optional texts only
SRS_OPTIONAL(PreCheckBtnCancel, "PRE_CHECK", "BTN_CANCEL", u"取消", "Cancel")
SRS_OPTIONAL(PreCheckBtnGoOn, "PRE_CHECK", "BTN_GO_ON", u"全部继续（%d 台）", "Go on with all (%d tablets)")
SRS_OPTIONAL(PreCheckBtnLeaveOut, "PRE_CHECK", "BTN_LEAVE_OUT", u"不含这些平板，继续（%d 台）",
             "Leave them out (%d tablets)")
SRS_OPTIONAL(PreCheckColBattery, "PRE_CHECK", "COL_BATTERY", u"电量", "Battery")
SRS_OPTIONAL(PreCheckColFree, "PRE_CHECK", "COL_FREE", u"剩余空间", "Free storage")
SRS_OPTIONAL(PreCheckColName, "PRE_CHECK", "COL_NAME", u"名称", "Name")
SRS_OPTIONAL(PreCheckColProblem, "PRE_CHECK", "COL_PROBLEM", u"问题", "Problem")
SRS_OPTIONAL(PreCheckLowBattery, "PRE_CHECK", "LOW_BATTERY", u"电量低", "low battery")
SRS_OPTIONAL(PreCheckLowStorage, "PRE_CHECK", "LOW_STORAGE", u"存储空间不足", "not enough storage")
SRS_OPTIONAL(PreCheckPrompt, "PRE_CHECK", "PROMPT", u"所选的 %d 台平板中，有 %d 台可能无法完成这次任务：",
             "Of the %d tablets chosen, %d may not complete this batch:")
SRS_OPTIONAL(PreCheckRuleBattery, "PRE_CHECK", "RULE_BATTERY", u"电量低于 %d%%", "battery below %d%%")
SRS_OPTIONAL(PreCheckRuleSeparator, "PRE_CHECK", "RULE_SEPARATOR", u"；", "; ")
SRS_OPTIONAL(PreCheckRuleStorage, "PRE_CHECK", "RULE_STORAGE", u"剩余存储空间少于这次要写入的 %s",
             "less free storage than the %s this batch writes")
SRS_OPTIONAL(PreCheckTitle, "PRE_CHECK", "TITLE", u"开始前检查", "Before the batch starts")
SRS_OPTIONAL(PreCheckUnknown, "PRE_CHECK", "UNKNOWN", u"未知", "unknown")

// [DEVICE_TILE]: optional texts only
SRS_OPTIONAL(DeviceTileStepCreateFolder, "DEVICE_TILE", "STEP_CREATE_FOLDER", u"准备目录", "Preparing")
SRS_OPTIONAL(DeviceTileStepInstall, "DEVICE_TILE", "STEP_INSTALL", u"安装中", "Installing")
SRS_OPTIONAL(DeviceTileStepOther, "DEVICE_TILE", "STEP_OTHER", u"执行中", "Working")
SRS_OPTIONAL(DeviceTileStepPush, "DEVICE_TILE", "STEP_PUSH", u"分发中", "Sending")
SRS_OPTIONAL(DeviceTileStepRecycle, "DEVICE_TILE", "STEP_RECYCLE", u"回收中", "Recycling")
SRS_OPTIONAL(DeviceTileStepShutdown, "DEVICE_TILE", "STEP_SHUTDOWN", u"关机中", "Shutting down")
SRS_OPTIONAL(DeviceTileStepUninstall, "DEVICE_TILE", "STEP_UNINSTALL", u"卸载中", "Uninstalling")
// How old a tile's picture is when it has not been renewed for a while.
SRS_OPTIONAL(DeviceTileAgeSeconds, "DEVICE_TILE", "AGE_SECONDS", u"%d 秒前", "%d s")
SRS_OPTIONAL(DeviceTileAgeMinutes, "DEVICE_TILE", "AGE_MINUTES", u"%d 分钟前", "%d min")
SRS_OPTIONAL(DeviceTileAgeHours, "DEVICE_TILE", "AGE_HOURS", u"%d 小时前", "%d h")

#ifdef SRS_ENTRY_LISTS_NOTHING
#undef SRS_ENTRY
#undef SRS_ENTRY_LISTS_NOTHING
#endif
#ifdef SRS_OPTIONAL_LISTS_NOTHING
#undef SRS_OPTIONAL
#undef SRS_OPTIONAL_LISTS_NOTHING
#endif
