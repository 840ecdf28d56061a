// The settings store's rules against a stand-in window: which store is chosen, what a load
// applies and where it stops, what a save writes. HKEY_CURRENT_USER is redirected to a scratch
// key for every test, and INI files live in a scratch folder.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "IniFile.h"
#include "PlatformError.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/HkcuSandbox.h"
#include "support/windows/SettingsSandbox.h"
#include "TrustedKeysFile.h"

namespace {

// Runs LoadSaveSettingsOf and its helpers against a fake window, then checks what arrived in the
// window, the registry or an INI file. The first tests take the text helpers and TRegistry alone.
// The registry tests pass the path of a file that does not exist and the INI tests pass one that
// does, because the file's existence at the time of the call picks the store. TFakeWindow holds
// the state that a load fills and a save reads, and the fixture gives each test its own sandbox
// and folder. The last test covers the separate store of imported keys and needs neither.
const wchar_t Key[] = L"SOFTWARE\\Veskar";

// The ten option boxes in component order, with their designed states.
const std::vector<std::pair<std::wstring, bool>> DesignedBoxes = {
    {L"CB_MD5", true},  {L"CB_SHA1", true}, {L"CB_CRC32", true}, {L"CB_SHA256", true},    {L"CB_Path", true},
    {L"CB_Size", true}, {L"CB_Ver", true},  {L"CB_Time", true},  {L"CB_CalcTime", false}, {L"CB_Upcase", false},
};

// Stands in for the window: designed state, the window's 511 x 397 minimum on every size set.
class TFakeWindow : public ISettingsHost {
public:
    // The index into this vector is the option index, and also the digit position in Checks() and
    // in the settings signature, so reordering the boxes changes the expected strings of many
    // tests.
    std::vector<std::pair<std::wstring, bool>> Boxes = DesignedBoxes;
    bool IsMaximized = false;
    // Both values lie above the minimum, and no stored case uses them, so finding 600 and 450
    // after a load proves that no size was applied.
    int W = 600, H = 450;
    bool IsStayOnTop = false;
    // Changes only through TurnStayOnTopOn, so a test can tell that a load went through that call
    // and did not just report the state.
    unsigned char StayOnTopFlag = 0;

    int OptionCount() const override { return static_cast<int>(Boxes.size()); }
    std::wstring OptionName(int Index) const override { return Boxes[Index].first; }
    bool OptionChecked(int Index) const override { return Boxes[Index].second; }
    void SetOptionChecked(int Index, bool Checked) override { Boxes[Index].second = Checked; }
    bool Maximized() const override { return IsMaximized; }
    void Maximize() override { IsMaximized = true; }
    int Width() const override { return W; }
    int Height() const override { return H; }
    // The comparison is signed: a stored 0xFFFFFFFF arrives as -1 and ends up as the minimum, not
    // as a huge size.
    void SetWidth(int Value) override { W = std::max(Value, 511); }
    void SetHeight(int Value) override { H = std::max(Value, 397); }
    bool StayOnTop() const override { return IsStayOnTop; }
    void TurnStayOnTopOn() override {
        IsStayOnTop = true;
        StayOnTopFlag = 8;
    }

    // One digit per box, first box first, without the stay-on-top flag: the designed state reads
    // 1111111100.
    std::wstring Checks() const {
        std::wstring text;
        for (const auto& box : Boxes)
            text += box.second ? L'1' : L'0';
        return text;
    }
};

// GoogleTest builds a new fixture object for each test, so registry values and files do not carry
// over from one test to the next. Within one test they do persist, which is why the table-driven
// tests clear or overwrite them between cases.
class SettingsStoreTest : public ::testing::Test {
protected:
    THkcuSandbox sandbox;
    TempDir dir;
    // Nothing creates this file, so passing its path steers a load or save to the registry.
    std::wstring NoIni() const { return (dir.Path() / "absent.ini").wstring(); }
};

// --- the small pieces ------------------------------------------------------------------------

TEST(SettingKeyNameTest, RemovesEveryPrefixInAnyCase) {
    // The prefix is cut wherever it stands, not just at the start: XCB_Y becomes XY, and
    // Cb_CB_Size loses both of its prefixes. In CCB_B_ the cut joins the remaining C and B_ into a
    // new CB_, which has to stay.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"CB_MD5", L"MD5"},
        {L"CB_CalcTime", L"CalcTime"},
        {L"cb_Upcase", L"Upcase"},
        {L"Cb_CB_Size", L"Size"},
        {L"XCB_Y", L"XY"},
        {L"CCB_B_", L"CB_"}, // no rescan after a cut
        {L"RichEdit1", L"RichEdit1"},
        {L"", L""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SettingKeyName(name), expected) << name;
}

// Only a dot after the last backslash starts an extension, and only the last such dot counts:
// Veskar.old.exe keeps its .old, while a dot in the folder name leaves the program name to get
// .ini appended.
TEST(SettingsIniPathTest, ReplacesOrAppendsTheExtension) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Tools\\Veskar.exe", L"C:\\Tools\\Veskar.ini"},
        {L"C:\\Tools\\Veskar.old.exe", L"C:\\Tools\\Veskar.old.ini"},
        {L"C:\\Tools.v2\\Veskar", L"C:\\Tools.v2\\Veskar.ini"}, // the dot of a folder is no extension
        {L"\\\\server\\share\\Veskar.EXE", L"\\\\server\\share\\Veskar.ini"},
    };
    for (const auto& [program, expected] : cases)
        EXPECT_EQ(SettingsIniPath(program), expected) << program;
}

