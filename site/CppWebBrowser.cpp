#include "site/CppWebBrowser.h"

#include "site/BrowserProfile.h"
#include "site/LoadFailure.h"
#include "text/AnsiText.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <unordered_map>
#include <utility>

// The library is static: its resources are registered explicitly.
static void initSiteResources() { Q_INIT_RESOURCE(site); }

namespace {

QString serializerSource()
{
    static const QString source = [] {
        initSiteResources();
        QFile file(QStringLiteral(":/site/legacy_serializer.js"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// A call of the page-side module, defined first in a document that has none yet.
QString moduleCall(const QString& call) { return serializerSource() + QLatin1Char('.') + call; }

// A call that only a document already read can answer: the module is there from the read, so
// its source is not sent again; a document never read answers `unread`.
QString readDocumentCall(const QString& call, QLatin1String unread)
{
    return QStringLiteral("window.__marlwick?window.__marlwick.%1:%2").arg(call, unread);
}

// A JavaScript literal for any string (JSON is a subset of JavaScript here).
QString jsLiteral(const QString& s)
{
    const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

void configure(QWebEnginePage* page)
{
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
}

// A browser window for a page's allowed request of a new window. It belongs to the main
// window (so it never outlives it nor keeps the program running), opens wholly on the main
// window's screen a little below and right of its corner, in the size the page asks for as
// far as the screen allows, and closes when its page calls window.close().
class PopupWindow : public QWebEngineView {
public:
    PopupWindow(QWebEngineProfile* profile, QWidget* mainWindow)
        : QWebEngineView(mainWindow), main_(mainWindow)
    {
        setWindowFlags(Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* page = new QWebEnginePage(profile, this);
        configure(page);
        setPage(page);
        connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
        connect(page, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
        connect(page, &QWebEnginePage::geometryChangeRequested, this, [this](const QRect& wanted) {
            if (!wanted.size().isEmpty())
                place(wanted.size());
        });
        place(QSize(800, 600));
    }

private:
    static constexpr int kOffset = 40;
    static constexpr QSize kSmallest{200, 150};

    void place(QSize wanted)
    {
        QScreen* screen = main_ ? main_->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        // The window manager's frame is not known before the window is shown; the main
        // window's own frame is the best guess of it.
        QMargins frame;
        QPoint corner = area.topLeft();
        if (main_) {
            const QRect outer = main_->frameGeometry();
            const QRect inner = main_->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
            corner = outer.topLeft() + QPoint(kOffset, kOffset);
        }
        const QSize room = area.size().shrunkBy(frame);
        const QSize size = wanted.expandedTo(kSmallest).boundedTo(room);
        const QSize whole = size.grownBy(frame);
        corner.setX(std::max(area.left(),
                             std::min(corner.x(), area.left() + area.width() - whole.width())));
        corner.setY(std::max(area.top(),
                             std::min(corner.y(), area.top() + area.height() - whole.height())));
        resize(size);
        move(corner); // a window's position is its frame's
    }

    QPointer<QWidget> main_;
};

constexpr int kAnswerTimeoutMs = 30000;
// The most the pane waits, after a load, for its handlers' work in the page to end before it
// shows the page anyway (a page whose scripts keep the engine busy).
constexpr int kHandlingLimitMs = 5000;

QString reasonText(site::LoadFailure kind, int code, const QString& engineName = QString())
{
    return QString::fromStdU16String(site::failureReason(kind, code, engineName.toStdU16String()));
}

// The one line of the pane's own failure page.
QString failureLine(const QUrl& url, const QString& reason)
{
    return QStringLiteral("ページを開けませんでした: %1 (%2)").arg(url.toDisplayString(), reason);
}

// The one line of a load the operator stopped.
QString stoppedLine(const QUrl& url)
{
    return QStringLiteral("読み込みを中止しました: %1").arg(url.toDisplayString());
}

} // namespace

class CppWebBrowser::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, CppWebBrowser* owner)
        : QWebEnginePage(profile, owner), owner_(owner)
    {
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        bool cancel = false;
        emit owner_->newWindow2(cancel);
        if (cancel)
            return nullptr;
        auto* popup = new PopupWindow(profile(), owner_->window());
        // Shown once the page has asked for its size, which follows this call at once.
        QTimer::singleShot(0, popup, [popup] { popup->show(); });
        return popup->page();
    }

private:
    CppWebBrowser* owner_;
};

CppWebBrowser::CppWebBrowser(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);

    cover_ = new QWidget(this);
    cover_->setObjectName(QStringLiteral("cover"));
    cover_->setCursor(Qt::BusyCursor);
    cover_->setFocusPolicy(Qt::StrongFocus);
    cover_->setBackgroundRole(QPalette::Base);
    cover_->setAutoFillBackground(true);
    cover_->hide(); // over the view, outside the layout

    answerTimer_ = new QTimer(this);
    answerTimer_->setSingleShot(true);
    answerTimer_->setInterval(kAnswerTimeoutMs);
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (view_)
            view_->stop();
    });
    handlingLimit_ = new QTimer(this);
    handlingLimit_->setSingleShot(true);
    handlingLimit_->setInterval(kHandlingLimitMs);
    connect(handlingLimit_, &QTimer::timeout, this, &CppWebBrowser::showUnfinished);
}

CppWebBrowser::~CppWebBrowser()
{
    // ~QWebEnginePage answers every pending script, and a QPointer to this pane would still
    // be set while this destructor runs: the answers are disarmed first, then the view and
    // its page end while the members their events and answers touch are still here. The view
    // goes before the page, as Qt would end them: the other way round, a page closed with
    // scripts pending at times lost cookies the site had just set.
    life_.reset();
    answerTimer_->stop();
    handlingLimit_->stop();
    if (page_)
        page_->disconnect(this);
    delete std::exchange(view_, nullptr);
    delete std::exchange(page_, nullptr);
}

void CppWebBrowser::ensureView()
{
    if (view_)
        return;
    view_ = new QWebEngineView(this);
    page_ = new Page(site::browserProfile(), this);
    Page* page = page_;
    configure(page);
    view_->setPage(page);
    layout_->insertWidget(0, view_);
    setFocusProxy(view_);

    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        ++navigation_;
        stopRequested_ = false;
        timedOut_ = false;
        scriptsPending_ = 0;
        handling_ = false;
        handlingLimit_->stop();
        cover();
        answerTimer_->start();
    });
    // Any answer at all restarts the wait; a page that keeps coming is not cut off.
    connect(page, &QWebEnginePage::loadProgress, this, [this] {
        if (answerTimer_->isActive())
            answerTimer_->start();
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &CppWebBrowser::loadEnded);
}

void CppWebBrowser::loadEnded(const QWebEngineLoadingInfo& info)
{
    using Info = QWebEngineLoadingInfo;
    // The pane's own failure page is no page of the site.
    const bool ownPage = failurePending_ && info.url().scheme() == QLatin1String("data");
    if (info.status() == Info::LoadStartedStatus) {
        if (!ownPage)
            failedUrl_.clear();
        return;
    }
    failurePending_ = false;
    answerTimer_->stop();
    if (ownPage) {
        uncover();
        return;
    }
    emit downloadComplete();
    if (info.status() == Info::LoadSucceededStatus && !timedOut_) {
        handling_ = true;
        handlingLimit_->start();
        emit documentComplete();
        uncoverWhenIdle();
        return;
    }
    bool cancel = false;
    emit navigateError(cancel);
    if (!cancel) {
        uncover();
        return;
    }
    if (timedOut_) {
        showFailure(info.url(), reasonText(site::LoadFailure::NoAnswer, 0));
        return;
    }
    // What the engine still shows is an earlier page, or this one half loaded under the cover.
    if (stopRequested_) {
        showLine(info.url(), stoppedLine(info.url()));
        return;
    }
    if (info.status() == Info::LoadStoppedStatus) {
        // Stopped without the operator's Stop: an answer that gave no page (204, a download).
        showFailure(info.url(), reasonText(site::LoadFailure::NoPage, 0));
        return;
    }
    if (info.errorDomain() != Info::HttpStatusCodeDomain) {
        showFailure(info.url(),
                    reasonText(site::LoadFailure::Network, info.errorCode(), info.errorString()));
        return;
    }
    // An error status: the server's own page is shown as it came, an empty answer is not.
    const quint64 token = navigation_;
    const QUrl url = info.url();
    const int status = info.errorCode();
    runScript(moduleCall(QStringLiteral("emptyBody()")),
              [this, token, url, status](const QVariant& empty) {
                  if (navigation_ != token)
                      return;
                  if (empty.toBool())
                      showFailure(url, reasonText(site::LoadFailure::Http, status));
                  else
                      uncover();
              });
}

void CppWebBrowser::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    const quint64 token = navigation_;
    ++scriptsPending_;
    // The pane's own callbacks (`done`) run only while the pane lives: an answer that the
    // engine gives as the page ends goes nowhere.
    page_->runJavaScript(
        script, QWebEngineScript::ApplicationWorld,
        [this, life = std::weak_ptr<int>(life_), token, done](const QVariant& result) {
            if (life.expired())
                return;
            if (navigation_ == token)
                --scriptsPending_;
            if (done)
                done(result);
            if (!life.expired() && navigation_ == token)
                uncoverWhenIdle();
        });
}

