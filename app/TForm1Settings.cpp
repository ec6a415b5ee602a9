// Loading and saving the settings file: every key in its order, read from one reading of the
// file and written in one replacement of it; a file that cannot be written is named in the
// standard error box and keeps its old values.
#include "app/HistoryValue.h"
#include "app/MarlwickApplication.h"
#include "app/PasswordVault.h"
#include "app/ProfileFile.h"
#include "app/ProgramFiles.h"
#include "app/TForm1.h"
#include "app/WindowPlace.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/RigReading.h"
#include "qt/AnsiQString.h"
#include "qt/Desktop.h"
#include "site/SitePane.h"
#include "text/AnsiText.h"

#include <QCoreApplication>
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

    entry::EntrySettings entry = entry_->settings();
    entry.callHistory = app::decodeHistory(ini.readString(kLog, "Call", ""));
    entry.freqHistory = app::decodeHistory(ini.readString(kLog, "Freq", ""));
    entry.qthHistory = app::decodeHistory(ini.readString(kLog, "Qth", ""));
    entry.commentsHistory = app::decodeHistory(ini.readString(kLog, "Comments", ""));
    entry.call = ini.readString(kMain, "Call", "");
    entry.freq = ini.readString(kMain, "Freq", "");
    entry.style = ini.readInt(kMain, "Style", entry.style);
    entry.mode = ini.readInt(kMain, "Mode", entry.mode);
    entry.qth = ini.readString(kMain, "Qth", "");
    entry.comments = ini.readString(kMain, "Comments", "");
    entry.password = app::openPassword(ini.readString(kMain, "Pass", ""));
    entry.remarks = ini.readInt(kMain, "RmksSel", 0);
    entry_->applySettings(entry);

    logger::PickerSettings picker = picker_->settings();
    for (auto& column : picker.columns)
        column.width = int(ini.readInt(kListWidth, column.caption, column.width));
    picker.oldVersionList = ini.readString(kHamlog, "Old_Version", picker.oldVersionList);

    const std::string permission = text::trim(ini.readString(kLink, kNewWindow, "Y"));
    site::SiteSettings site;
    site.newWindowPermission = permission.empty() || (permission[0] != 'N' && permission[0] != 'n');
    // The site address is read only: a hand-written value survives every save.
    site.base = ini.readString(kLink, "Site", "");
    site_->applySettings(site);
    // Likewise the logger's Wine prefix (WINEPREFIX in the environment wins over it).
    picker.winePrefix = qStringOfAnsi(ini.readString(kLink, "WinePrefix", ""));
    // And the contacts of the programs beside Hamlog: a UDP address of the digital-mode
    // programs and an ADIF log file.
    picker.udpAddress = qStringOfAnsi(ini.readString("WSJT-X", "UDP", ""));
    picker.udpInterface = qStringOfAnsi(ini.readString("WSJT-X", "Interface", ""));
    picker.adifFile = qStringOfAnsi(ini.readString("ADIF", "File", ""));
    picker_->applySettings(picker);

    // The radio, only while the section is there (its keys are never written).
    if (ini.hasSection("Rig")) {
        const logger::RigSettings rig = logger::rigSettingsOf(
            ini.readInt("Rig", "Model", logger::rigNetModel), ini.readString("Rig", "Port", ""),
            ini.readInt("Rig", "Poll", logger::rigDefaultPollMs));
        setRadio(&rig);
    } else {
        setRadio(nullptr);
    }
    showLinkStatus();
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

    const entry::EntrySettings entry = entry_->settings();
    write.text(kLog, "Call", app::encodeHistory(entry.callHistory));
    write.text(kLog, "Freq", app::encodeHistory(entry.freqHistory));
    write.text(kLog, "Qth", app::encodeHistory(entry.qthHistory));
    write.text(kLog, "Comments", app::encodeHistory(entry.commentsHistory));

    write.text(kMain, "Call", entry.call);
    write.text(kMain, "Freq", entry.freq);
    write.number(kMain, "Style", entry.style);
    write.number(kMain, "Mode", entry.mode);
    write.text(kMain, "Qth", entry.qth);
    write.text(kMain, "Comments", entry.comments);
    write.text(kMain, "Pass", app::sealPassword(entry.password));
    write.number(kMain, "RmksSel", entry.remarks);

    const logger::PickerSettings picker = picker_->settings();
    for (const auto& column : picker.columns)
        write.number(kListWidth, column.caption, column.width);

    write.text(kHamlog, "Old_Version", picker.oldVersionList);
    write.text(kLink, kNewWindow, site_->newWindowPermission() ? "Y" : "N");

    // A file that cannot be written keeps all its old values.
    if (const QString problem = app::prepareSettingsFolder(where); !problem.isEmpty()) {
        MarlwickApplication::showError(problem);
    } else if (!ini.writeStrings(write.writes())) {
        MarlwickApplication::showError(
            QStringLiteral("%1 に書き込めません").arg(QString::fromStdString(ini.path().string())));
    }
}