// The flag is a separate argument and not read from the window, so the same window gives
// signatures ending in 0 and in 8. Turning the first box off and the last one on then gives
// 0111111101 followed by the flag 0.
TEST(SettingsSignatureTest, OneDigitPerBoxThenTheStayOnTopFlag) {
    TFakeWindow window;
    EXPECT_EQ(MakeSettingsSignatureOf(window, 0), L"11111111000");
    EXPECT_EQ(MakeSettingsSignatureOf(window, 8), L"11111111008");
    window.Boxes[0].second = false;
    window.Boxes[9].second = true;
    EXPECT_EQ(MakeSettingsSignatureOf(window, 0), L"01111111010");
}

// Hexadecimal input may fill all 32 bits and wraps to a negative number, so 0xFFFFFFFF is -1,
// while decimal input must fit a signed int, so 2147483648 is refused. Blanks around the number
// are accepted, but anything else after it makes the whole text fail. The lowest int is written as
// -2147483647 - 1 because 2147483648 itself does not fit an int.
TEST(TryParseSettingIntegerTest, AcceptsNumbersOnly) {
    struct Case {
        const wchar_t* Text;
        std::optional<int> Expected;
    } cases[] = {
        {L"0", 0},
        {L"800", 800},
        {L"-12", -12},
        {L"+7", 7},
        {L" 42\t", 42},
        {L"0x1F", 31},
        {L"$ff", 255},
        {L"0xFFFFFFFF", -1},
        {L"2147483647", 2147483647},
        {L"-2147483648", -2147483647 - 1},
        {L"2147483648", std::nullopt},
        {L"", std::nullopt},
        {L"abc", std::nullopt},
        {L"12abc", std::nullopt},
        {L"1 2", std::nullopt},
        {L"-", std::nullopt},
        {L"0x", std::nullopt},
        {L"0x1FFFFFFFF", std::nullopt},
        {L"1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        // No case expects 12345, so a parse that reports success without storing a result fails
        // the comparison below.
        int value = 12345;
        const bool parsed = TryParseSettingInteger(c.Text, value);
        EXPECT_EQ(parsed, c.Expected.has_value()) << c.Text;
        // Both sides are tested so that a wrong success is reported by the check above and does
        // not go on to read an empty optional.
        if (parsed && c.Expected) {
            EXPECT_EQ(value, *c.Expected) << c.Text;
        }
    }
}

// --- registry access -------------------------------------------------------------------------

TEST_F(SettingsStoreTest, RegistryReadIntegerFailsOnMissingOrWronglyTypedValues) {
    // The top bit is set on purpose: ReadInteger has to hand the DWORD back as the signed value
    // -2.
    TestRegSetDword(Key, L"Dword", 0xFFFFFFFE);
    TestRegSetString(Key, L"Text", L"1"); // two wide characters: as long as a DWORD
    HKEY raw = nullptr;
    // The test helpers used here write DWORD and text values only, so the other types need the
    // plain API. The key can be opened without being created because the two calls above have
    // already made it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
    // The binary value has exactly the size of a DWORD, so only a check of the type can reject it.
    // The QWORD differs in both type and size.
    const DWORD four = 1;
    const ULONGLONG eight = 1;
    RegSetValueExW(raw, L"Binary", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&four), sizeof(four));
    RegSetValueExW(raw, L"Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&eight), sizeof(eight));
    RegCloseKey(raw);

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key));
    EXPECT_EQ(registry.ReadInteger(L"Dword"), -2);
    // A wrongly typed value fails to read just like a missing one, yet ValueExists still reports
    // it. Only the name Missing is expected to be absent.
    for (const wchar_t* name : {L"Missing", L"Text", L"Binary", L"Qword"}) {
        EXPECT_THROW(registry.ReadInteger(name), EPlatformError) << name;
        EXPECT_EQ(registry.ValueExists(name), std::wstring(name) != L"Missing") << name;
    }
    EXPECT_THROW(registry.WriteInteger(L"Dword", 1), EPlatformError) << "the key was opened read-only";
}

