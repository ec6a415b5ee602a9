// TForm1's posting-site handlers: the posting, search, stop and back buttons, and the browser
// pane's events, with the page rewriting after each load.
#include "app/AnsiQString.h"
#include "app/Desktop.h"
#include "app/TForm1.h"
#include "entry/FieldRules.h"
#include "site/CppWebBrowser.h"
#include "site/DiagnosticDump.h"
#include "site/PageRewrite.h"
#include "site/SiteAddress.h"
#include "text/AnsiText.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

using entry::FieldColour;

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

void TForm1::wireSitePane()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(Button5); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(Button6); });
    connect(CppWebBrowser1, &CppWebBrowser::documentComplete, this,
            [this] { CppWebBrowser1DocumentComplete(CppWebBrowser1); });
    connect(CppWebBrowser1, &CppWebBrowser::downloadComplete, this,
            [this] { CppWebBrowser1DownloadComplete(CppWebBrowser1); });
    connect(CppWebBrowser1, &CppWebBrowser::navigateError, this,
            [this](bool& cancel) { CppWebBrowser1NavigateError(CppWebBrowser1, cancel); });
    connect(CppWebBrowser1, &CppWebBrowser::newWindow2, this,
            [this](bool& cancel) { CppWebBrowser1NewWindow2(CppWebBrowser1, cancel); });
    setSiteBase(QString::fromStdString(std::string(site::defaultSiteBase)));
}

void TForm1::setSiteBase(const QString& base)
{
    siteBase_ = base;
    edt_URL->setText(QString::fromStdString(site::submitPageUrl(base.toStdString())));
}

void TForm1::Button1Click(QObject* /*Sender*/)
{
    const auto longAdvice = [this] {
        setFieldColour(combo_Freq, FieldColour::Attention);
        desktop_.showAdvice(this,
                            QString::fromStdU16String(entry::cwAdviceText(entry::CwAdvice::Long)));
    };
    if (state_.appliedFromLog) {
        if (state_.loggedModeText == "CW" && !entry::loggedFreqHasTenthKhz(state_.loggedFreqText))
            longAdvice();
    } else {
        const QString freq = combo_Freq->currentText();
        if (entry::cwAdviceDue(combo_MODE->currentIndex(), ansiOf(freq), entry::Blank::Ignored))
            longAdvice();
    }
    state_.appliedFromLog = false;
    Button1->setEnabled(false);
    setPostingButtonBold(false);
    CppWebBrowser1->Navigate2(edt_URL->text());
    CppWebBrowser1->takeFocus();
    Button1->setEnabled(true);
}

void TForm1::Button2Click(QObject* /*Sender*/)
{
    CppWebBrowser1->Navigate2(QString::fromStdString(site::searchPageUrl(siteBase_.toStdString())));
    CppWebBrowser1->takeFocus();
}

void TForm1::Button5Click(QObject* /*Sender*/)
{
    if (Button5->isEnabled())
        CppWebBrowser1->Stop();
    Button5->setEnabled(false);
}

void TForm1::Button6Click(QObject* /*Sender*/) { CppWebBrowser1->GoBack(); }

void TForm1::CppWebBrowser1DownloadComplete(QObject* /*Sender*/) { Button5->setEnabled(true); }

void TForm1::CppWebBrowser1NavigateError(QObject* /*Sender*/, bool& Cancel) { Cancel = true; }

void TForm1::CppWebBrowser1NewWindow2(QObject* /*Sender*/, bool& Cancel)
{
    if (!state_.newWindowPermission)
        Cancel = true;
}

site::EntrySnapshot TForm1::entrySnapshot() const
{
    site::EntrySnapshot s;
    s.call = combo_CALL->currentText().toStdU16String();
    s.freq = combo_Freq->currentText().toStdU16String();
    s.style = combo_OperationMode->currentText().toStdU16String();
    s.mode = combo_MODE->currentText().toStdU16String();
    s.qth = combo_QTH->currentText().toStdU16String();
    s.comments = combo_Comments->currentText().toStdU16String();
    s.password = edt_Password->text().toStdU16String();
    s.callColour = fieldColour(combo_CALL);
    s.freqColour = fieldColour(combo_Freq);
    s.styleColour = fieldColour(combo_OperationMode);
    s.modeColour = fieldColour(combo_MODE);
    s.qthColour = fieldColour(combo_QTH);
    s.commentsColour = fieldColour(combo_Comments);
    s.passwordColour = fieldColour(edt_Password);
    return s;
}

void TForm1::CppWebBrowser1DocumentComplete(QObject* /*Sender*/)
{
    Button5->setEnabled(false);
    // The password goes only into a page of the configured site, not into one that a link or
    // a redirect led to. A later navigation drops the write, so the address of now is the page's.
    const bool sitePage = isSiteOrigin(CppWebBrowser1->url(), siteBase_);
    // The pane answers only while it lives, and this window ends it first of all (~TForm1), so
    // the answer finds the window whole.
    TForm1* const self = this;
    CppWebBrowser1->readBodyWithTags([self, sitePage](const QString& html,
                                                      const site::PageTags& tags, quint64 token) {
        // No document with a body (a download, an image): nothing is edited.
        if (html.isNull())
            return;
        const std::string page = ansiOf(html);
        const auto args = commandLine();
        const auto folder = programFolder();
        site::dumpPage(1, page, folder, args);
        // Edits go only into the start tags the engine reported, at their bytes in the page text.
        const std::u16string_view wide(reinterpret_cast<const char16_t*>(html.utf16()),
                                       static_cast<std::size_t>(html.size()));
        // The entry values are read now, when the page text has arrived.
        site::RewriteResult result = site::rewritePage(page, site::ansiPageTags(tags, wide, page),
                                                       self->entrySnapshot(), sitePage);
        self->Button6->setEnabled(result.backEnabled);
        if (site::dumpSwitchGiven(args))
            site::dumpPage(2, result.text(), folder, args);
        if (!result.writeBack)
            return;
        // The write also gives each closed select its chosen option's background.
        self->CppWebBrowser1->writeRewritten(html, page, std::move(result), token);
    });
}