void CppWebBrowser::showUnfinished()
{
    // A write that the handlers send from now on would reset every field that the operator
    // may already have typed into. One sent before has reached the page ahead of any key
    // typed from now on.
    shownEarly_ = navigation_;
    uncover();
}

void CppWebBrowser::cover()
{
    if (covered_ || !view_)
        return;
    covered_ = true;
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == this || isAncestorOf(focus));
    cover_->setGeometry(rect());
    cover_->raise();
    cover_->show();
    setFocusProxy(cover_);
    if (hadFocus)
        cover_->setFocus();
    // Covered, the page takes no input. It stays shown to the engine: a hidden page's renderer
    // runs at a lower priority and loads markedly slower on a busy machine.
    view_->setEnabled(false);
}

void CppWebBrowser::uncover()
{
    handling_ = false;
    handlingLimit_->stop();
    if (!covered_)
        return;
    covered_ = false;
    const bool hadFocus = cover_->hasFocus();
    view_->setEnabled(true);
    setFocusProxy(view_);
    if (hadFocus)
        view_->setFocus();
    cover_->hide();
}

void CppWebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    cover_->setGeometry(rect());
}

void CppWebBrowser::uncoverWhenIdle()
{
    if (handling_ && scriptsPending_ == 0)
        uncover();
}

