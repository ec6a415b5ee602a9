#include "site/SitePane.h"

#include "qt/AnsiQString.h"
#include "site/CppWebBrowser.h"
#include "site/DiagnosticDump.h"
#include "site/SiteAddress.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace site {

namespace {

std::vector<std::string> commandLine()
{
    std::vector<std::string> args;
    for (const QString& a : QCoreApplication::arguments())
        args.push_back(a.toStdString());
    return args;
}

std::filesystem::path programFolder()
{
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

// Whether `page` has the origin (scheme, host, port) of the site's base address.
bool isSiteOrigin(const QUrl& page, const QString& siteBase)
{
    const QUrl base(siteBase);
    const auto port = [](const QUrl& u) {
        return u.port(u.scheme() == QLatin1String("https")  ? 443
                      : u.scheme() == QLatin1String("http") ? 80
                                                            : -1);
    };
    return base.isValid() && page.isValid() && !base.host().isEmpty()
           && page.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
           && page.host().compare(base.host(), Qt::CaseInsensitive) == 0
           && port(page) == port(base);
}

} // namespace

SitePane::SitePane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The hidden URL strip: never shown, so it takes no room.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(31);
    Label10 = new QLabel(QStringLiteral("URL"), Panel2);
    edt_URL = new QLineEdit(Panel2);
    edt_URL->setObjectName(QStringLiteral("edt_URL"));
    Panel2->hide();
    layout->addWidget(Panel2);

    CppWebBrowser1 = new CppWebBrowser(this);
    CppWebBrowser1->setObjectName(QStringLiteral("CppWebBrowser1"));
    layout->addWidget(CppWebBrowser1, 1);

    connect(CppWebBrowser1, &CppWebBrowser::documentComplete, this,
            [this] { CppWebBrowser1DocumentComplete(CppWebBrowser1); });
    connect(CppWebBrowser1, &CppWebBrowser::downloadComplete, this,
            [this] { CppWebBrowser1DownloadComplete(CppWebBrowser1); });
    connect(CppWebBrowser1, &CppWebBrowser::navigateError, this,
            [this](bool& cancel) { CppWebBrowser1NavigateError(CppWebBrowser1, cancel); });
    connect(CppWebBrowser1, &CppWebBrowser::newWindow2, this,
            [this](bool& cancel) { CppWebBrowser1NewWindow2(CppWebBrowser1, cancel); });
    setSiteBase(QString::fromStdString(std::string(defaultSiteBase)));
}

SitePane::~SitePane()
{
    // The engine's answers end with the browser, while the members they reach are whole.
    delete std::exchange(CppWebBrowser1, nullptr);
}

void SitePane::setEntrySource(EntrySource source) { entrySource_ = std::move(source); }

void SitePane::setSiteBase(const QString& base)
{
    siteBase_ = base;
    edt_URL->setText(QString::fromStdString(submitPageUrl(base.toStdString())));
}

void SitePane::applySettings(const SiteSettings& settings)
{
    setSiteBase(QString::fromStdString(siteBaseFromSetting(settings.base)));
    newWindowPermission_ = settings.newWindowPermission;
}

void SitePane::openSubmitPage()
{
    CppWebBrowser1->Navigate2(edt_URL->text());
    CppWebBrowser1->takeFocus();
}

void SitePane::openSearchPage()
{
    CppWebBrowser1->Navigate2(QString::fromStdString(searchPageUrl(siteBase_.toStdString())));
    CppWebBrowser1->takeFocus();
}

void SitePane::CppWebBrowser1DownloadComplete(QObject* /*Sender*/) { emit stopAvailable(true); }

void SitePane::CppWebBrowser1NavigateError(QObject* /*Sender*/, bool& Cancel) { Cancel = true; }

void SitePane::CppWebBrowser1NewWindow2(QObject* /*Sender*/, bool& Cancel)
{
    if (!newWindowPermission_)
        Cancel = true;
}

void SitePane::CppWebBrowser1DocumentComplete(QObject* /*Sender*/)
{
    emit stopAvailable(false);
    // The password goes only into a page of the configured site, not into one that a link or
    // a redirect led to. A later navigation drops the write, so the address of now is the page's.
    const bool sitePage = isSiteOrigin(CppWebBrowser1->url(), siteBase_);
    // The browser answers only while it lives, and this pane ends it first of all, so the
    // answer finds the pane whole.
    SitePane* const self = this;
    CppWebBrowser1->readBodyWithTags([self, sitePage](const QString& html, const PageTags& tags,
                                                      quint64 token) {
        // No document with a body (a download, an image): nothing is edited.
        if (html.isNull())
            return;
        const std::string page = ansiOf(html);
        const auto args = commandLine();
        const auto folder = programFolder();
        dumpPage(1, page, folder, args);
        // Edits go only into the start tags the engine reported, at their bytes in the page text.
        const std::u16string_view wide(reinterpret_cast<const char16_t*>(html.utf16()),
                                       static_cast<std::size_t>(html.size()));
        // The entry values are read now, when the page text has arrived.
        const EntrySnapshot entry = self->entrySource_ ? self->entrySource_() : EntrySnapshot();
        RewriteResult result = rewritePage(page, ansiPageTags(tags, wide, page), entry, sitePage);
        emit self->backAvailable(result.backEnabled);
        if (dumpSwitchGiven(args))
            dumpPage(2, result.text(), folder, args);
        if (!result.writeBack)
            return;
        // The write also gives each closed select its chosen option's background.
        self->CppWebBrowser1->writeRewritten(html, page, std::move(result), token);
    });
}

} // namespace site
