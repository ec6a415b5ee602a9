// The settings file beside the program, loaded and saved through the real main window: the
// keys a first close writes, what odd stored values do, a full round trip, the sealed
// password, and a save into a file that cannot be written.
//
// The test binary is the program here, so the file is "<test binary>.ini" in its folder;
// every test removes it before and after.

#include "app/PasswordVault.h"
#include "app/SettingsPath.h"
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/Exchange.h"
#include "site/SitePane.h"
#include "tests/ui/MessageBoxAnswer.h"
#include "tests/ui/SuiteSettings.h"
#include "tests/ui/TestDesktop.h"
#include "text/AnsiText.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

// Lets googletest show a QString in a failure message as its text in quotes, converted to UTF-8,
// instead of as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The vault keeps its key in a file of a private data folder, never in a desktop keyring:
// set before the application object exists, so no D-Bus session is ever looked for.
struct PrivateVaultSession {
    // The temporary root. It stays empty when mkdtemp fails, and the destructor checks that before
    // removing anything.
    fs::path folder;
    PrivateVaultSession()
    {
        // mkdtemp rewrites the six trailing X's in place with a unique name, so it needs a
        // writable array rather than a string literal.
        char name[] = "/tmp/marlwick-settings-ui-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            return;
        folder = name;
        // "data" becomes XDG_DATA_HOME, where the vault keeps its key file. "run" becomes
        // XDG_RUNTIME_DIR.
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "run");
        // A runtime folder is expected to be open to its owner alone, so its mode is replaced
        // outright with owner-only access, whatever the umask left.
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~PrivateVaultSession()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
};
// A namespace-scope object is constructed before main, and so before any QApplication; the
// environment is in place before anything reads it. Its destructor runs after main returns and
// removes the whole folder.
const PrivateVaultSession vaultSession;

// Converts bytes in the file's ANSI code page into a QString by way of UTF-16, so the Japanese
// section and key names compare as text.
QString wide(std::string_view ansi) { return QString::fromStdU16String(text::fromAnsi(ansi)); }
// The reverse of wide: turns a QString into the code-page bytes the file holds, for writing lines
// and for searching raw bytes.
std::string ansi(const QString& s) { return text::toAnsi(s.toStdU16String()); }

// One "key=value" line of the file as it stands, value untrimmed.
struct Line {
    // The most recent "[...]" header above this line; it is empty for lines that come before any
    // header.
    QString section;
    QString key;
    QString value;
};

// The keys a file written from nothing holds, in order.
QStringList expectedKeys()
{
    // One line per section, as the file holds them.
    // clang-format off
    QStringList keys = {
        "Window/Top", "Window/Left", "Window/Height", "Window/Width",
        "Log/Call", "Log/Freq", "Log/Qth", "Log/Comments",
        "Main/Call", "Main/Freq", "Main/Style", "Main/Mode", "Main/Qth", "Main/Comments",
        "Main/Pass", "Main/RmksSel",
    };
    // clang-format on
    for (const char* caption : {"No", "Call", "Date", "Time", "His", "My", "Freq", "Mode", "Code",
                                "GL", "QSL", "Name", "QTH", "Remarks1", "Remarks2"})
        keys << QStringLiteral("ListWidth/") + QLatin1String(caption);
    // The last two keys. The second is a Japanese section and key, which the file stores in its
    // code page.
    keys << QStringLiteral("Hamlog/Old_Version") << QStringLiteral("リンク/新ウィンドウ許可");
    // There are 16 fixed keys, 15 column widths and 2 more, so 33 in all: the count the later
    // tests expect from fileLines.
    return keys;
}

class Settings : public ::testing::Test {
protected:
    // Removing the file first means a file left by an earlier, interrupted run cannot change the
    // defaults a test expects.
    void SetUp() override { removeFile(); }
    void TearDown() override
    {
        // The window goes first, then the file, so the next test starts with neither.
        form.reset();
        removeFile();
    }

