#include "site/CppWebBrowser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

// A separate top-level browser window for a page's allowed request of a new window.
class PopupWindow : public QWebEngineView {
public:
    explicit PopupWindow(QWebEngineProfile* profile)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* page = new QWebEnginePage(profile, this);
        configure(page);
        setPage(page);
        resize(800, 600);
    }
};

} // namespace

class CppWebBrowser::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, CppWebBrowser* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        bool cancel = false;
        emit owner_->newWindow2(cancel);
        if (cancel)
            return nullptr;
        auto* popup = new PopupWindow(profile());
        popup->show();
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
}

CppWebBrowser::~CppWebBrowser() = default;

void CppWebBrowser::ensureView()
{
    if (view_)
        return;
    view_ = new QWebEngineView(this);
    auto* page = new Page(QWebEngineProfile::defaultProfile(), this);
    configure(page);
    view_->setPage(page);
    layout_->addWidget(view_);
    setFocusProxy(view_);

    connect(page, &QWebEnginePage::loadStarted, this, [this] { ++navigation_; });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        emit downloadComplete();
        if (ok) {
            emit documentComplete();
        } else {
            bool cancel = false;
            emit navigateError(cancel);
        }
    });
}

void CppWebBrowser::Navigate2(const QString& url)
{
    ensureView();
    view_->setUrl(QUrl(url));
}

void CppWebBrowser::Stop()
{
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
    if (view_)
        view_->setFocus();
    else
        setFocus();
}

QUrl CppWebBrowser::url() const { return view_ ? view_->url() : QUrl(); }

void CppWebBrowser::readBody(std::function<void(const QString&, quint64)> done)
{
    if (!view_) {
        done(QString(), 0);
        return;
    }
    const quint64 token = navigation_;
    const QString script = serializerSource() + QStringLiteral("(%1)").arg(token);
    QPointer<CppWebBrowser> self(this);
    view_->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                 [self, token, done](const QVariant& result) {
                                     if (!self || result.isNull() ||
                                         result.typeId() != QMetaType::QString) {
                                         done(QString(), token);
                                         return;
                                     }
                                     done(result.toString(), token);
                                 });
}

void CppWebBrowser::writeBody(const QString& html, quint64 token, std::function<void(bool)> done)
{
    // A navigation that started after the read means another document: drop the write.
    if (!view_ || token != navigation_) {
        if (done)
            done(false);
        return;
    }
    const QString script =
        QStringLiteral("(function(){if(window.__marlwickReadToken!==%1||!document.body)return false;"
                       "document.body.innerHTML=%2;return true;})()")
            .arg(token)
            .arg(jsLiteral(html));
    view_->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                 [done](const QVariant& result) {
                                     if (done)
                                         done(result.toBool());
                                 });
}
