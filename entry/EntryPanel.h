#pragma once
// The entry panel across the top of the main window: the seven report fields with their
// Enter rules, change rules, histories and colours, the remarks choice and the panel's
// buttons. The rules themselves are pure (entry/FieldRules.h); the handlers here read the
// widgets, ask the rules and apply colour, focus and history.
//
// The panel does not open pages or read the logger: it says that the posting, search, stop,
// back or Hamlog button was pressed, and the window decides what follows. What it gives the
// page rewriting is snapshot(); a logged contact comes in through fillFromContact and
// confirmFilled.

#include "entry/FieldColour.h"
#include "logger/QthDerivation.h"
#include "site/PageRewrite.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFocusEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class Desktop;

namespace logger {
struct ReferenceRow;
}

namespace entry {

// The last applied logged contact. Set when a logged contact is applied; cleared by the
// posting button, the clear button and the operator's own edits of frequency and mode.
// While set, the posting button checks the contact's logged frequency (MHz) and mode (code
// page 932 text) instead of the frequency field.
struct AppliedContact {
    bool appliedFromLog = false;
    std::string loggedFreqText;
    std::string loggedModeText;
};

// What the settings file keeps of the panel. Texts in code page 932; histories top first.
struct EntrySettings {
    std::vector<std::string> callHistory, freqHistory, qthHistory, commentsHistory;
    std::string call, freq, qth, comments;
    long style = 0;
    long mode = 0;
    std::string password; // as typed; sealing it is the settings file's business
    long remarks = 0;     // 0 Remarks1, 1 Remarks2, 2 none
};

class EntryPanel : public QWidget {
    Q_OBJECT
public:
    // `desktop` answers the handlers' questions about the keyboard and shows the advice box;
    // it must outlive the panel.
    EntryPanel(Desktop& desktop, QWidget* parent);
    ~EntryPanel() override;

    // Field handlers.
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

    // The entry values and colours as the page rewriting reads them.
    site::EntrySnapshot snapshot() const;

    // A logged contact, in two steps around the hiding of the list it was chosen in. First
    // its call sign, frequency, mode, QTH and comment go into the fields (none for no chosen
    // row: the fields keep their values) and the applied contact is recorded.
    logger::DerivationOutcome fillFromContact(const logger::ReferenceRow* contact);
    // Then each field's Enter rule runs in order, what needs a look is highlighted, and with
    // a password the posting button is pressed (postingButtonClicked).
    void confirmFilled(logger::DerivationOutcome outcome);

    // The posting button's own part of a press: the CW advice for what is about to be posted,
    // and the applied contact is forgotten.
    void checkBeforePosting();

    // The radio's frequency (the field's text, "" for none) and mode (an item of the mode list,
    // none when the list has no item for it). A field takes them while it does not hold the
    // focus and has not been held; one that holds the focus takes them once it is left. The
    // frequency field takes the colour of its band-plan check; nothing else of its Enter rule
    // runs (no history, no focus move, no advice).
    void followRadio(const QString& freqText, std::optional<int> modeItem);
    // Typing into a field, choosing from it or applying a logged contact holds that field at
    // its value; the clear button (which then takes the radio's values again) and
    // releaseRadioHold end that.
    bool freqHeld() const { return freqHeld_; }
    bool modeHeld() const { return modeHeld_; }
    void releaseRadioHold();

    const AppliedContact& applied() const { return applied_; }
    AppliedContact& applied() { return applied_; }

    EntrySettings settings() const;
    // Restored values still wait for their Enter: every field shows the attention colour.
    void applySettings(const EntrySettings& settings);

    // Field colour state of an entry field (shown as its background).
    FieldColour fieldColour(const QWidget* field) const;
    void setFieldColour(QWidget* field, FieldColour colour);
    // Posting-button readiness, shown as its bold font.
    bool postingButtonBold() const;
    void setPostingButtonBold(bool bold);

    // Whether `field` or any part of it (the line edit of an editable list) holds the focus.
    static bool holdsFocus(const QWidget* field);

    // The seven entry fields in focus order.
    std::vector<QWidget*> entryFields() const;

    // Controls, by their designer names.
    QFrame* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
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

signals:
    void postingButtonClicked();
    void searchButtonClicked();
    void stopButtonClicked();
    void backButtonClicked();
    void hamlogButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void wire();
    // Selects a text field's whole text as the focus enters it.
    void entryFieldFocus(QWidget* field, const QFocusEvent& event);
    // History add of the given editable list (trim, code page round trip, top, at most 100).
    void addToHistory(QComboBox* combo);
    void showAdvice(bool longText);
    // Puts the radio's last values into the fields that may take them now.
    void takeRadio();

    Desktop& desktop_;
    AppliedContact applied_;
    // The radio's last values, once it has been read.
    std::optional<QString> radioFreq_;
    std::optional<int> radioMode_;
    bool freqHeld_ = false;
    bool modeHeld_ = false;
    // The entry field that held the focus when the window last lost the keyboard, until the
    // focus comes back into a field; never dereferenced.
    const QWidget* fieldLeftWithWindow_ = nullptr;
};

} // namespace entry
