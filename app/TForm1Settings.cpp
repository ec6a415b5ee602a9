// Loading and saving the settings file: every key in its order, read from one reading of the
// file and written in one replacement of it; a file that cannot be written is named in the
// standard error box and keeps its old values.
#include "app/AnsiQString.h"
#include "app/Desktop.h"
#include "app/HistoryValue.h"
#include "app/MarlwickApplication.h"
#include "app/PasswordVault.h"
#include "app/ProfileFile.h"
#include "app/ProgramFiles.h"
#include "app/TForm1.h"
#include "app/WindowPlace.h"
#include "entry/History.h"
#include "entry/HistoryItems.h"
#include "logger/ContactSources.h"
#include "site/SiteAddress.h"
#include "text/AnsiText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <cstdlib>

namespace {

const std::string kWindow = "Window";
const std::string kLog = "Log";
const std::string kMain = "Main";
const std::string kListWidth = "ListWidth";
const std::string kHamlog = "Hamlog";
const std::string kLink = text::toAnsi(u"リンク");
const std::string kNewWindow = text::toAnsi(u"新ウィンドウ許可");

// The keys of one save, in their order; they reach the file in one write.
class Writer {
public:
    void text(const std::string& section, const std::string& key, const std::string& value)
    {
        writes_.push_back({section, key, value});
    }
    void number(const std::string& section, const std::string& key, long value)
    {
        text(section, key, std::to_string(value));
    }
    const std::vector<app::ProfileWrite>& writes() const { return writes_; }

private:
    std::vector<app::ProfileWrite> writes_;
};

void loadHistory(QComboBox* combo, const std::string& encoded)
{
    std::vector<std::u16string> list;
    for (const std::string& entry : app::decodeHistory(encoded))
        entry::historyInsertSorted(list, text::fromAnsi(entry));
    entry::showHistory(combo, list);
}

std::string encodedHistory(const QComboBox* combo)
{
    std::vector<std::string> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(ansiOf(combo->itemText(i)));
    return app::encodeHistory(entries);
}

void selectIndex(QComboBox* combo, long index)
{
    const QSignalBlocker block(combo); // restored from code: no change rule
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? int(index) : -1);
}

// The available areas of the screens present, the primary one first.
std::vector<app::ScreenArea> screenAreas()
{
    std::vector<app::ScreenArea> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens) {
        const QRect r = screen->availableGeometry();
        areas.push_back({r.left(), r.top(), r.width(), r.height()});
    }
    return areas;
}

std::string sealed(const QString& password) { return app::sealPassword(ansiOf(password)); }

} // namespace

void TForm1::loadSettings()
{
    // One reading of the file serves every key. A configuration folder that others could
    // have written gives the defaults.
    const app::SettingsPlace where = app::programSettingsPlace();
    const app::ProfileDocument ini =
        app::settingsReadable(where) ? app::ProfileFile(where.file).load() : app::ProfileDocument();

    storedPlaceKept_ = false;
    appliedPlace_ = {x(), y(), width(), height()};
    bool designSize = true;
    if (!desktop_.shiftAndCtrlHeld()) {
        // Width and Height are the client area (the design size when missing), Left and Top the
        // frame's corner; a place that cannot show the window is moved into view.
        storedPlace_.top = ini.readInt(kWindow, "Top", 25);
        storedPlace_.left = ini.readInt(kWindow, "Left", 25);
        storedPlace_.height = ini.readInt(kWindow, "Height", height());
        storedPlace_.width = ini.readInt(kWindow, "Width", width());
        const app::FittedPlace fitted = app::fitWindowPlace(
            storedPlace_, screenAreas(), {minimumWidth(), minimumHeight()}, {width(), height()});
        appliedPlace_ = fitted.place;
        storedPlaceKept_ = fitted.storedUsable;
        designSize = fitted.designSize
                     || (ini.readString(kWindow, "Height", "").empty()
                         && ini.readString(kWindow, "Width", "").empty());
    }
    // A design size that the screen cannot hold is shrunk now, and again once the window
    // system has put its frame around the window.
    fitDesignSizeWhenFramed_ = designSize;
    if (designSize)
        fitDesignSizeToScreen({});
    move(int(appliedPlace_.left), int(appliedPlace_.top));
    resize(int(appliedPlace_.width), int(appliedPlace_.height));

    loadHistory(combo_CALL, ini.readString(kLog, "Call", ""));
    loadHistory(combo_Freq, ini.readString(kLog, "Freq", ""));
    loadHistory(combo_QTH, ini.readString(kLog, "Qth", ""));
    loadHistory(combo_Comments, ini.readString(kLog, "Comments", ""));

    combo_CALL->setEditText(qStringOfAnsi(ini.readString(kMain, "Call", "")));
    combo_Freq->setEditText(qStringOfAnsi(ini.readString(kMain, "Freq", "")));
    selectIndex(combo_OperationMode,
                ini.readInt(kMain, "Style", combo_OperationMode->currentIndex()));
    selectIndex(combo_MODE, ini.readInt(kMain, "Mode", combo_MODE->currentIndex()));
    combo_QTH->setEditText(qStringOfAnsi(ini.readString(kMain, "Qth", "")));
    combo_Comments->setEditText(qStringOfAnsi(ini.readString(kMain, "Comments", "")));
    edt_Password->setText(qStringOfAnsi(app::openPassword(ini.readString(kMain, "Pass", ""))));
    const long remarks = ini.readInt(kMain, "RmksSel", 0);
    (remarks == 0 ? radio_Rmk1 : remarks == 1 ? radio_Rmk2 : radio_RmkNone)->setChecked(true);
    // Restored values still wait for their Enter.
    for (QWidget* field : entryFields())
        setFieldColour(field, entry::FieldColour::Attention);

    for (auto& column : state_.referenceColumns)
        column.width = int(ini.readInt(kListWidth, column.caption, column.width));

    state_.oldVersionList = ini.readString(kHamlog, "Old_Version", state_.oldVersionList);

    const std::string permission = text::trim(ini.readString(kLink, kNewWindow, "Y"));
    state_.newWindowPermission =
        permission.empty() || (permission[0] != 'N' && permission[0] != 'n');

    // The site address is read only: a hand-written value survives every save.
    setSiteBase(
        QString::fromStdString(site::siteBaseFromSetting(ini.readString(kLink, "Site", ""))));
    // Likewise the logger's Wine prefix (WINEPREFIX in the environment wins over it).
    setWinePrefix(qStringOfAnsi(ini.readString(kLink, "WinePrefix", "")));
    // And the contacts of the programs beside Hamlog: a UDP address of the digital-mode
    // programs and an ADIF log file.
    contactSources().setUdpAddress(qStringOfAnsi(ini.readString("WSJT-X", "UDP", "")));
    contactSources().setAdifFile(qStringOfAnsi(ini.readString("ADIF", "File", "")));
}