    static fs::path iniPath() { return suiteSettingsPath(); }
    static void removeFile()
    {
        std::error_code ec;
        // The error_code overload makes a missing file a silent no-op rather than an exception.
        fs::remove(iniPath(), ec);
    }

    // A hand-written file: UTF-16 lines, stored in code page 932 with CR LF.
    static void writeFile(const QStringList& lines)
    {
        // Each line gets CR LF appended by hand, and the stream is binary, so no newline
        // translation alters the bytes.
        std::string bytes;
        for (const QString& line : lines)
            bytes += ansi(line) + "\r\n";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // window reads the file.
        std::ofstream(iniPath(), std::ios::binary) << bytes;
    }
    static std::string fileBytes()
    {
        std::ifstream in(iniPath(), std::ios::binary);
        // Reads the whole file as raw bytes. An absent file fails to open and gives an empty
        // string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Splits on CR LF only and skips empty lines, so blank separators are never counted. A header
    // sets the section and is not counted either. A line without '=' is kept whole as a key with
    // an empty value; for example, "; written by hand" counts as one Line. Keys and values are not
    // trimmed: "Key = 1 " gives key "Key " and value " 1 ".
    static std::vector<Line> fileLines()
    {
        std::vector<Line> lines;
        const std::string bytes = fileBytes();
        QString section;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find("\r\n", start);
            // A last line with no CR LF still counts. start then moves past the end, which ends
            // the loop.
            if (end == std::string::npos)
                end = bytes.size();
            const std::string line = bytes.substr(start, end - start);
            start = end + 2;
            if (line.empty())
                continue;
            // front() and back() are safe here because empty lines were skipped above.
            if (line.front() == '[' && line.back() == ']') {
                section = wide(line.substr(1, line.size() - 2));
                continue;
            }
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                lines.push_back({section, wide(line), QString()});
            else
                lines.push_back({section, wide(line.substr(0, eq)), wide(line.substr(eq + 1))});
        }
        return lines;
    }
    // Re-reads the file on every call and returns the first match. nullopt means the key is
    // absent, which is distinct from a key that is present with an empty value.
    static std::optional<QString> stored(const QString& section, const QString& key)
    {
        for (const Line& line : fileLines())
            if (line.section == section && line.key == key)
                return line.value;
        return std::nullopt;
    }

