#pragma once
// The posting site's pane below the entry panel: the browser, the site's address, and the
// page rewriting after each load, which fills the site's own form from the entry values of
// the moment the page text has arrived.

#include "site/PageRewrite.h"

#include <QWidget>

#include <functional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class CppWebBrowser;

namespace site {

// What the settings file gives the pane. The base address is read only.
struct SiteSettings {
    std::string base;                // "" for the default site
    bool newWindowPermission = true; // whether pages may open new windows
};

class SitePane : public QWidget {
    Q_OBJECT
public:
    explicit SitePane(QWidget* parent);
    ~SitePane() override;

    // The entry values and colours that a loaded page is filled from, asked at each load.
    using EntrySource = std::function<EntrySnapshot()>;
    void setEntrySource(EntrySource source);

    // The posting site's base address; the submit page address goes into edt_URL.
    void setSiteBase(const QString& base);
    QString siteBase() const { return siteBase_; }
    bool newWindowPermission() const { return newWindowPermission_; }
    void setNewWindowPermission(bool permitted) { newWindowPermission_ = permitted; }
    void applySettings(const SiteSettings& settings);

    // The submit page (edt_URL) and the search page, with the keyboard on the page.
    void openSubmitPage();
    void openSearchPage();

    // Browser events.
    void CppWebBrowser1DocumentComplete(QObject* Sender);
    void CppWebBrowser1DownloadComplete(QObject* Sender);
    void CppWebBrowser1NavigateError(QObject* Sender, bool& Cancel);
    void CppWebBrowser1NewWindow2(QObject* Sender, bool& Cancel);

    // Controls, by their designer names.
    QFrame* Panel2 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* edt_URL = nullptr;
    CppWebBrowser* CppWebBrowser1 = nullptr;

signals:
    // Whether a running load can be stopped now (the stop button).
    void stopAvailable(bool available);
    // Whether the page allows going back (the back button), after a page was rewritten.
    void backAvailable(bool available);

private:
    EntrySource entrySource_;
    QString siteBase_;
    bool newWindowPermission_ = true;
};

} // namespace site