void CppWebBrowser::setAnswerTimeout(int ms) { answerTimer_->setInterval(ms); }

void CppWebBrowser::setHandlingLimit(int ms) { handlingLimit_->setInterval(ms); }

void CppWebBrowser::showFailure(const QUrl& url, const QString& reason)
{
    showLine(url, failureLine(url, reason));
}

void CppWebBrowser::showLine(const QUrl& url, QString line)
{
    // The address and the reason come from outside: plain text, never markup, on one line.
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    failurePending_ = true;
    failedUrl_ = url;
    page_->setContent(line.toUtf8(), QStringLiteral("text/plain;charset=utf-8"));
}

void CppWebBrowser::Navigate2(const QString& url)
{
    failedUrl_.clear();
    ensureView();
    cover();
    view_->setUrl(QUrl(url));
}

void CppWebBrowser::Stop()
{
    stopRequested_ = true;
    if (view_)
        view_->stop();
}

void CppWebBrowser::GoBack()
{
    if (view_)
        view_->back();
}

void CppWebBrowser::takeFocus()
{
    if (view_ && !covered_)
        view_->setFocus();
    else if (view_)
        cover_->setFocus();
    else
        setFocus();
}

QUrl CppWebBrowser::url() const
{
    if (!failedUrl_.isEmpty())
        return failedUrl_;
    return view_ ? view_->url() : QUrl();
}

void CppWebBrowser::readBody(std::function<void(const QString&, quint64)> done)
{
    if (!view_) {
        done(QString(), 0);
        return;
    }
    const quint64 token = navigation_;
    const QString script = moduleCall(QStringLiteral("read(%1)").arg(token));
    runScript(script, [token, done](const QVariant& result) {
        if (result.isNull() || result.typeId() != QMetaType::QString) {
            done(QString(), token);
            return;
        }
        done(result.toString(), token);
    });
}

