#pragma once
// The browser pane: a Qt WebEngine view with the few operations and events the program uses.
// The engine is created on the first navigation, so the window opens without waiting for it.
//
// Events, as the handlers expect them: downloadComplete at the end of every main-frame load
// (success or not), then documentComplete on success or navigateError on failure. The
// engine's own error page is off; when the handler cancels a failure, the pane shows a blank
// page of its own with one plain line naming the address and the reason, so a failed load
// never leaves the previous page looking current. A server's own error page with a body is
// shown as it came. A load the operator stops ends like a failed one: the pane shows one
// plain line saying that loading was stopped, with the address, never the page that was
// covered nor an earlier page's line. The pane's own pages raise no events. A main-frame load that
// gets no answer (no progress at all) within the answer time ends as a failed load whose reason is
// the missing answer.
//
// While a navigation is pending, and after its load until the handlers' work in the page is
// done, the page is covered: the pane shows a busy cursor over a blank area, and neither the
// previous page nor a half-prefilled one can be seen, typed into or submitted: the operator
// sees the page once, prefilled. When the handlers' work outlasts the handling limit, the page
// is shown as it is, and a write of that work still on its way is dropped: it would reset
// what the operator has typed into the page meanwhile.
//
// The engine answers every pending script when the page ends, so the pane ends its page
// first, in its own destructor, with every answer disarmed: no answer, timer or load event
// reaches the pane or its handlers once its end has begun.
// newWindow2 is asked before a page may open a new window; a cancelled request opens nothing,
// an allowed one opens in a browser window of the program, on the screen beside the main
// window, closed again by the page's window.close().

#include "site/PageRewrite.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;
class QTimer;
class QVariant;
class QVBoxLayout;

class CppWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit CppWebBrowser(QWidget* parent = nullptr);
    ~CppWebBrowser() override;

    void Navigate2(const QString& url);
    void Stop();
    void GoBack();
    void takeFocus();
    // How long a navigation may go without any answer before it fails (30 s by default).
    void setAnswerTimeout(int ms);
    // How long the pane waits after a load for its handlers' work in the page (5 s by default).
    void setHandlingLimit(int ms);
    // Whether the page is covered (a navigation pending, or the page's handling unfinished).
    bool covered() const { return covered_; }

    // Reads the body in the legacy serialisation. `done` gets the text and a token naming
    // the document it came from, or a null string when there is no document with a body.
    void readBody(std::function<void(const QString& html, quint64 token)> done);
    // The same, with where the engine's start tags and their attributes stand in the text
    // (positions in its UTF-16 units; empty with a null text): the only places the rewriting
    // may edit.
    void readBodyWithTags(
        std::function<void(const QString& html, const site::PageTags& tags, quint64 token)> done);
    // Replaces the body's HTML, unless another navigation has started since the read that
    // gave `token`; `done` (optional) learns whether it was written. Each field stays in the
    // form it belonged to, where the parse of the new text would move it. A write also
    // highlights the chosen selects (highlightChosenSelects), in the same turn of the page.
    void writeBody(const QString& html, quint64 token, std::function<void(bool)> done = {});
    // Writes the rewriting's result for the body text `loaded` (its code page 932 form
    // `loadedAnsi`) back, touching only the elements whose start tags the edits fall in: each
    // gets the attributes of its new start tag as the parse reads it where the element
    // stands (SVG and MathML included), every other node stays as it is, characters outside
    // the code page and each field's form included. The whole text (site::rewrittenWide: the
    // text as read with the edits put in, so every character outside them stays) is written
    // only when an edit reaches beyond a start tag the read reported or a new tag does not
    // parse to one element of the same name and namespace, which only an element that a
    // page's script made and the parser cannot make again does. Same rule and `done` as
    // writeBody.
    void writeRewritten(const QString& loaded, std::string_view loadedAnsi,
                        site::RewriteResult result, quint64 token,
                        std::function<void(bool)> done = {});
    // Gives each select element whose chosen option carries a background of its own that
    // background too, and keeps it following the choice: the engine paints no option
    // background on a closed select. Acts only on the document the read of `token` came from.
    void highlightChosenSelects(quint64 token);

    QWebEngineView* view() const { return view_; }
    // The address of the page shown, or of the failed load while its failure line is shown.
    QUrl url() const;
    // Whether the pane has put its failure line in place of the last load's page.
    bool showsFailure() const { return !failedUrl_.isEmpty(); }

signals:
    void documentComplete();
    void downloadComplete();
    void navigateError(bool& cancel);
    void newWindow2(bool& cancel);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Page;
    // One change of the text that readBody gave: positions [from, to) replaced by the text
    // of index `text` in the list that goes with the edits.
    struct BodyEdit {
        qsizetype from;
        qsizetype to;
        int text;
    };
    void editBody(const QList<BodyEdit>& edits, const QStringList& texts,
                  std::function<QString()> wholeText, quint64 token,
                  std::function<void(bool)> done);
    void ensureView();
    void loadEnded(const QWebEngineLoadingInfo& info);
    void showFailure(const QUrl& url, const QString& reason);
    // Puts one plain line of the pane's own in place of the page, as the page of `url`.
    void showLine(const QUrl& url, QString line);
    // The handling limit is reached: the page is shown, and no later write lands in it.
    void showUnfinished();
    // Whether a write for the document read with `token` may still go to the page.
    bool writable(quint64 token) const
    {
        return page_ && token == navigation_ && token != shownEarly_;
    }
    // Runs a script in the program's world of the page; the page stays covered until every
    // script sent after a load has answered.
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {});
    void cover();
    void uncover();
    void uncoverWhenIdle();

    QVBoxLayout* layout_ = nullptr;
    QWebEngineView* view_ = nullptr;
    Page* page_ = nullptr; // a child, ended before the rest in the destructor
    // Held only by the pane: its engine answers hold it weakly and are dropped once it is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // The navigation whose page was shown before its handling ended: its writes are dropped.
    quint64 shownEarly_ = ~quint64(0);
    quint64 navigation_ = 0;
    bool stopRequested_ = false;
    bool failurePending_ = false;
    QUrl failedUrl_;
    QWidget* cover_ = nullptr;
    bool covered_ = false;
    int scriptsPending_ = 0;
    bool handling_ = false; // the handlers of a completed load may still be at work
    QTimer* answerTimer_ = nullptr;
    QTimer* handlingLimit_ = nullptr;
    bool timedOut_ = false;
};