    // Creation as the program does it: FormCreate loads the file, then the window shows.
    void open()
    {
        // The window is built on the fixture's TestDesktop, so a test can set that desktop's
        // state, such as held modifier keys, before the window is created.
        form = std::make_unique<TForm1>(desktop);
        // The file is loaded before the window shows, as the program does it.
        form->FormCreate();
        form->show();
        form->activateWindow();
        // Waits until the window is mapped, so its position and frame are settled before the test
        // reads them or sends keys.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Close (which saves), then a new run of the program reading the file.
    void closeAndRestart()
    {
        closeForm();
        open();
    }
    void closeForm()
    {
        // The save happens inside the close. close() returning true only says the window accepted
        // closing.
        ASSERT_TRUE(form->close());
        form.reset();
    }

    static QStringList items(const QComboBox* combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }
    // Enter in an editable list, as the operator presses it.
    void enterIn(QComboBox* combo, const QString& text)
    {
        // Focus comes first, and processEvents delivers the focus change before the text and the
        // Return key arrive.
        combo->setFocus();
        QApplication::processEvents();
        combo->setEditText(text);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};

TEST_F(Settings, NoFileGivesDefaultsAndTheCloseWritesEveryKeyInOrder)
{
    open();
    // With no file, the window takes its defaults: 25,25 and 817 by 749.
    EXPECT_EQ(form->pos(), QPoint(25, 25));
    EXPECT_EQ(form->size(), QSize(817, 749));
    for (QComboBox* combo : {form->entryPanel().combo_CALL, form->entryPanel().combo_Freq,
                             form->entryPanel().combo_QTH, form->entryPanel().combo_Comments}) {
        EXPECT_EQ(combo->count(), 0) << combo->objectName().toStdString();
        EXPECT_EQ(combo->currentText(), QString()) << combo->objectName().toStdString();
    }
    EXPECT_EQ(form->entryPanel().edt_Password->text(), QString());
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentText(), QStringLiteral("選択なし"));
    EXPECT_EQ(form->entryPanel().combo_MODE->currentText(), QStringLiteral("選択してください"));
    EXPECT_TRUE(form->entryPanel().radio_Rmk1->isChecked());
    for (const auto& column : form->contactPicker().referenceColumns())
        EXPECT_EQ(column.width, column.defaultWidth) << column.caption;
    EXPECT_EQ(form->contactPicker().oldVersionList(), logger::defaultOldVersionList);
    EXPECT_TRUE(form->sitePane().newWindowPermission());

    // The file stores the frame's top and left but the client area's height and width, so both are
    // captured before the window is gone.
    const QRect outer = form->frameGeometry();
    const QSize client = form->size();
    closeForm();

    QStringList keys;
    for (const Line& line : fileLines())
        keys << line.section + QLatin1Char('/') + line.key;
    EXPECT_EQ(keys, expectedKeys()); // "Site" is read, never written
    EXPECT_EQ(stored("Window", "Top"), QString::number(outer.top()));
    EXPECT_EQ(stored("Window", "Left"), QString::number(outer.left()));
    EXPECT_EQ(stored("Window", "Height"), QString::number(client.height()));
    EXPECT_EQ(stored("Window", "Width"), QString::number(client.width()));
    for (const char* key : {"Call", "Freq", "Qth", "Comments"}) {
        EXPECT_EQ(stored("Log", key), QString()) << key;
        EXPECT_EQ(stored("Main", key), QString()) << key;
    }
    EXPECT_EQ(stored("Main", "Style"), QStringLiteral("0"));
    EXPECT_EQ(stored("Main", "Mode"), QStringLiteral("0"));
    EXPECT_EQ(stored("Main", "Pass"), QString());
    EXPECT_EQ(stored("Main", "RmksSel"), QStringLiteral("0"));
    // Remarks2 is the only column whose default width is checked by its number.
    EXPECT_EQ(stored("ListWidth", "Remarks2"), QStringLiteral("340"));
    EXPECT_EQ(stored("Hamlog", "Old_Version"), wide(logger::defaultOldVersionList));
    EXPECT_EQ(stored(QStringLiteral("リンク"), QStringLiteral("新ウィンドウ許可")),
              QStringLiteral("Y"));
}

// Each case writes a one-key file, checks that the value took effect, closes, and reads back what
// was saved. For example, RmksSel=5 selects none and is then saved as 2; Mode=0x2 is read as 2,
// which is CW.
TEST_F(Settings, StoredValuesAreAppliedAndTheNextSaveWritesWhatIsHeld)
{
    struct Case {
        const char* name;
        QStringList file;
        std::function<bool(const TForm1&)> loaded;
        QString section, key, saved;
    } cases[] = {
        {"remarks choice out of range selects none",
         {"[Main]", "RmksSel=5"},
         [](const TForm1& f) { return f.entryPanel().radio_RmkNone->isChecked(); },
         "Main",
         "RmksSel",
         "2"},
        {"remarks choice 1",
         {"[Main]", "RmksSel=1"},
         [](const TForm1& f) { return f.entryPanel().radio_Rmk2->isChecked(); },
         "Main",
         "RmksSel",
         "1"},
        {"style outside the list chooses nothing",
         {"[Main]", "Style=99"},
         [](const TForm1& f) { return f.entryPanel().combo_OperationMode->currentIndex() == -1; },
         "Main",
         "Style",
         "-1"},
        {"negative mode chooses nothing",
         {"[Main]", "Mode=-7"},
         [](const TForm1& f) { return f.entryPanel().combo_MODE->currentIndex() == -1; },
         "Main",
         "Mode",
         "-1"},
        {"mode in hexadecimal",
         {"[Main]", "Mode=0x2"},
         [](const TForm1& f) { return f.entryPanel().combo_MODE->currentText() == "CW"; },
         "Main",
         "Mode",
         "2"},
        {"top far above the screen is moved into view and kept in the file",
         {"[Window]", "Top=-5000", "Left=40"},
         [](const TForm1& f) { return f.frameGeometry().top() >= 0; },
         "Window",
         "Top",
         "-5000"},
        {"left that is no whole number takes the default",
         {"[Window]", "Left=12abc"},
         [](const TForm1& f) { return f.frameGeometry().left() == 25; },
         "Window",
         "Left",
         "25"},
        {"stored column width",
         {"[ListWidth]", "QTH=123"},
         [](const TForm1& f) { return f.contactPicker().referenceColumns()[12].width == 123; },
         "ListWidth",
         "QTH",
         "123"},
        {"hand-edited old-version list",
         {"[Hamlog]", "Old_Version=5.21"},
         [](const TForm1& f) { return f.contactPicker().oldVersionList() == "5.21"; },
         "Hamlog",
         "Old_Version",
         "5.21"},
        {"new windows: no",
         {"[リンク]", "新ウィンドウ許可=no"},
         [](const TForm1& f) { return !f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "N"},
        {"new windows: No",
         {"[リンク]", "新ウィンドウ許可=No"},
         [](const TForm1& f) { return !f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "N"},
        {"new windows: blank and n",
         {"[リンク]", "新ウィンドウ許可= n"},
         [](const TForm1& f) { return !f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "N"},
        {"new windows: empty",
         {"[リンク]", "新ウィンドウ許可="},
         [](const TForm1& f) { return f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "Y"},
        {"new windows: Y",
         {"[リンク]", "新ウィンドウ許可=Y"},
         [](const TForm1& f) { return f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "Y"},
        {"new windows: yes",
         {"[リンク]", "新ウィンドウ許可=yes"},
         [](const TForm1& f) { return f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "Y"},
        {"new windows: 0",
         {"[リンク]", "新ウィンドウ許可=0"},
         [](const TForm1& f) { return f.sitePane().newWindowPermission(); },
         "リンク",
         "新ウィンドウ許可",
         "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so nothing from the previous case's save carries
        // over.
        removeFile();
        writeFile(c.file);
        open();
        EXPECT_TRUE(c.loaded(*form));
        closeForm();
        EXPECT_EQ(stored(c.section, c.key), c.saved);
        // Still 33: the key that was loaded is rewritten in its place, never added a second time
        // beside the default.
        EXPECT_EQ(fileLines().size(), std::size_t(33));
    }
}

TEST_F(Settings, ShiftAndCtrlAtStartIgnoreTheStoredPlaceAndTheCloseStoresTheNewOne)
{
    // A stored place and size far from the defaults, so ignoring them shows up as a difference.
    writeFile({"[Window]", "Top=300", "Left=400", "Height=500", "Width=600"});
    desktop.shift = true;
    desktop.ctrl = true;
    open();
    desktop.shift = desktop.ctrl = false; // released once the window is up
    EXPECT_NE(form->pos(), QPoint(400, 300));
    EXPECT_EQ(form->size(), QSize(817, 749));

    // The window is moved to a place that is neither the file's place nor the default, so the save
    // must store the window's new position.
    form->move(60, 70);
    QApplication::processEvents();
    const QRect outer = form->frameGeometry();
    const QSize client = form->size();
    closeForm();
    EXPECT_EQ(stored("Window", "Top"), QString::number(outer.top()));
    EXPECT_EQ(stored("Window", "Left"), QString::number(outer.left()));
    EXPECT_EQ(stored("Window", "Height"), QString::number(client.height()));
    EXPECT_EQ(stored("Window", "Width"), QString::number(client.width()));
    EXPECT_NE(stored("Window", "Top"), QStringLiteral("300"));
}

TEST_F(Settings, HistoryIsWrittenInRunningOrderAndRestoredSorted)
{
    // Raw strings: the history separator is the four characters backslash r backslash n, not CR
    // LF. The list comes up sorted, BBBB before DDDD.
    writeFile({"[Log]", R"(Qth=DDDD\r\nBBBB\r\n)"});
    open();
    EXPECT_EQ(items(form->entryPanel().combo_QTH), (QStringList{"BBBB", "DDDD"}));

    enterIn(form->entryPanel().combo_QTH, QStringLiteral("CCCC")); // a new entry goes on top
    ASSERT_EQ(items(form->entryPanel().combo_QTH), (QStringList{"CCCC", "BBBB", "DDDD"}));
    // An entry holding the separator's four characters. Enter upper-cases what it keeps, so
    // only an item put there from code can hold a lower-case "\r\n".
    form->entryPanel().combo_QTH->addItem(QStringLiteral(R"(TOKYO\r\nOSAKA)"));
    // On reading back, the item that holds the separator splits into TOKYO and OSAKA, giving five
    // items in sorted order.
    closeAndRestart();

    EXPECT_EQ(stored("Log", "Qth"),
              QStringLiteral(R"(CCCC\r\nBBBB\r\nDDDD\r\nTOKYO\r\nOSAKA\r\n)"));
    EXPECT_EQ(items(form->entryPanel().combo_QTH),
              (QStringList{"BBBB", "CCCC", "DDDD", "OSAKA", "TOKYO"}));
}

TEST_F(Settings, HandEditedHistoryKeepsEmptyAndRepeatedLines)
{
    // An empty entry and a repeated one are kept as they are. "  JH2XYZ " loses its blanks on
    // loading. "Freq=" with nothing after it gives no items at all.
    writeFile({"[Log]", R"(Call=JA1ABC\r\n\r\nJA1ABC\r\n  JH2XYZ \r\n)", R"(Comments=TNX\r\n)",
               R"(Freq=)"});
    open();
    EXPECT_EQ(items(form->entryPanel().combo_CALL),
              (QStringList{"", "JA1ABC", "JA1ABC", "JH2XYZ"}));
    EXPECT_EQ(items(form->entryPanel().combo_Comments), QStringList{"TNX"});
    EXPECT_EQ(items(form->entryPanel().combo_Freq), QStringList());
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(),
              QString()); // history is not the field's text
    closeForm();
    // The saved value starts with the separator because the first item, sorted to the top, is the
    // empty one.
    EXPECT_EQ(stored("Log", "Call"), QStringLiteral(R"(\r\nJA1ABC\r\nJA1ABC\r\nJH2XYZ\r\n)"));
}

TEST_F(Settings, MainTextsAreWrittenWithTheirBlanksAndReadBackWithout)
{
    open();
    // Leading and trailing blanks are set on purpose: the file keeps them and the reload trims
    // them.
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("  JA1ABC "));
    form->entryPanel().combo_QTH->setEditText(QStringLiteral(" 東京都　八王子市\t"));
    closeAndRestart();
    EXPECT_EQ(stored("Main", "Call"), QStringLiteral("  JA1ABC "));
    EXPECT_EQ(stored("Main", "Qth"), QStringLiteral(" 東京都　八王子市\t"));
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1ABC"));
    EXPECT_EQ(form->entryPanel().combo_QTH->currentText(),
              QStringLiteral("東京都　八王子市")); // full-width blank stays
}

TEST_F(Settings, EveryKeySurvivesACloseAndANewWindow)
{
    open();
    // Place and size differ from the defaults, so each one must come back from the file.
    form->move(140, 90);
    form->resize(900, 640);
    QApplication::processEvents();
    for (QComboBox* combo : {form->entryPanel().combo_CALL, form->entryPanel().combo_Freq,
                             form->entryPanel().combo_QTH, form->entryPanel().combo_Comments})
        combo->addItems({QStringLiteral("7001.5"), QStringLiteral("ＡＢＣ")}); // sorted already
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC/1"));
    form->entryPanel().combo_Freq->setEditText(QStringLiteral("7001.5"));
    // Indices 5 and 2 differ from the default 0, so each one must be read from the file.
    form->entryPanel().combo_OperationMode->setCurrentIndex(5);
    form->entryPanel().combo_MODE->setCurrentIndex(2);
    form->entryPanel().combo_QTH->setEditText(QStringLiteral("東京都八王子市"));
    form->entryPanel().combo_Comments->setEditText(QStringLiteral("TNX 599"));
    form->entryPanel().edt_Password->setText(QStringLiteral("pa=ss w;rd"));
    form->entryPanel().radio_Rmk2->setChecked(true);
    for (auto& column : form->contactPicker().referenceColumns())
        column.width = column.defaultWidth + 7;
    form->contactPicker().setOldVersionList("5.20,5.21");
    form->sitePane().setNewWindowPermission(false);
    const QRect outer = form->frameGeometry();
    closeForm();
    const std::vector<Line> first = fileLines();

    open();
    EXPECT_EQ(form->frameGeometry(), outer);
    for (QComboBox* combo : {form->entryPanel().combo_CALL, form->entryPanel().combo_Freq,
                             form->entryPanel().combo_QTH, form->entryPanel().combo_Comments})
        EXPECT_EQ(items(combo), (QStringList{"7001.5", "ＡＢＣ"}))
            << combo->objectName().toStdString();
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1ABC/1"));
    EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), QStringLiteral("7001.5"));
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 5);
    EXPECT_EQ(form->entryPanel().combo_MODE->currentIndex(), 2);
    EXPECT_EQ(form->entryPanel().combo_QTH->currentText(), QStringLiteral("東京都八王子市"));
    EXPECT_EQ(form->entryPanel().combo_Comments->currentText(), QStringLiteral("TNX 599"));
    EXPECT_EQ(form->entryPanel().edt_Password->text(), QStringLiteral("pa=ss w;rd"));
    EXPECT_TRUE(form->entryPanel().radio_Rmk2->isChecked());
    for (const auto& column : form->contactPicker().referenceColumns())
        EXPECT_EQ(column.width, column.defaultWidth + 7) << column.caption;
    EXPECT_EQ(form->contactPicker().oldVersionList(), "5.20,5.21");
    EXPECT_FALSE(form->sitePane().newWindowPermission());

    // Saved again unchanged: the same file, but for the password's fresh seal.
    closeForm();
    const std::vector<Line> second = fileLines();
    ASSERT_EQ(second.size(), first.size());
    // Compared line by line by position, so the order of keys must also be unchanged.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].section, first[i].section);
        EXPECT_EQ(second[i].key, first[i].key);
        if (first[i].key != "Pass" || first[i].section != "Main") {
            EXPECT_EQ(second[i].value, first[i].value) << first[i].key.toStdString();
        }
    }
}

// The close writes the program's keys and nothing else: what other programs or the operator
// put in the file stays, byte for byte and in its place.
TEST_F(Settings, CloseKeepsEverythingElseInTheFile)
{
    // Covers a comment line, an unknown section with blanks around '=', an empty line, an unknown
    // key in the program's own [Main] section, and a key that is read but never written.
    const std::string foreign[] = {
        "; written by hand",
        "[Other]",
        "Key = 1 ",
        "",
        "[Main]",
        "Unknown=x",
        ansi(QStringLiteral("[リンク]")),
        "Site=http://127.0.0.1:8080",
    };
    std::string bytes;
    for (const std::string& line : foreign)
        bytes += line + "\r\n";
    std::ofstream(iniPath(), std::ios::binary) << bytes;

    open();
    closeForm();
    const std::string after = fileBytes();
    std::size_t from = 0;
    // Each line is searched for after the previous match, so the lines must remain in their
    // original order, not merely be present.
    for (const std::string& line : foreign) {
        const std::size_t at = after.find(line + "\r\n", from);
        ASSERT_NE(at, std::string::npos) << line;
        from = at + line.size() + 2;
    }
    EXPECT_EQ(fileLines().size(), std::size_t(33 + 4)) << "the 33 keys and the four foreign ones";
    // The first five lines stay adjacent, so none of the program's keys was written between them,
    // and Unknown=x stays right under its [Main] header.
    EXPECT_NE(after.find("; written by hand\r\n[Other]\r\nKey = 1 \r\n\r\n[Main]\r\nUnknown=x\r\n"),
              std::string::npos);
}

TEST_F(Settings, PasswordIsNeverStoredInTheClear)
{
    struct Case {
        const char* name;
        QString stored; // "Pass" as found in the file; empty for none
        QString typed;  // typed before the close; empty to keep what was loaded
        QString opened; // the field after the load
    } cases[] = {
        {"typed password", "", "hunter22", ""},
        {"legacy clear value is used, then sealed", "oldpass", "", "oldpass"},
        {"value sealed under another key",
         "MWSEAL1:Zm9yZWlnbi1ub25jZS0xMjM0NTY3ODkwYWJjZGVmLXNlYWxlZC1ieS1zb21lb25lLWVsc2U", "", ""},
        {"damaged sealed value", "MWSEAL1:***", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeFile();
        // With no stored value, no file is written, and the window starts from defaults.
        if (!c.stored.isEmpty())
            writeFile({"[Main]", "Pass=" + c.stored});
        open();
        EXPECT_EQ(form->entryPanel().edt_Password->text(), c.opened);
        if (!c.typed.isEmpty())
            form->entryPanel().edt_Password->setText(c.typed);
        // Captured before the close, so the checks below know whether anything was there to seal.
        const QString password = form->entryPanel().edt_Password->text();
        closeForm();

        const std::string bytes = fileBytes();
        const QString pass = stored("Main", "Pass").value_or(QStringLiteral("<missing>"));
        if (password.isEmpty()) {
            EXPECT_EQ(pass, QString());
        } else {
            EXPECT_TRUE(pass.startsWith(QLatin1String(app::sealedPasswordPrefix.data())));
            // The password's code-page bytes must appear nowhere in the file, not just in the Pass
            // value.
            EXPECT_EQ(bytes.find(ansi(password)), std::string::npos);
            // Reopening shows that the seal opens with the key the vault kept in the private data
            // folder.
            open(); // the sealed value opens again
            EXPECT_EQ(form->entryPanel().edt_Password->text(), password);
            closeForm();
        }
    }
}

// ---- a settings file that cannot be written ----

// A folder standing where the file should be: the save cannot replace it, whoever runs the
// test (root included, whom a write-protected folder would not stop).
TEST_F(Settings, UnwritableFileShowsTheErrorAndChangesNothing)
{
    const fs::path blocker = iniPath();
    // create_directory is given the settings path itself, so the save finds a folder where it
    // expects the file.
    fs::create_directory(blocker);
    // A file inside the folder lets the end of the test show that the folder was neither replaced
    // nor emptied.
    std::ofstream(blocker / "inside") << "kept";
    // Removing the folder from a destructor means it goes even when an ASSERT returns from the
    // test early.
    struct RemoveBlocker {
        fs::path path;
        ~RemoveBlocker()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{blocker};
    // The list is sorted, so the comparison does not depend on the order in which the directory is
    // listed.
    const auto folderEntries = [&] {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(blocker.parent_path()))
            entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const std::vector<fs::path> before = folderEntries();

    open();
    EXPECT_EQ(form->pos(), QPoint(25, 25)) << "what cannot be read gives the defaults";
    form->move(333, 222);
    QString boxText;
    bool critical = false;
    // Records the text and icon of the message box the failed save shows; answered() later
    // confirms that a box appeared.
    const MessageBoxAnswer answer([&](QMessageBox* box) {
        boxText = box->text();
        critical = box->icon() == QMessageBox::Critical;
    });
    // The close still succeeds, so a failed save never keeps the window open.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(answer.answered());
    EXPECT_FALSE(form->isVisible()) << "the window closes after the failed save";
    EXPECT_TRUE(critical);
    EXPECT_EQ(boxText,
              QString::fromStdString(iniPath().string()) + QStringLiteral(" に書き込めません"));
    form.reset();

    EXPECT_TRUE(fs::is_directory(blocker));
    std::ifstream inside(blocker / "inside");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(inside), {}), "kept");
    EXPECT_EQ(folderEntries(), before) << "no temporary file is left beside it";
}

} // namespace