void CppWebBrowser::readBodyWithTags(
    std::function<void(const QString&, const site::PageTags&, quint64)> done)
{
    if (!view_) {
        done(QString(), {}, 0);
        return;
    }
    const quint64 token = navigation_;
    const QString script = moduleCall(QStringLiteral("read(%1,true)").arg(token));
    runScript(script, [token, done](const QVariant& result) {
        const QVariantList answer = result.toList();
        if (answer.size() != 2 || answer[0].typeId() != QMetaType::QString) {
            done(QString(), {}, token);
            return;
        }
        const QString tagList = answer[1].toString();
        done(answer[0].toString(),
             site::decodePageTags(
                 std::u16string_view(reinterpret_cast<const char16_t*>(tagList.utf16()),
                                     static_cast<std::size_t>(tagList.size()))),
             token);
    });
}

void CppWebBrowser::writeBody(const QString& html, quint64 token, std::function<void(bool)> done)
{
    // A navigation that started after the read means another document: drop the write.
    if (!writable(token)) {
        if (done)
            done(false);
        return;
    }
    const QString script = readDocumentCall(
        QStringLiteral("whole(%1,%2)").arg(QString::number(token), jsLiteral(html)),
        QLatin1String("false"));
    runScript(script, [done](const QVariant& result) {
        if (done)
            done(result.toBool());
    });
}

void CppWebBrowser::writeRewritten(const QString& loaded, std::string_view loadedAnsi,
                                   site::RewriteResult result, quint64 token,
                                   std::function<void(bool)> done)
{
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(loaded.utf16()),
                                   static_cast<std::size_t>(loaded.size()));
    std::vector<std::size_t> bytes;
    bytes.reserve(result.edits.size() * 2);
    for (const site::PageEdit& e : result.edits) {
        bytes.push_back(e.from);
        bytes.push_back(e.to);
    }
    // Positions in the text as read, whose characters outside the code page stay as they are:
    // the edits lie in start tags, and an edited tag is rebuilt from the text as read.
    const std::vector<std::size_t> units = site::wideOffsets(wide, loadedAnsi, bytes);
    // Many fields take the same text: each goes to the page once.
    QStringList texts;
    std::unordered_map<const char*, int> textIndex;
    QList<BodyEdit> edits;
    edits.reserve(static_cast<qsizetype>(result.edits.size()));
    for (std::size_t i = 0; i < result.edits.size(); ++i) {
        const std::string_view t = result.edits[i].text;
        auto [it, added] = textIndex.try_emplace(t.data(), static_cast<int>(texts.size()));
        if (added)
            texts.append(QString::fromStdU16String(text::fromAnsi(t)));
        edits.append({static_cast<qsizetype>(units[2 * i]),
                      static_cast<qsizetype>(units[2 * i + 1]), it->second});
    }
    // Only when the edits cannot be made element by element: the text as read with the edits
    // put in, not the text the rewriting made, which lost what the code page cannot hold.
    editBody(
        edits, texts,
        [loaded, result = std::move(result)] {
            const std::u16string_view wide(reinterpret_cast<const char16_t*>(loaded.utf16()),
                                           static_cast<std::size_t>(loaded.size()));
            return QString::fromStdU16String(
                site::rewrittenWide(wide, result.loaded ? *result.loaded : "", result));
        },
        token, std::move(done));
}

void CppWebBrowser::editBody(const QList<BodyEdit>& edits, const QStringList& texts,
                             std::function<QString()> wholeText, quint64 token,
                             std::function<void(bool)> done)
{
    if (!writable(token)) {
        if (done)
            done(false);
        return;
    }
    QString list;
    for (const BodyEdit& e : edits) {
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QString::number(e.from) + QLatin1Char(',') + QString::number(e.to)
                + QLatin1Char(',') + QString::number(e.text);
    }
    QString textList;
    for (const QString& t : texts) {
        if (!textList.isEmpty())
            textList += QLatin1Char(',');
        textList += jsLiteral(t);
    }
    const QString script = readDocumentCall(
        QStringLiteral("apply(%1,[%2],[%3])").arg(QString::number(token), list, textList),
        QLatin1String("'stale'"));
    runScript(script, [this, token, wholeText, done](const QVariant& answer) {
        if (answer.toString() == QLatin1String("whole")) {
            writeBody(wholeText(), token, done);
            return;
        }
        if (done)
            done(answer.toString() == QLatin1String("done"));
    });
}

void CppWebBrowser::highlightChosenSelects(quint64 token)
{
    if (!view_ || token != navigation_)
        return;
    runScript(readDocumentCall(QStringLiteral("highlightSelects(%1)").arg(token),
                               QLatin1String("undefined")));
}