TEST_F(SettingsStoreTest, RegistryOpensRelativeKeysAndDeletesWholeTrees) {
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKeyReadOnly(L"Software\\Nothing"));
    EXPECT_FALSE(registry.OpenKey(L"Software\\Nothing", false));
    // With true as second argument a missing key is created. The call above, with false, fails on
    // a missing key.
    ASSERT_TRUE(registry.OpenKey(L"Software\\Outer", true));
    registry.WriteString(L"Caption", L"外层");
    ASSERT_TRUE(registry.OpenKey(L"inner", true)); // below the open key
    // An empty name addresses the default value of the key, which is read back below with an empty
    // name too.
    registry.WriteString(L"", L"default");
    registry.WriteInteger(L"Number", 7);
    // The relative path above was resolved below the open key. Closing it first lets the paths
    // below count from the root of the hive.
    registry.CloseKey();

    EXPECT_EQ(TestRegGetString(L"Software\\Outer", L"Caption"), L"外层");
    EXPECT_EQ(TestRegGetString(L"Software\\Outer\\inner", L""), L"default");
    EXPECT_EQ(TestRegGetDword(L"Software\\Outer\\inner", L"Number"), 7u);

    EXPECT_TRUE(registry.KeyExists(L"Software\\Outer\\inner"));
    // Outer still contains the subkey inner here, so success shows that the deletion takes subkeys
    // along.
    EXPECT_TRUE(registry.DeleteKey(L"Software\\Outer"));
    EXPECT_FALSE(TestRegKeyExists(L"Software\\Outer"));
    EXPECT_FALSE(registry.KeyExists(L"Software\\Outer"));
    EXPECT_FALSE(registry.DeleteKey(L"Software\\Outer")) << "a missing key cannot be deleted";
}

// --- loading from and saving to the registry -------------------------------------------------

TEST_F(SettingsStoreTest, FirstRunLoadsNothingAndCreatesNoKey) {
    TFakeWindow window;
    LoadSaveSettingsOf(window, smLoad, NoIni());
    EXPECT_EQ(window.Checks(), L"1111111100");
    EXPECT_EQ(window.W, 600);
    EXPECT_EQ(window.H, 450);
    EXPECT_FALSE(window.IsMaximized);
    EXPECT_EQ(window.StayOnTopFlag, 0);
    // A load must not leave an empty key behind; only a save may create it.
    EXPECT_FALSE(TestRegKeyExists(Key));
}

