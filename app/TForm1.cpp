#include "app/TForm1.h"

#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/ContactSources.h"
#include "logger/RigReading.h"
#include "logger/TForm2.h"
#include "qt/DesignFont.h"
#include "site/CppWebBrowser.h"
#include "site/SitePane.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#ifdef MARLWICK_RIG
#include "logger/RigLink.h"
#endif

namespace {

const QString kVersionText = QStringLiteral("Marlwick v" MARLWICK_VERSION);
const QString kCreditText = QStringLiteral("Sorrel on-air reports from the shack");
constexpr QSize kDesignClientSize(817, 749);
// The panel's full width and height, with room for a few lines of the page below it.
constexpr QSize kMinimumClientSize(817, 200);

} // namespace

TForm1::TForm1(Desktop& desktop, QWidget* parent) : QMainWindow(parent), desktop_(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(designFont("ＭＳ Pゴシック"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    entry_ = new entry::EntryPanel(desktop_, central);
    layout->addWidget(entry_);
    site_ = new site::SitePane(central);
    layout->addWidget(site_, 1);
    picker_ = new logger::ContactPicker(desktop_, this);

    // The whole entry panel stays usable however small the operator makes the window.
    setMinimumSize(kMinimumClientSize);
    resize(kDesignClientSize);
    move(25, 25);

    // The page is filled from the fields as they are when its text has arrived; a posted
    // report's fields follow the radio again once its page has read them.
    site_->setEntrySource([this] {
        site::EntrySnapshot snapshot = entry_->snapshot();
        if (std::exchange(releaseHoldOnFill_, false))
            entry_->releaseRadioHold();
        return snapshot;
    });
    connect(entry_, &entry::EntryPanel::postingButtonClicked, this,
            [this] { Button1Click(entry_->Button1); });
    connect(entry_, &entry::EntryPanel::searchButtonClicked, this,
            [this] { Button2Click(entry_->Button2); });
    connect(entry_, &entry::EntryPanel::hamlogButtonClicked, this,
            [this] { Button4Click(entry_->Button4); });
    connect(entry_, &entry::EntryPanel::stopButtonClicked, this,
            [this] { Button5Click(entry_->Button5); });
    connect(entry_, &entry::EntryPanel::backButtonClicked, this,
            [this] { Button6Click(entry_->Button6); });
    connect(site_, &site::SitePane::stopAvailable, entry_->Button5, &QPushButton::setEnabled);
    connect(site_, &site::SitePane::backAvailable, entry_->Button6, &QPushButton::setEnabled);
    connect(picker_, &logger::ContactPicker::contactChosen, this,
            [this](int row) { applyLoggedContact(picker_->referenceList(), row); });
    connect(&picker_->contactSources(), &logger::ContactSources::statusChanged, this,
            &TForm1::showLinkStatus);
}

TForm1::~TForm1()
{
    // What can still call back into the window ends first, while the components it reaches
    // are whole: the browser engine's answers read the entry panel, and the picker's list and
    // link answer into the panel. Qt would delete the children only after this body.
    delete std::exchange(site_, nullptr);
    delete std::exchange(picker_, nullptr);
    delete std::exchange(rig_, nullptr);
}

void TForm1::Button1Click(QObject* /*Sender*/)
{
#ifdef MARLWICK_RIG
    // The radio is read once more for a field that follows it; the page opens with its answer,
    // or without one after the link's time limit.
    if (rig_ && !(entry_->freqHeld() && entry_->modeHeld())) {
        if (postWaitsForRadio_)
            return;
        postWaitsForRadio_ = true;
        entry_->Button1->setEnabled(false);
        rig_->readNow();
        return;
    }
#endif
    post();
}

void TForm1::post()
{
    entry_->checkBeforePosting();
    entry_->Button1->setEnabled(false);
    entry_->setPostingButtonBold(false);
    releaseHoldOnFill_ = rig_ != nullptr;
    site_->openSubmitPage();
    entry_->Button1->setEnabled(true);
}

void TForm1::setRadio(const logger::RigSettings* settings)
{
    delete std::exchange(rig_, nullptr);
    postWaitsForRadio_ = false;
#ifdef MARLWICK_RIG
    if (!settings)
        return;
    rig_ = new logger::RigLink(*settings, this);
    connect(rig_, &logger::RigLink::readingChanged, this, &TForm1::followRadio);
    connect(rig_, &logger::RigLink::statusChanged, this, &TForm1::showLinkStatus);
    connect(rig_, &logger::RigLink::readNowDone, this,
            [this](bool ok, const logger::RigReading& reading) {
                if (!std::exchange(postWaitsForRadio_, false))
                    return;
                if (ok)
                    followRadio(reading);
                post();
            });
#else
    (void)settings; // no radio link in this build
#endif
}

void TForm1::followRadio(const logger::RigReading& reading)
{
    const std::optional<std::size_t> item = logger::modeItemOfRigMode(reading.mode);
    entry_->followRadio(QString::fromStdString(logger::kHzText(reading.hz)),
                        item ? std::optional<int>(int(*item)) : std::nullopt);
}

void TForm1::showLinkStatus()
{
    QString rig;
#ifdef MARLWICK_RIG
    if (rig_)
        rig = rig_->statusText();
#endif
    const logger::ContactSources& sources = picker_->contactSources();
    const QString texts[] = {rig, sources.udpStatus(), sources.adifStatus()};
    const bool any = !texts[0].isEmpty() || !texts[1].isEmpty() || !texts[2].isEmpty();
    // Without a link of these the window stays as it is: no status line is made.
    if (!any && !rigStatus_)
        return;
    if (!rigStatus_) {
        QStatusBar* bar = statusBar();
        bar->setSizeGripEnabled(false);
        for (QLabel** label : {&rigStatus_, &udpStatus_, &adifStatus_}) {
            *label = new QLabel(bar);
            bar->addWidget(*label);
        }
        rigStatus_->setObjectName(QStringLiteral("RigStatus"));
        udpStatus_->setObjectName(QStringLiteral("UdpStatus"));
        adifStatus_->setObjectName(QStringLiteral("AdifStatus"));
    }
    QLabel* const labels[] = {rigStatus_, udpStatus_, adifStatus_};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        labels[i]->setText(texts[i]);
        labels[i]->setVisible(!texts[i].isEmpty());
    }
    statusBar()->setVisible(any);
}

QString TForm1::statusLineText() const
{
    QStringList shown;
    if (rigStatus_ && !statusBar()->isHidden())
        for (const QLabel* label : {rigStatus_, udpStatus_, adifStatus_})
            if (!label->isHidden())
                shown << label->text();
    return shown.join(QStringLiteral("　"));
}

void TForm1::Button2Click(QObject* /*Sender*/) { site_->openSearchPage(); }

void TForm1::Button4Click(QObject* /*Sender*/) { picker_->showContacts(); }

void TForm1::Button5Click(QObject* /*Sender*/)
{
    if (entry_->Button5->isEnabled())
        site_->CppWebBrowser1->Stop();
    entry_->Button5->setEnabled(false);
}

void TForm1::Button6Click(QObject* /*Sender*/) { site_->CppWebBrowser1->GoBack(); }

void TForm1::applyLoggedContact(TForm2& /*form*/, int row)
{
    const std::optional<logger::ReferenceRow> contact = picker_->contactAt(row);
    const logger::DerivationOutcome outcome =
        entry_->fillFromContact(contact ? &*contact : nullptr);
    picker_->hideAfterChoice();
    entry_->confirmFilled(outcome);
}

// WM_COPYDATA (Windows) goes to the logger's reply receiver, from any sender; everything else
// takes the framework's path.
bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    return (picker_ && picker_->takeNativeMessage(message, result))
           || QMainWindow::nativeEvent(eventType, message, result);
}

void TForm1::FormCreate()
{
    // Hints stay up for the hint pause (set per widget above; Qt has no global one).
    setWindowTitle(kVersionText + QString(65, QLatin1Char(' ')) + kCreditText);
    loadSettings();
}

void TForm1::FormClose() { saveSettings(); }

bool TForm1::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (fitDesignSizeWhenFramed_ && isVisible()) {
            const QRect frame = frameGeometry();
            const QRect client = geometry();
            if (frame != client) {
                fitDesignSizeWhenFramed_ = false;
                fitDesignSizeToScreen({client.left() - frame.left(), client.top() - frame.top(),
                                       frame.right() - client.right(),
                                       frame.bottom() - client.bottom()});
            }
        }
        break;
    default: break;
    }
    return handled;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
}
