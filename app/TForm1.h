#pragma once
// The main window: the entry panel on top, the browser pane below.
//
// Two roads run through it. A typed report: the operator fills the seven entry fields and
// presses Enter in each; each field's Enter handler (entry/) checks it, colours it, keeps it
// in the field's history and moves the focus on, until the posting button (site/) opens the
// submit page, which the page rewriting fills from the fields and their colours. A logged
// contact: the Hamlog button (logger/) lists the logger's contacts in TForm2; a picked one is
// written into the fields by applyLoggedContact, which then runs the same Enter handlers in
// order and, with a password, presses the posting button.
//
// Handlers keep their designer names and live in the folder of the subsystem that owns them;
// they stay thin: read widgets, ask the core, apply colour, focus and history. What outlives
// one handler (the applied contact, the column widths, ...) is the window's SharedState.

#include "app/SharedState.h"
#include "app/WindowPlace.h"
#include "entry/FieldColour.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

namespace logger {
class ContactSources;
class LoggerLink;
class LoggerTransport;
class SystemTransport;
} // namespace logger
namespace site {
struct EntrySnapshot;
}

class QComboBox;
class QFocusEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class CppWebBrowser;
class Desktop;
class TForm2;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `desktop` answers the handlers' questions about the keyboard and shows the advice box;
    // it must outlive the window.
    explicit TForm1(Desktop& desktop, QWidget* parent = nullptr);
    ~TForm1() override;

    // The reference-list window, created after this one; a contact chosen in it is applied.
    // nullptr before the list is destroyed.
    void setReferenceList(TForm2* form);
    TForm2* referenceList() const { return form2_; }

    // Lifecycle.
    void FormCreate();
    void FormClose();

    // Entry panel (entry/).
    void combo_CALLKeyPress(QObject* Sender, QChar& Key);
    void combo_FreqKeyPress(QObject* Sender, QChar& Key);
    void combo_FreqChange(QObject* Sender);
    void combo_OperationModeChange(QObject* Sender);
    void combo_OperationModeKeyPress(QObject* Sender, QChar& Key);
    void combo_MODEChange(QObject* Sender);
    void combo_MODEKeyPress(QObject* Sender, QChar& Key);
    void combo_QTHKeyPress(QObject* Sender, QChar& Key);
    void combo_CommentsKeyPress(QObject* Sender, QChar& Key);
    void edt_PasswordKeyPress(QObject* Sender, QChar& Key);
    void edt_PasswordChange(QObject* Sender);
    void Button3Click(QObject* Sender);

    // Posting site pages (site/).
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void CppWebBrowser1DocumentComplete(QObject* Sender);
    void CppWebBrowser1DownloadComplete(QObject* Sender);
    void CppWebBrowser1NavigateError(QObject* Sender, bool& Cancel);
    void CppWebBrowser1NewWindow2(QObject* Sender, bool& Cancel);

    // Logger link (logger/).
    void Button4Click(QObject* Sender);
    // Writes row `row` of `form` (none for -1) into the fields and runs their Enter handlers.
    void applyLoggedContact(TForm2& form, int row);

    // Field colour state of an entry field (shown as its background).
    entry::FieldColour fieldColour(const QWidget* field) const;
    void setFieldColour(QWidget* field, entry::FieldColour colour);
    // Posting-button readiness, shown as its bold font.
    bool postingButtonBold() const;
    void setPostingButtonBold(bool bold);

    // Whether `field` or any part of it (the line edit of an editable list) holds the focus.
    static bool holdsFocus(const QWidget* field);

    Desktop& desktop() const { return desktop_; }

    // What the handlers, the reference list and the settings file share for this window's life.
    SharedState& state() { return state_; }
    const SharedState& state() const { return state_; }

    // Where the Hamlog button's exchange runs; tests give their own scripted logger.
    using LoggerTransportFactory = std::function<std::unique_ptr<logger::LoggerTransport>()>;
    void setLoggerTransportFactory(LoggerTransportFactory factory);
    // Gets the logger link ready in the background once the window has been painted (Wine and
    // its helper on Linux), so the first press need not wait for it. Called at program start.
    void prepareLoggerLink();
    // The Wine prefix of the logger when the environment names none (settings file).
    void setWinePrefix(const QString& prefix);
    // The contacts of the programs beside Hamlog, shown after Hamlog's rows.
    logger::ContactSources& contactSources();

    // The posting site's base address; the submit page address goes into edt_URL.
    void setSiteBase(const QString& base);
    QString siteBase() const { return siteBase_; }

    // Controls, by their designer names.
    QFrame* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* edt_URL = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* combo_CALL = nullptr;
    QComboBox* combo_Freq = nullptr;
    QComboBox* combo_OperationMode = nullptr;
    QComboBox* combo_MODE = nullptr;
    QComboBox* combo_QTH = nullptr;
    QComboBox* combo_Comments = nullptr;
    QLineEdit* edt_Password = nullptr;
    QRadioButton* radio_Rmk1 = nullptr;
    QRadioButton* radio_Rmk2 = nullptr;
    QRadioButton* radio_RmkNone = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    CppWebBrowser* CppWebBrowser1 = nullptr;

    // The seven entry fields in focus order.
    std::vector<QWidget*> entryFields() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildPanel();
    // Settings file (app/TForm1Settings.cpp).
    void loadSettings();
    void saveSettings();
    app::WindowPlace windowPlaceToSave() const;
    // Shrinks a design-sized window that reaches past its screen's free area with `frame`.
    void fitDesignSizeToScreen(app::FrameMargins frame);
    void wireEntryPanel();
    // Selects a text field's whole text as the focus enters it (entry/).
    void entryFieldFocus(QWidget* field, const QFocusEvent& event);
    void wireSitePane();
    // The entry values and colours as the page rewriting reads them.
    site::EntrySnapshot entrySnapshot() const;
    // History add of the given editable list (trim, code page round trip, top, at most 100).
    void addToHistory(QComboBox* combo);
    std::unique_ptr<logger::LoggerTransport> makeLoggerTransport();
    logger::SystemTransport& systemTransport();
    logger::LoggerLink& loggerLink();

    Desktop& desktop_;
    SharedState state_;
    TForm2* form2_ = nullptr;
    bool closed_ = false;
    QString siteBase_;
    // The entry field that held the focus when the window last lost the keyboard, until the
    // focus comes back into a field; never dereferenced.
    const QWidget* fieldLeftWithWindow_ = nullptr;
    // The window place as the settings file gave it and as it was put on the screen: while the
    // operator leaves the window there, the save writes the stored values back unchanged.
    app::WindowPlace storedPlace_;
    app::WindowPlace appliedPlace_;
    bool storedPlaceKept_ = false;
    // The design size is fitted again once the window system's frame is known.
    bool fitDesignSizeWhenFramed_ = false;
    LoggerTransportFactory loggerTransportFactory_;
    logger::LoggerLink* loggerLink_ = nullptr; // a child, made at first use
    QString winePrefix_;
    // The logger transport of this system; on Windows it takes the window's copy-data messages.
    logger::SystemTransport* systemTransport_ = nullptr; // a child, made at first use
    logger::ContactSources* contactSources_ = nullptr;   // a child, made at first use
};
