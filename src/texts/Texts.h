// Every text the program shows or writes for people to read, in one table: the window's
// captions and menus, the message boxes, the dialogs' filters, the lines of report blocks, the
// verification's texts and the messages of errors. The code and the tests both take them from
// here. A text with a value inside is a function of that value.
//
// Texts that reach the result view, saved files and checksum files keep their bytes: users'
// scripts and other programs read them (and the view colours lines by them, ResultViewTone).
// No text here ends with a line break unless it is one text of several lines.
//
// Errors: none; these are constants and the functions only join text.
#pragma once

#include <cstddef>
#include <string>

namespace Texts {

// --- The program --------------------------------------------------------------------------------

// The window's caption (followed by a blank and the version), the message boxes' caption for
// errors at the top, and the Send To shortcut's description.
inline constexpr wchar_t AppName[] = L"Hash校验工具";
inline std::wstring WindowCaption(const std::wstring& Version) {
    return AppName + (L" " + Version);
}

inline constexpr wchar_t AboutCaption[] = L"关于";
inline constexpr wchar_t AboutText[] =
    L"Hash校验工具 by Veskar 开发团队\r\n"
    L"联系方式：见本项目的 README 文件\r\n"
    L"\r\n"
    L"功能特点：\r\n"
    L"* 采用并行计算，提高计算速度\r\n"
    L"* 支持多个文件或文件夹拖放操作\r\n"
    L"* 支持参数启动(参数为一个或多个文件或文件夹路径)\r\n"
    L"* 支持保存个人设置(默认保存在注册表，如果存在同名ini文件，则保存在ini文件)\r\n";

// --- The main window's controls -------------------------------------------------------------------

inline constexpr wchar_t ProgressLabel[] = L"进度：";
inline constexpr wchar_t CompareLabel[] = L"比较：";
inline constexpr wchar_t SettingsLabel[] = L"设置：";
inline constexpr wchar_t AlgorithmsLabel[] = L"算法：";
// The later digests' check boxes, each with an access key its name leaves free.
inline constexpr wchar_t Blake3Caption[] = L"BLAKE&3";
inline constexpr wchar_t Blake2bCaption[] = L"BLAKE&2b";
inline constexpr wchar_t Sha3_256Caption[] = L"SHA3-25&6";
inline constexpr wchar_t Xxh128Caption[] = L"XXH&128";

inline constexpr wchar_t FindCaption[] = L"查找(&F)";
inline constexpr wchar_t BrowseCaption[] = L"浏览(&B)...";
inline constexpr wchar_t ClearCaption[] = L"清除(&E)";
inline constexpr wchar_t CopyCaption[] = L"复制(&C)";
inline constexpr wchar_t SaveCaption[] = L"保存(&S)";
// The stop button while a job runs; StartCaption once it has ended.
inline constexpr wchar_t StopCaption[] = L"停止(&A)";
inline constexpr wchar_t StartCaption[] = L"开始(&R)";
inline constexpr wchar_t ExitCaption[] = L"退出(&X)";

// The option boxes of the report's lines.
inline constexpr wchar_t PathOption[] = L"文件路径";
inline constexpr wchar_t SizeOption[] = L"文件大小";
inline constexpr wchar_t VersionOption[] = L"文件版本";
inline constexpr wchar_t TimeOption[] = L"修改时间";
inline constexpr wchar_t CalcTimeOption[] = L"计算时间";
inline constexpr wchar_t UpcaseOption[] = L"结果大写";

// The result view before the first job, centred a few lines down.
inline constexpr wchar_t StartupHint[] = L"\r\n\r\n\r\n\r\n请拖拽文件或者文件夹到这里进行校验 ...";

// --- Menus ------------------------------------------------------------------------------------------

// The result view's context menu.
inline constexpr wchar_t CopyItem[] = L"复制(&C)";
inline constexpr wchar_t DeleteItem[] = L"删除(&D)";
inline constexpr wchar_t SelectAllItem[] = L"全选(&S)";
// In the context menu and in the system menu.
inline constexpr wchar_t VerifyItem[] = L"验证校验文件(&V)...";

// The program's items in the window's system menu.
inline constexpr wchar_t ContextMenuItem[] = L"增加右键菜单(&R)";
inline constexpr wchar_t SendToItem[] = L"增加发送菜单(&T)";
inline constexpr wchar_t PropertyPageItem[] = L"增加属性页(&P)";
inline constexpr wchar_t StayOnTopItem[] = L"窗口置顶(&O)";
inline constexpr wchar_t AboutItem[] = L"关于(&A)";

// --- The shell --------------------------------------------------------------------------------------

// The Explorer verb on all files and folders, and the Send To shortcut's file name.
inline constexpr wchar_t VerbCaption[] = L"计算Hash值";
inline constexpr wchar_t SendToLinkName[] = L"计算Hash值.lnk";
// The Explorer verb on checksum files.
inline constexpr wchar_t VerifyVerbCaption[] = L"验证Hash值";

// The "校验值" page in the Properties of files (the shell extension beside the program).
inline constexpr wchar_t PageTitle[] = L"校验值";
inline constexpr wchar_t PageCompareLabel[] = L"比较：";
inline constexpr wchar_t PageCopyButton[] = L"复制全部(&C)";
inline constexpr wchar_t PageOpenButton[] = L"在 Veskar 中打开(&O)";
inline constexpr wchar_t PageWorking[] = L"正在计算…";
inline constexpr wchar_t PageMismatch[] = L"不一致";
inline constexpr wchar_t PageNotHex[] = L"不是已知长度的十六进制校验值";
inline constexpr wchar_t PageNoDigests[] = L"没有勾选任何算法（在 Veskar 窗口中勾选）";
// "一致 (SHA256)"; with several files the file's name follows the digest's.
inline std::wstring PageMatchText(const std::wstring& Digest, const std::wstring& Name = std::wstring()) {
    return L"一致 (" + Digest + (Name.empty() ? std::wstring() : L", " + Name) + L")";
}
// The digests of that length were not computed: their boxes are not checked.
inline std::wstring PageNotComputedText(const std::wstring& Digests) {
    return L"未计算 " + Digests + L"（在 Veskar 窗口中勾选）";
}
inline std::wstring PageOpenFailedText(const std::wstring& Program) {
    return L"无法启动 " + Program;
}
// A selection larger than the page lists.
inline std::wstring PageMoreFilesText(size_t Listed, size_t Selected) {
    return L"只列出所选 " + std::to_wstring(Selected) + L" 个项目中的前 " + std::to_wstring(Listed) + L" 个";
}

// --- Message boxes ------------------------------------------------------------------------------------

inline constexpr wchar_t ErrorCaption[] = L"错误";
inline constexpr wchar_t HintCaption[] = L"提示";

inline constexpr wchar_t RemoveVerbFailed[] = L"移除右键菜单失败！";
inline constexpr wchar_t AddVerbFailed[] = L"增加右键菜单失败！";
inline constexpr wchar_t RemoveSendToFailed[] = L"移除发送菜单失败！";
inline constexpr wchar_t AddSendToFailed[] = L"增加发送菜单失败！";
inline constexpr wchar_t RemovePropertyPageFailed[] = L"移除属性页失败！";
inline constexpr wchar_t AddPropertyPageFailed[] = L"增加属性页失败！";

// Find found nothing.
inline constexpr wchar_t NoMatchText[] = L"没有匹配的值！";

// Save as a checksum file of a format that no finished file has a digest for.
inline std::wstring NothingToSaveText(const std::wstring& FilterName) {
    return L"结果中没有可保存为\u201c" + FilterName + L"\u201d的校验值。";
}

// --- Open and save dialogs ----------------------------------------------------------------------------

// Filters are pairs of NUL-terminated texts, the name and its patterns.
inline constexpr wchar_t AllFilesFilterName[] = L"所有文件";
inline constexpr wchar_t TextFilesFilterName[] = L"文本文件";
// Browse: any file.
inline constexpr wchar_t BrowseFilter[] = L"所有文件\0*.*\0";
// The verify command's open dialog: every digest's checksum files (their patterns in brackets),
// the SUMS files, all files.
inline std::wstring ChecksumFilesFilterName(const std::wstring& Patterns) {
    return L"校验文件 (" + Patterns + L")";
}
inline constexpr wchar_t SumsFilterName[] = L"SUMS 文件 (*SUMS;*CHECKSUM)";
// The save dialog's names of the checksum formats.
inline constexpr wchar_t Sha256FilterName[] = L"SHA256 校验文件";
inline constexpr wchar_t Sha1FilterName[] = L"SHA1 校验文件";
inline constexpr wchar_t Md5FilterName[] = L"MD5 校验文件";
inline constexpr wchar_t SfvFilterName[] = L"SFV 校验文件 (CRC32)";
inline constexpr wchar_t Sha512FilterName[] = L"SHA512 校验文件";
inline constexpr wchar_t Blake3FilterName[] = L"BLAKE3 校验文件";
inline constexpr wchar_t Blake2bFilterName[] = L"BLAKE2b 校验文件";
inline constexpr wchar_t Sha3_256FilterName[] = L"SHA3-256 校验文件";
inline constexpr wchar_t Xxh128FilterName[] = L"XXH128 校验文件";
// The name the save dialog proposes before the first save.
inline constexpr wchar_t SaveDefaultName[] = L"Hash校验结果";

// The comment line that opens an SFV file, followed by the version.
inline constexpr wchar_t SfvGeneratedBy[] = L"; Generated by Veskar ";

// --- Report blocks ---------------------------------------------------------------------------------------

inline constexpr wchar_t FileNameLabel[] = L"文件名称: ";
inline constexpr wchar_t FileSizeLabel[] = L"文件大小: ";
inline constexpr wchar_t FileVersionLabel[] = L"文件版本: ";
inline constexpr wchar_t FileTimeLabel[] = L"修改时间: ";
inline constexpr wchar_t CalcTimeLabel[] = L"计算时间: ";

// The size line after its label: the short size and the exact count of bytes.
inline std::wstring FileSizeText(const std::wstring& ShortSize, const std::wstring& GroupedBytes) {
    return ShortSize + L" (" + GroupedBytes + L" 字节)";
}

// The modification time's date, a format for swprintf of the year, month and day; the time of
// day follows with the locale's separator.
inline constexpr wchar_t DateFormat[] = L"%04d年%02d月%02d日，";

// The calculation time's seconds, and the throughput after them for files that took long.
inline std::wstring SecondsText(const std::wstring& Seconds) {
    return Seconds + L"s";
}
inline std::wstring SpeedText(const std::wstring& MegabytesPerSecond) {
    return L" (" + MegabytesPerSecond + L" MB/s)";
}

// The first line of an error block, before the path; the reason line follows.
inline constexpr wchar_t OpenFailedLabel[] = L"打开失败：";
inline constexpr wchar_t SizeFailedLabel[] = L"获取文件大小失败：";
inline constexpr wchar_t ReadFailedLabel[] = L"读取失败：";
inline constexpr wchar_t DigestFailedLabel[] = L"计算校验值失败：";
// The second line of every error block, before the reason.
inline constexpr wchar_t ReasonLabel[] = L"错误原因：";

// What Stop adds to the view.
inline constexpr wchar_t CancelText[] = L"取消操作！";

// What ends a job that ran out of memory: after the last file in the view, or alone.
inline constexpr wchar_t OutOfMemoryLabel[] = L"内存不足，已停止：";
inline constexpr wchar_t OutOfMemoryNoFileText[] = L"内存不足，已停止。";
// What ends a job that failed otherwise, before the reason line.
inline constexpr wchar_t JobFailedText[] = L"计算出错，已停止。";
inline constexpr wchar_t UnknownFailureReason[] = L"未知错误";

// --- The command line's error blocks ------------------------------------------------------------------------

// "/verify" with nothing after it.
inline std::wstring SwitchErrorText(const std::wstring& Switch) {
    return L"参数错误：" + Switch;
}
inline constexpr wchar_t SwitchWithoutFileReason[] = L"其后缺少要验证的校验文件";
// Another argument beside a verification.
inline std::wstring UnhandledArgumentText(const std::wstring& Argument) {
    return L"未处理的参数：" + Argument;
}
inline std::wstring OneChecksumFileReason(const std::wstring& Switch) {
    return L"验证校验文件时只接受 " + Switch + L" 之后的一个校验文件";
}

// --- A verification ---------------------------------------------------------------------------------------

// The first line of the summary and of a checksum file's error block, before its path.
inline constexpr wchar_t ChecksumFileLabel[] = L"校验文件: ";
// The summary's line of the digests the files were checked with: "摘要算法: BLAKE3".
inline constexpr wchar_t DigestsUsedLabel[] = L"摘要算法: ";

// A file's verdict: the match line, or the mismatch with the checksum file's digest.
inline constexpr wchar_t MatchText[] = L"校验结果: 一致";
inline constexpr wchar_t MismatchText[] = L"校验结果: 不一致";
inline std::wstring MismatchExpectedText(const std::wstring& Expected) {
    return MismatchText + (L"（校验文件中为 " + Expected + L"）");
}

// The summary's count line: "共 N 个文件：一致 A 个，不一致 B 个，无法读取 C 个，未找到 D 个". The
// view reads its labels to colour it.
inline constexpr wchar_t CountTotalLabel[] = L"共 ";
inline constexpr wchar_t CountDifferentLabel[] = L"，不一致 ";
inline constexpr wchar_t CountUnreadableLabel[] = L"，无法读取 ";
inline std::wstring CountsText(long long Total, long long Equal, long long Different, long long Unreadable,
                               long long Missing) {
    return CountTotalLabel + std::to_wstring(Total) + L" 个文件：一致 " + std::to_wstring(Equal) + L" 个" +
           CountDifferentLabel + std::to_wstring(Different) + L" 个" + CountUnreadableLabel +
           std::to_wstring(Unreadable) + L" 个，未找到 " + std::to_wstring(Missing) + L" 个";
}
inline constexpr wchar_t NoListedFileExists[] = L"校验文件中列出的文件都不存在";
inline std::wstring OutsideFolderText(long long Entries) {
    return std::to_wstring(Entries) + L" 个条目位于校验文件所在文件夹之外";
}
inline constexpr wchar_t SignatureText[] = L"签名: 校验文件带有 OpenPGP 签名，未验证签名";
// A clear-signed message whose signature never comes; a signature block without its end.
inline constexpr wchar_t MessageWithoutSignatureText[] = L"签名: 校验文件是 OpenPGP 签名的消息，但没有签名";
inline std::wstring UnendedSignatureText(long long Line) {
    return L"签名: 第 " + std::to_wstring(Line) + L" 行开始的 OpenPGP 签名块没有结尾，其后的行按校验行读取";
}

// A publisher's signature checked: the result line begins with one of these three, which the
// view reads to colour it; the details follow on the same line.
inline constexpr wchar_t SignatureValidLabel[] = L"签名: 有效";
inline constexpr wchar_t SignatureInvalidLabel[] = L"签名: 无效";
inline constexpr wchar_t SignatureUnverifiedLabel[] = L"签名: 无法验证";
inline std::wstring SignatureValidText(const std::wstring& Signer, const std::wstring& Fingerprint,
                                       const std::wstring& SignedAt) {
    return SignatureValidLabel + (L"（签名者 " + Signer + L"，指纹 " + Fingerprint +
                                  (SignedAt.empty() ? L"" : L"，签名时间 " + SignedAt) + L"）");
}
inline constexpr wchar_t SignatureInvalidText[] = L"签名: 无效（数据或签名已被改动，或签名不属于此文件）";
inline constexpr wchar_t SignatureDigestsUntrusted[] = L"其中的校验值不可信";
inline std::wstring SignatureUnverifiedText(const std::wstring& Reason) {
    return SignatureUnverifiedLabel + (L"（" + Reason + L"）");
}
inline std::wstring SignatureNoKeyReason(const std::wstring& WantedKey) {
    return L"没有此签名者的公钥：请在“公钥管理”中导入指纹或密钥 ID 为 " + WantedKey + L" 的公钥";
}
inline constexpr wchar_t SignatureUnsupportedAlgorithm[] = L"不支持的签名算法";
inline constexpr wchar_t SignatureUnsupportedVersion[] = L"不支持的签名版本或格式";
inline constexpr wchar_t SignatureWeakDigest[] = L"摘要算法过弱（MD5、SHA-1 等），不可信";
inline constexpr wchar_t SignatureKeyExpired[] = L"签名时公钥已过期";
inline constexpr wchar_t SignatureKeyRevoked[] = L"签名时公钥已被吊销";
inline constexpr wchar_t SignatureKeyNotForSigning[] = L"该公钥不可用于签名";
inline constexpr wchar_t SignatureExpired[] = L"签名已过期";
inline constexpr wchar_t SignatureNotForFiles[] = L"这不是对文件的签名";
inline constexpr wchar_t SignatureMalformed[] = L"签名格式错误";
inline constexpr wchar_t SignatureTooLarge[] = L"签名或签名的内容过大";
inline std::wstring SignatureTrustedCommentText(const std::wstring& Comment) {
    return L"可信注释: " + Comment;
}
inline std::wstring UnsignedLinesText(std::size_t Lines) {
    return L"签名范围之外的 " + std::to_wstring(Lines) + L" 行未使用";
}

// The lines that could not be understood: their count, the first numbers joined by
// BadLineSeparator, and whether more follow.
inline constexpr wchar_t BadLineSeparator[] = L"、";
inline std::wstring BadLinesText(std::size_t Count, const std::wstring& Numbers, bool More) {
    return L"无法识别的行: " + std::to_wstring(Count) + L" 行（第 " + Numbers + L" 行" + (More ? L"等" : L"") + L"）";
}

// The head of the block of listed files that do not exist, one path a line after it.
inline std::wstring MissingFilesText(std::size_t Count) {
    return L"未找到的文件 (" + std::to_wstring(Count) + L" 个):";
}

// Why a checksum file gives nothing to verify.
inline constexpr wchar_t EmptyChecksumFile[] = L"校验文件为空";
inline constexpr wchar_t NoChecksumLine[] = L"校验文件中没有校验行";
inline constexpr wchar_t NoUsableChecksumLine[] = L"校验文件中没有可识别的校验行";
inline std::wstring ChecksumFileTooLargeText(unsigned long long Megabytes) {
    return L"校验文件过大（超过 " + std::to_wstring(Megabytes) + L" MB）";
}
inline std::wstring ChecksumLineTooLongText(long long Line, unsigned long long Characters) {
    return L"校验文件第 " + std::to_wstring(Line) + L" 行过长（超过 " + std::to_wstring(Characters) + L" 个字符）";
}
inline std::wstring TooManyChecksumLinesText(unsigned long long Lines) {
    return L"校验文件的校验行过多（超过 " + std::to_wstring(Lines) + L" 行）";
}

// --- Errors in message boxes ----------------------------------------------------------------------------------
// What failed; the system's text for the error follows on a line of its own (EPlatformError).

inline constexpr wchar_t NoHandOffWindow[] = L"无法创建主线程的消息窗口";
inline constexpr wchar_t NoWindowClass[] = L"无法注册窗口类";
inline constexpr wchar_t NoMainWindow[] = L"无法创建主窗口";
inline constexpr wchar_t NoEventObject[] = L"无法创建事件对象";
inline std::wstring NoControlText(const std::wstring& Name) {
    return L"无法创建控件 " + Name;
}
inline constexpr wchar_t NoShellLink[] = L"无法创建快捷方式对象";
inline constexpr wchar_t ClipboardNotOpened[] = L"无法打开剪贴板";
inline constexpr wchar_t ClipboardNotSet[] = L"无法设置剪贴板";
// An open or save dialog that failed, with the dialog's own error code (the system has no text
// for those).
inline std::wstring FileDialogFailedText(const std::wstring& Code) {
    return L"无法显示文件对话框，错误代码 " + Code;
}

// A saved file (the name quoted) and the INI file of the settings (not quoted).
inline std::wstring CreateFileFailedText(const std::wstring& Path) {
    return L"无法创建文件 \"" + Path + L"\"";
}
inline std::wstring WriteFileFailedText(const std::wstring& Path) {
    return L"无法写入文件 \"" + Path + L"\"";
}
inline std::wstring WriteIniFailedText(const std::wstring& Path) {
    return L"无法写入文件 " + Path;
}

// Registry values, by name.
inline std::wstring NoOpenRegistryKeyText(const std::wstring& Name) {
    return L"没有打开的注册表项，无法访问值 \"" + Name + L"\"";
}
inline std::wstring RegistryReadFailedText(const std::wstring& Name) {
    return L"无法读取注册表值 \"" + Name + L"\"";
}
inline std::wstring RegistryWrongTypeText(const std::wstring& Name) {
    return L"注册表值 \"" + Name + L"\" 的类型不正确";
}
inline std::wstring RegistryWriteFailedText(const std::wstring& Name) {
    return L"无法写入注册表值 \"" + Name + L"\"";
}

// --- The public keys the user trusts: the system-menu item and the key dialog ("公钥管理") ---
inline constexpr wchar_t KeysItem[] = L"公钥管理(&K)...";
inline constexpr wchar_t KeysCaption[] = L"公钥管理";
inline constexpr wchar_t KeysImportButton[] = L"导入(&I)...";
inline constexpr wchar_t KeysDeleteButton[] = L"删除(&D)";
inline constexpr wchar_t KeysCloseButton[] = L"关闭";
inline constexpr wchar_t KeysDialogFailed[] = L"无法显示“公钥管理”对话框";
// The list's columns, left to right.
inline constexpr const wchar_t* KeysColumns[] = {L"名称和电子邮件", L"指纹", L"算法", L"创建时间", L"过期时间", L"状态"};
inline constexpr wchar_t KeyNeverExpires[] = L"永不";
inline constexpr wchar_t KeyNoDate[] = L"—"; // minisign and signify keys record no time
inline constexpr wchar_t KeyStateValid[] = L"有效";
inline constexpr wchar_t KeyStateExpired[] = L"已过期";
inline constexpr wchar_t KeyStateRevoked[] = L"已吊销";
inline constexpr wchar_t KeyFilesFilterName[] = L"公钥文件 (*.asc;*.gpg;*.key;*.pub)";
inline constexpr wchar_t KeyFilesPatterns[] = L"*.asc;*.gpg;*.key;*.pub";
inline constexpr wchar_t ImportKeysQuestion[] = L"导入以下公钥？请与发布者公布的指纹核对。";
inline constexpr wchar_t DeleteKeysQuestion[] = L"删除以下公钥？删除后，由它签名的文件将无法验证。";
// One key in the import and delete questions.
inline std::wstring KeyDescription(const std::wstring& UserId, const std::wstring& Fingerprint,
                                   const std::wstring& Algorithm) {
    return UserId + L"\n    指纹: " + Fingerprint + L"（" + Algorithm + L"）";
}
inline std::wstring KeyImportFailedText(const std::wstring& Path, const std::wstring& Reason) {
    return L"无法从 \"" + Path + L"\" 导入公钥：" + Reason;
}
inline std::wstring KeyFileOpenFailedText(const std::wstring& Path) {
    return L"无法打开文件 \"" + Path + L"\"";
}
inline std::wstring KeyFileReadFailedText(const std::wstring& Path) {
    return L"无法读取文件 \"" + Path + L"\"";
}
inline constexpr wchar_t KeyFileHasNoKeys[] = L"文件中没有公钥";
inline constexpr wchar_t KeyFileMalformed[] = L"文件格式错误，不是可读的公钥文件";
inline constexpr wchar_t KeyFileUnsupported[] = L"文件中的公钥使用了不支持的算法或版本";
inline std::wstring KeyFileTooLarge(const std::wstring& Limit) {
    return L"文件过大（公钥文件最多 " + Limit + L"）";
}
inline constexpr wchar_t NoKeyStoreText[] = L"无处保存公钥：系统没有提供应用程序数据文件夹";

// --- A checksum file's signature and signatures opened themselves ---------------------------------
// A signature that names no signer, which no imported key verifies.
inline constexpr wchar_t SignatureNoKeyUnnamedReason[] =
    L"没有能验证此签名的公钥：签名未写明签名者，请在“公钥管理”中导入发布者的公钥";
// The imported keys could not be read; the system's reason follows.
inline std::wstring SignatureKeysUnreadableReason(const std::wstring& Why) {
    return L"无法读取已导入的公钥：" + Why;
}
// The file that holds the signature, under the result line.
inline constexpr wchar_t SignatureFileLabel[] = L"签名文件: ";
// The summary's result line when the signature does not hold.
inline std::wstring SignatureInvalidSummaryText() {
    return std::wstring(SignatureInvalidText) + L"，" + SignatureDigestsUntrusted;
}
// A detached signature opened itself: the file it names (its own name without the extension).
inline constexpr wchar_t SignedFileLabel[] = L"签名的文件: ";
inline constexpr wchar_t SignedFileMissing[] = L"找不到签名所对应的文件";
// The verify dialog's filter of detached signatures, with their patterns.
inline std::wstring SignatureFilesFilterName(const std::wstring& Patterns) {
    return L"签名文件 (" + Patterns + L")";
}

} // namespace Texts
