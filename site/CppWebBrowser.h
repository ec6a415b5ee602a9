#pragma once
// The browser pane: a Qt WebEngine view with the few operations and events the program uses.
// The engine is created on the first navigation, so the window opens without waiting for it.
//
// Events, as the handlers expect them: downloadComplete at the end of every main-frame load
// (success or not), then documentComplete on success or navigateError on failure (the
// engine's own error page is off, so a failure shows nothing). newWindow2 is asked before a
// page may open a new window; a cancelled request opens nothing, an allowed one opens in a
// separate browser window of the program.

#include <QPointer>
#include <QWidget>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;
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

    // Reads the body in the legacy serialisation. `done` gets the text and a token naming
    // the document it came from, or a null string when there is no document with a body.
    void readBody(std::function<void(const QString& html, quint64 token)> done);
    // Replaces the body's HTML, unless another navigation has started since the read that
    // gave `token`; `done` (optional) learns whether it was written.
    void writeBody(const QString& html, quint64 token, std::function<void(bool)> done = {});

    QWebEngineView* view() const { return view_; }
    QUrl url() const;

signals:
    void documentComplete();
    void downloadComplete();
    void navigateError(bool& cancel);
    void newWindow2(bool& cancel);

private:
    class Page;
    void ensureView();

    QVBoxLayout* layout_ = nullptr;
    QWebEngineView* view_ = nullptr;
    quint64 navigation_ = 0;
};
