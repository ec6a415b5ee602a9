#pragma once
// The main window: the entry panel on top, the browser pane below. It owns three components
// and wires them; none of them knows the window or the others.
//
//   entry::EntryPanel     (entry/)  the seven fields, their Enter rules, colours and histories
//   site::SitePane        (site/)   the browser, the site address, the prefill of a loaded page
//   logger::ContactPicker (logger/) the reference list TForm2 and every contact source
//
// Two roads run through it. A typed report: the operator fills the seven fields and presses
// Enter in each, until the posting button opens the submit page, which the pane fills from
// the panel's snapshot. A logged contact: the Hamlog button lists the contacts in the picker's
// list; a picked one goes into the fields (applyLoggedContact), whose Enter rules then run in
// order and, with a password, press the posting button.
//
// The window keeps its own handlers (the buttons that join two components, the lifecycle) and
// the settings file, whose keys each component gives and takes through a small struct. With a
// radio in the settings it also owns the radio link (logger::RigLink), whose readings the
// entry panel follows, and a status line for the links beyond Hamlog.
//
// Link order, each target linking only what lies below it:
//   marlwick_core <- marlwick_qt <- marlwick_entry, marlwick_site, marlwick_logger <- marlwick_ui

#include "app/WindowPlace.h"

#include <QMainWindow>

#include <string>

class Desktop;
class QLabel;
class TForm2;
namespace entry {
class EntryPanel;
}
namespace site {
class SitePane;
}
namespace logger {
class ContactPicker;
class RigLink;
struct RigReading;
struct RigSettings;
} // namespace logger

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `desktop` answers the handlers' questions about the keyboard and shows the advice box;
    // it must outlive the window.
    explicit TForm1(Desktop& desktop, QWidget* parent = nullptr);
    ~TForm1() override;

    // Lifecycle.
    void FormCreate();
    void FormClose();

    // The panel's buttons that reach the browser or the logger.
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    // Writes row `row` of `form` (none for -1) into the fields and runs their Enter handlers.
    void applyLoggedContact(TForm2& form, int row);

    entry::EntryPanel& entryPanel() { return *entry_; }
    const entry::EntryPanel& entryPanel() const { return *entry_; }
    site::SitePane& sitePane() { return *site_; }
    const site::SitePane& sitePane() const { return *site_; }
    logger::ContactPicker& contactPicker() { return *picker_; }
    const logger::ContactPicker& contactPicker() const { return *picker_; }
    // The radio link, while the settings name one ([Rig]); nullptr otherwise.
    logger::RigLink* rigLink() const { return rig_; }
    // The status line of the links beyond Hamlog: shown only while the settings name one of
    // them (the radio, the digital-mode programs, an ADIF log).
    QString statusLineText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool event(QEvent* event) override;

private:
    // Settings file (app/TForm1Settings.cpp).
    void loadSettings();
    void saveSettings();
    app::WindowPlace windowPlaceToSave() const;
    // Shrinks a design-sized window that reaches past its screen's free area with `frame`.
    void fitDesignSizeToScreen(app::FrameMargins frame);
    // The radio link of the settings (none without the section) and the status line.
    void setRadio(const logger::RigSettings* settings);
    void followRadio(const logger::RigReading& reading);
    void showLinkStatus();
    // The posting button's press once the radio has been read for it.
    void post();

    Desktop& desktop_;
    // Children, ended in the destructor in the order that keeps every answer from a freed one.
    entry::EntryPanel* entry_ = nullptr;
    site::SitePane* site_ = nullptr;
    logger::ContactPicker* picker_ = nullptr;
    logger::RigLink* rig_ = nullptr; // a child, while the settings name a radio
    QLabel* rigStatus_ = nullptr;    // the status line's parts, made with it
    QLabel* udpStatus_ = nullptr;
    QLabel* adifStatus_ = nullptr;
    // A press of the posting button waits for the radio's answer.
    bool postWaitsForRadio_ = false;
    // The fields stay held against the radio until the posted page has read them.
    bool releaseHoldOnFill_ = false;
    bool closed_ = false;
    // The window place as the settings file gave it and as it was put on the screen: while the
    // operator leaves the window there, the save writes the stored values back unchanged.
    app::WindowPlace storedPlace_;
    app::WindowPlace appliedPlace_;
    bool storedPlaceKept_ = false;
    // The design size is fitted again once the window system's frame is known.
    bool fitDesignSizeWhenFramed_ = false;
};