// The cases together pin down the order of reading: the boxes, then Maximized, Width, Height and
// StayOnTop. What was applied before an error stays applied, and what comes after it is not read.
// A missing box value is no error and is skipped, whereas a missing Maximized or Height ends the
// load.
TEST_F(SettingsStoreTest, RegistryLoadAppliesValuesAndStopsAtTheFirstError) {
    struct Value {
        const wchar_t* Name;
        std::optional<DWORD> Number; // nullopt: a text value "1"
    };
    // One row holds the values to store and the window state expected after the load. What names
    // the row in failure messages.
    struct Case {
        const char* What;
        std::vector<Value> Stored;
        const wchar_t* Checks;
        bool Maximized;
        int Width, Height;
        bool StayOnTop;
    };
    // The exact opposite of the designed state, giving 0000000011 against 1111111100, so each box
    // shows whether its value was applied.
    const std::vector<Value> allOff = {{L"MD5", 0},  {L"SHA1", 0}, {L"CRC32", 0}, {L"SHA256", 0},   {L"Path", 0},
                                       {L"Size", 0}, {L"Ver", 0},  {L"Time", 0},  {L"CalcTime", 1}, {L"Upcase", 1}};
    auto with = [&](std::vector<Value> extra) {
        std::vector<Value> all = allOff;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // In the lowest-byte case 256 and 0x100 both end in a zero byte and switch MD5 and Upcase off,
    // while 2 switches CalcTime on: 0111111110. In the text case the first three boxes are already
    // off when SHA256 fails, so Path keeps its state although a 0 is stored for it: 0001111100.
    const Case cases[] = {
        {"every value", with({{L"Maximized", 0}, {L"Width", 800}, {L"Height", 640}, {L"StayOnTop", 1}}), L"0000000011",
         false, 800, 640, true},
        {"only the lowest byte of a box counts",
         {{L"MD5", 256},
          {L"CalcTime", 2},
          {L"Upcase", 0x100},
          {L"Maximized", 0},
          {L"Width", 700},
          {L"Height", 500},
          {L"StayOnTop", 0}},
         L"0111111110",
         false,
         700,
         500,
         false},
        {"boxes without values keep their state",
         {{L"SHA1", 0}, {L"Maximized", 0}, {L"Width", 700}, {L"Height", 500}, {L"StayOnTop", 0}},
         L"1011111100",
         false,
         700,
         500,
         false},
        {"sizes below the minimum",
         with({{L"Maximized", 0}, {L"Width", 100}, {L"Height", 0xFFFFFFFF}, {L"StayOnTop", 0}}), L"0000000011", false,
         511, 397, false},
        {"maximized reads no size", with({{L"Maximized", 1}, {L"Width", 900}, {L"Height", 900}, {L"StayOnTop", 1}}),
         L"0000000011", true, 600, 450, true},
        {"a text box value ends the load there",
         {{L"MD5", 0},
          {L"SHA1", 0},
          {L"CRC32", 0},
          {L"SHA256", std::nullopt},
          {L"Path", 0},
          {L"Maximized", 0},
          {L"Width", 800},
          {L"Height", 640},
          {L"StayOnTop", 1}},
         L"0001111100",
         false,
         600,
         450,
         false},
        {"a missing Maximized ends the load after the boxes",
         with({{L"Width", 800}, {L"Height", 640}, {L"StayOnTop", 1}}), L"0000000011", false, 600, 450, false},
        {"a missing Height ends the load after the width",
         with({{L"Maximized", 0}, {L"Width", 800}, {L"StayOnTop", 1}}), L"0000000011", false, 800, 450, false},
        {"a text StayOnTop is not applied",
         with({{L"Maximized", 0}, {L"Width", 800}, {L"Height", 640}, {L"StayOnTop", std::nullopt}}), L"0000000011",
         false, 800, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Without this, values of the previous case would remain and fill the gaps that the cases
        // on missing values depend on. In the first round there is no key to delete, so the result
        // is not checked.
        SHDeleteKeyW(HKEY_CURRENT_USER, Key);
        for (const Value& v : c.Stored) {
            if (v.Number)
                TestRegSetDword(Key, v.Name, *v.Number);
            else
                TestRegSetString(Key, v.Name, L"1");
        }
        TFakeWindow window;
        LoadSaveSettingsOf(window, smLoad, NoIni());
        EXPECT_EQ(window.Checks(), c.Checks);
        EXPECT_EQ(window.IsMaximized, c.Maximized);
        EXPECT_EQ(window.W, c.Width);
        EXPECT_EQ(window.H, c.Height);
        EXPECT_EQ(window.IsStayOnTop, c.StayOnTop);
        // The flag has to follow the state: 8 if the load turned stay-on-top on, and 0 if it never
        // called for it.
        EXPECT_EQ(window.StayOnTopFlag, c.StayOnTop ? 8 : 0);
    }
}

// The two boxes are flipped in opposite directions, SHA1 off and CalcTime on, so a save that wrote
// only the designed states would be noticed. Both sizes lie above the minimum, otherwise the
// loading window would clamp them and the round trip would not compare equal.
TEST_F(SettingsStoreTest, RegistrySaveWritesDwordsThatLoadBack) {
    TFakeWindow saved;
    saved.Boxes[1].second = false;
    saved.Boxes[8].second = true;
    saved.W = 812;
    saved.H = 603;
    saved.IsStayOnTop = true;
    LoadSaveSettingsOf(saved, smSave, NoIni());

    std::vector<std::wstring> expected = {L"MD5",       L"SHA1",  L"CRC32",  L"SHA256",   L"Path",
                                          L"Size",      L"Ver",   L"Time",   L"CalcTime", L"Upcase",
                                          L"Maximized", L"Width", L"Height", L"StayOnTop"};
    std::vector<std::wstring> names = TestRegValueNames(Key);
    // Registry enumeration promises no particular order, so both lists are sorted. Comparing them
    // whole catches surplus names as well as missing ones.
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    for (const auto& name : names)
        EXPECT_TRUE(TestRegGetDword(Key, name).has_value()) << "not a DWORD: " << std::string(name.begin(), name.end());
    EXPECT_EQ(TestRegGetDword(Key, L"SHA1"), 0u);
    EXPECT_EQ(TestRegGetDword(Key, L"CalcTime"), 1u);
    EXPECT_EQ(TestRegGetDword(Key, L"Width"), 812u);
    EXPECT_EQ(TestRegGetDword(Key, L"StayOnTop"), 1u);

    // A new window starts in the designed state, so matching values can only have come from the
    // registry.
    TFakeWindow loaded;
    LoadSaveSettingsOf(loaded, smLoad, NoIni());
    EXPECT_EQ(loaded.Checks(), saved.Checks());
    EXPECT_EQ(loaded.W, 812);
    EXPECT_EQ(loaded.H, 603);
    EXPECT_TRUE(loaded.IsStayOnTop);
}

// The size of a maximized window is not the one to restore later. The save therefore writes
// Maximized and StayOnTop but leaves the 700 x 500 from before, and does not store 1280 x 1000.
TEST_F(SettingsStoreTest, RegistrySaveWhileMaximizedKeepsTheStoredSize) {
    TestRegSetDword(Key, L"Width", 700);
    TestRegSetDword(Key, L"Height", 500);
    TFakeWindow window;
    window.IsMaximized = true;
    window.W = 1280;
    window.H = 1000;
    LoadSaveSettingsOf(window, smSave, NoIni());
    EXPECT_EQ(TestRegGetDword(Key, L"Maximized"), 1u);
    EXPECT_EQ(TestRegGetDword(Key, L"Width"), 700u);
    EXPECT_EQ(TestRegGetDword(Key, L"Height"), 500u);
    EXPECT_EQ(TestRegGetDword(Key, L"StayOnTop"), 0u);
}

// --- loading from and saving to the INI file -------------------------------------------------

TEST_F(SettingsStoreTest, EmptyIniChecksEveryBoxAndStaysEmpty) {
    // An empty file still counts as existing and selects the INI store. Missing boxes there
    // default to checked, so CalcTime and Upcase, which are off by design, turn on; the registry
    // load leaves such boxes as they were.
    const auto ini = dir.WriteFile("Veskar.ini", "");
    TestRegSetDword(Key, L"MD5", 0); // present, but the INI file wins
    TFakeWindow window;
    LoadSaveSettingsOf(window, smLoad, ini.wstring());
    EXPECT_EQ(window.Checks(), L"1111111111");
    EXPECT_FALSE(window.IsMaximized);
    EXPECT_EQ(window.W, 600);
    EXPECT_EQ(window.H, 450);
    EXPECT_FALSE(window.IsStayOnTop);
    // The defaults were only applied to the window and not written back to the file.
    EXPECT_EQ(ReadBytes(ini), "");
}

// Unlike the registry load, this one does not stop at a bad entry: each falls back to its own
// default, which is checked for a box, off for Maximized and StayOnTop, and the window's present
// value for a size. A non-zero number such as SHA1=2 counts as checked.
TEST_F(SettingsStoreTest, IniLoadTakesDefaultsForMissingAndNonNumericEntries) {
    struct Case {
        const char* What;
        const char* Text;
        const wchar_t* Checks;
        bool Maximized;
        int Width, Height;
        bool StayOnTop;
    } cases[] = {
        {"numbers",
         "[Setting]\r\nMD5=0\r\nSHA1=2\r\nUpcase=0\r\n[Position]\r\nMaximized=0\r\nWidth=800\r\n"
         "Height=640\r\nStayOnTop=1\r\n",
         L"0111111110", false, 800, 640, true},
        {"not numbers",
         "[Setting]\r\nMD5=yes\r\nCRC32=\r\nCalcTime=true\r\n[Position]\r\nMaximized=x\r\n"
         "Width=wide\r\nHeight=12px\r\nStayOnTop=on\r\n",
         L"1111111111", false, 600, 450, false},
        {"maximized reads no size", "[Position]\r\nMaximized=1\r\nWidth=900\r\nHeight=900\r\n", L"1111111111", true,
         600, 450, false},
        {"only a width", "[Position]\r\nWidth=1000\r\n", L"1111111111", false, 1000, 450, false},
        {"a value too long to read whole", nullptr, L"1111111111", false, 600, 450, false},
    };
    // The value is 302 characters long: a 1, 300 blanks and an x. If a read cut off the end, the
    // rest would parse as the number 1, since trailing blanks are accepted, and the width would
    // become the minimum of 511. The expected 600 shows that the value is rejected instead.
    const std::string longValue = "[Position]\r\nWidth=1" + std::string(300, ' ') + "x\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A null text in the table stands for the long value, which is built at run time and
        // cannot be a literal in the row.
        const auto ini = dir.WriteFile("Veskar.ini", c.Text != nullptr ? c.Text : longValue);
        TFakeWindow window;
        LoadSaveSettingsOf(window, smLoad, ini.wstring());
        EXPECT_EQ(window.Checks(), c.Checks);
        EXPECT_EQ(window.IsMaximized, c.Maximized);
        EXPECT_EQ(window.W, c.Width);
        EXPECT_EQ(window.H, c.Height);
        EXPECT_EQ(window.IsStayOnTop, c.StayOnTop);
    }
}

TEST_F(SettingsStoreTest, IniSaveWritesEveryEntryAndKeepsTheSizeWhenMaximized) {
    // The foreign section has to survive the save, which shows that entries are updated in place
    // and the file is not written anew.
    const std::wstring ini = dir.WriteFile("Veskar.ini", "[Other]\r\nKeep=me\r\n").wstring();
    TFakeWindow window;
    window.Boxes[0].second = false;
    window.W = 777;
    window.H = 555;
    LoadSaveSettingsOf(window, smSave, ini);

    EXPECT_EQ(IniString(ini, L"Setting", L"MD5"), L"0");
    EXPECT_EQ(IniString(ini, L"Setting", L"SHA1"), L"1");
    EXPECT_EQ(IniString(ini, L"Setting", L"Upcase"), L"0");
    EXPECT_EQ(IniString(ini, L"Position", L"Maximized"), L"0");
    EXPECT_EQ(IniString(ini, L"Position", L"Width"), L"777");
    EXPECT_EQ(IniString(ini, L"Position", L"Height"), L"555");
    EXPECT_EQ(IniString(ini, L"Position", L"StayOnTop"), L"0");
    EXPECT_EQ(IniString(ini, L"Other", L"Keep"), L"me");
    EXPECT_FALSE(TestRegKeyExists(Key)) << "an existing INI file takes the save";

    // The second save goes to the same file, so the 777 found afterwards is the width of the first
    // save. The new 1280 must not replace it.
    window.IsMaximized = true;
    window.W = 1280;
    window.IsStayOnTop = true;
    LoadSaveSettingsOf(window, smSave, ini);
    EXPECT_EQ(IniString(ini, L"Position", L"Maximized"), L"1");
    EXPECT_EQ(IniString(ini, L"Position", L"Width"), L"777");
    EXPECT_EQ(IniString(ini, L"Position", L"StayOnTop"), L"1");

    TFakeWindow loaded;
    LoadSaveSettingsOf(loaded, smLoad, ini);
    // Only MD5 was switched off before the first save, and the second save wrote the same boxes
    // again.
    EXPECT_EQ(loaded.Checks(), L"0111111100");
    EXPECT_TRUE(loaded.IsMaximized);
    EXPECT_TRUE(loaded.IsStayOnTop);
}

TEST_F(SettingsStoreTest, TheStoreIsChosenAnewForEveryCall) {
    const std::filesystem::path ini = dir.Path() / "Veskar.ini";
    TFakeWindow window;
    // Neither the file nor the key exists yet, so this load changes nothing. It shows that an
    // earlier call does not tie later ones to the registry.
    LoadSaveSettingsOf(window, smLoad, ini.wstring());

    // Created while the program runs: the save goes to the file.
    dir.WriteFile("Veskar.ini", "");
    window.W = 640;
    LoadSaveSettingsOf(window, smSave, ini.wstring());
    EXPECT_EQ(IniString(ini.wstring(), L"Position", L"Width"), L"640");
    EXPECT_FALSE(TestRegKeyExists(Key));

    // Deleted while the program runs: the save goes to the registry, and no file comes back.
    std::filesystem::remove(ini);
    // A new width tells this save apart from the one before, whose 640 went to the file.
    window.W = 720;
    LoadSaveSettingsOf(window, smSave, ini.wstring());
    EXPECT_EQ(TestRegGetDword(Key, L"Width"), 720u);
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(SettingsStoreTest, AnUnwritableIniEndsTheSaveSilently) {
    const std::wstring ini = dir.WriteFile("Veskar.ini", "[Setting]\r\nMD5=1\r\n").wstring();
    // Held open without sharing, the file can be neither read nor written by the profile calls.
    HANDLE held = CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TFakeWindow window;
    window.Boxes[0].second = false;
    // The box was switched off so that a save that got through would change the file to MD5=0. The
    // failure must not reach the caller as an exception.
    EXPECT_NO_THROW(LoadSaveSettingsOf(window, smSave, ini));
    // The handle has to be closed before the file is read back, since it shares the file with
    // nobody.
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(ini), "[Setting]\r\nMD5=1\r\n");
    // A failed write to the INI file does not fall back to the registry.
    EXPECT_FALSE(TestRegKeyExists(Key));

    // One level lower the same failure is not silent: TIniFile reports it with an exception. The
    // object is created while the file is free, so the expected throw belongs to the write alone.
    TIniFile file(ini);
    held = CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_THROW(file.WriteBool(L"Setting", L"MD5", false), EPlatformError);
    CloseHandle(held);
}

// The imported keys live beside an INI file that exists, else in the user's application data; the
// store comes back as saved, its folder is made on the first save, and a missing store is empty.
TEST(TrustedKeysFileTest, PlaceRoundTripAndMissingStore) {
    TempDir dir;
    const std::wstring ini = (dir.Path() / L"Veskar.ini").wstring();
    const std::wstring appData = (dir.Path() / L"Roaming" / L"AppData").wstring();
    // The INI file does not exist yet at this point, so only its path is known and the application
    // data folder is chosen. The same call gives the .keys path beside the file once the file has
    // been written below.
    EXPECT_EQ(TrustedKeysPath(ini, appData), appData + L"\\Veskar\\keys.txt");
    // With neither an INI file nor an application data folder there is no place for a store, and
    // the path is empty.
    EXPECT_EQ(TrustedKeysPath(ini, L""), L"");
    dir.WriteFile("Veskar.ini", "");
    EXPECT_EQ(TrustedKeysPath(ini, appData), (dir.Path() / L"Veskar.keys").wstring());

    // An empty INI path leads to the application data folder even though an INI file exists by
    // now. None of the folders on that path has been made, so the save below has to create them
    // all.
    const std::wstring store = TrustedKeysPath(L"", appData);
    EXPECT_TRUE(LoadTrustedKeys(store).Bare.empty());
    TKeyRing keys;
    TBareKey key;
    key.Kind = TBareKeyKind::Signify;
    key.KeyId = {1, 2, 3, 4, 5, 6, 7, 8};
    key.PublicKey.assign(32, 0x5a);
    key.Comment = "release key 2026";
    keys.Bare.push_back(key);
    SaveTrustedKeys(store, keys);
    // Starts at a value other than the expected 0, which proves that the load sets the count
    // itself.
    std::size_t skipped = 99;
    const TKeyRing back = LoadTrustedKeys(store, &skipped);
    EXPECT_EQ(skipped, 0u);
    ASSERT_EQ(back.Bare.size(), 1u);
    EXPECT_EQ(back.Bare[0].Kind, TBareKeyKind::Signify);
    EXPECT_EQ(back.Bare[0].KeyId, key.KeyId);
    EXPECT_EQ(back.Bare[0].PublicKey, key.PublicKey);
    EXPECT_EQ(back.Bare[0].Comment, key.Comment);

    // A store that is a folder cannot be read: said, not taken for an empty store.
    std::filesystem::remove(store);
    // A folder with the name of the store exists but cannot be opened as a file, which separates
    // an unreadable store from the missing one that loaded as empty above.
    std::filesystem::create_directory(store);
    EXPECT_THROW(LoadTrustedKeys(store), EPlatformError);
}

} // namespace
