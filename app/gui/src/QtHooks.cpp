#include <gui/QtHooks.h>

#include "GuiThread.h"

#include <helper/PlatformHooks.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    // Reached for None and for a value outside the enumeration.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton BoxButton(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MessageAnswer RunMessageBox(const MessageRequest& request)
{
    const QString caption = request.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : request.caption;
    QMessageBox box(BoxIcon(request.icon), caption, request.text, BoxButtons(request.buttons),
                    QApplication::activeWindow());
    // Error codes and links in a box are worth copying.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A default answer that is not among the buttons leaves Qt's choice.
    if (box.button(BoxButton(request.defaultAnswer)))
        box.setDefaultButton(BoxButton(request.defaultAnswer));
    // exec() gives the escape button for Escape and the close box.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return request.defaultAnswer;
    }
}

// The sound players, living on the GUI thread as QSoundEffect must.
class CSoundBank : public QObject {
public:
    using QObject::QObject;

    // Keeps one player per path, so a repeated sound reuses the loaded one.
    void Play(const QString& path)
    {
        // A reference into the hash: an unknown path gets a null entry here, and the assignment
        // below fills that same entry.
        QSoundEffect*& effect = m_effects[path];
        if (!effect) {
            effect = new QSoundEffect(this);
            effect->setSource(QUrl::fromLocalFile(path));
        }
        // Starts once loaded; an effect without a device stays silent.
        effect->play();
    }

private:
    // Keyed by absolute path. The players are children of the bank, which deletes them, so the
    // hash owns nothing.
    QHash<QString, QSoundEffect*> m_effects;
};

// The QPointer turns null when the application deletes the bank, so a late request finds null
// instead of a dangling pointer.
QPointer<CSoundBank>& SoundBank()
{
    static QPointer<CSoundBank> bank;
    return bank;
}

} // namespace

void InstallQtHooks()
{
    SetNotifier([](const MessageRequest& request) {
        return CallOnGuiThread<MessageAnswer>([request] { return RunMessageBox(request); })
            .value_or(request.defaultAnswer);
    });

    if (!SoundBank())
        SoundBank() = new CSoundBank(QCoreApplication::instance());
    SetSoundPlayer([](const QString& path) {
        const QFileInfo file(path);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !file.isFile())
            return;
        // The bank is touched on the GUI thread only; the caller goes on at once.
        QMetaObject::invokeMethod(
            app,
            [absolute = file.absoluteFilePath()] {
                if (CSoundBank* bank = SoundBank())
                    bank->Play(absolute);
            },
            Qt::AutoConnection);
    });

    SetUrlOpener([](const QString& url) {
        return CallOnGuiThread<bool>([url] {
                   if (QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode)))
                       return true;
                   // Without a word a click on a link would look like a dead link.
                   ShowMessage(QStringLiteral("无法打开浏览器，请复制链接到浏览器中打开：\n") + url, QString(),
                               MessageIcon::Warning);
                   return false;
               })
            .value_or(false);
    });

    SetEventPump([] {
        if (OnGuiThread())
            QCoreApplication::processEvents();
    });
}

// Leaves the sound bank alone, as the application owns it.
void RemoveQtHooks()
{
    SetNotifier({});
    SetSoundPlayer({});
    SetUrlOpener({});
    SetEventPump({});
}