void TForm1::fitDesignSizeToScreen(app::FrameMargins frame)
{
    const app::WindowPlace fitted =
        app::fitDesignSize(appliedPlace_, screenAreas(), {minimumWidth(), minimumHeight()}, frame);
    if (fitted == appliedPlace_)
        return;
    // What is shown now is what the close stores.
    appliedPlace_ = fitted;
    storedPlaceKept_ = false;
    move(int(appliedPlace_.left), int(appliedPlace_.top));
    resize(int(appliedPlace_.width), int(appliedPlace_.height));
}

app::WindowPlace TForm1::windowPlaceToSave() const
{
    const QRect frame = frameGeometry();
    const app::WindowPlace now{frame.left(), frame.top(), width(), height()};
    return storedPlaceKept_ && now == appliedPlace_ ? storedPlace_ : now;
}

void TForm1::saveSettings()
{
    const app::SettingsPlace where = app::programSettingsPlace();
    app::ProfileFile ini(where.file);
    Writer write;
    const app::WindowPlace place = windowPlaceToSave();
    write.number(kWindow, "Top", place.top);
    write.number(kWindow, "Left", place.left);
    write.number(kWindow, "Height", place.height);
    write.number(kWindow, "Width", place.width);

    write.text(kLog, "Call", encodedHistory(combo_CALL));
    write.text(kLog, "Freq", encodedHistory(combo_Freq));
    write.text(kLog, "Qth", encodedHistory(combo_QTH));
    write.text(kLog, "Comments", encodedHistory(combo_Comments));

    write.text(kMain, "Call", ansiOf(combo_CALL->currentText()));
    write.text(kMain, "Freq", ansiOf(combo_Freq->currentText()));
    write.number(kMain, "Style", combo_OperationMode->currentIndex());
    write.number(kMain, "Mode", combo_MODE->currentIndex());
    write.text(kMain, "Qth", ansiOf(combo_QTH->currentText()));
    write.text(kMain, "Comments", ansiOf(combo_Comments->currentText()));
    write.text(kMain, "Pass", sealed(edt_Password->text()));
    write.number(kMain, "RmksSel", radio_Rmk1->isChecked() ? 0 : radio_Rmk2->isChecked() ? 1 : 2);

    for (const auto& column : state_.referenceColumns)
        write.number(kListWidth, column.caption, column.width);

    write.text(kHamlog, "Old_Version", state_.oldVersionList);
    write.text(kLink, kNewWindow, state_.newWindowPermission ? "Y" : "N");

    // A file that cannot be written keeps all its old values.
    if (const QString problem = app::prepareSettingsFolder(where); !problem.isEmpty()) {
        MarlwickApplication::showError(problem);
    } else if (!ini.writeStrings(write.writes())) {
        MarlwickApplication::showError(
            QStringLiteral("%1 に書き込めません").arg(QString::fromStdString(ini.path().string())));
    }
}
