#pragma once
// The few things a library needs from the desktop around it: asking the user,
// playing a sound, opening a link and keeping the window thread alive while
// it waits. The libraries never see a window; the program installs Qt
// implementations at start-up, the command-line program installs its own or
// none. Every hook may be called from any thread.

#include <QString>

#include <functional>
#include <vector>

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer defaultAnswer = MessageAnswer::Ok;
};

using Notifier = std::function<MessageAnswer(const MessageRequest&)>;
using SoundPlayer = std::function<void(const QString& path)>;
using UrlOpener = std::function<bool(const QString& url)>;
using EventPump = std::function<void()>;

// Installing an empty function restores the default of each hook.
void SetNotifier(Notifier notifier);
void SetSoundPlayer(SoundPlayer player);
void SetUrlOpener(UrlOpener opener);
void SetEventPump(EventPump pump);

// Default: prints caption and text to stderr and returns request.defaultAnswer.
MessageAnswer ShowMessage(const MessageRequest& request);
// Convenience for the common "one text, one OK button" box.
MessageAnswer ShowMessage(const QString& text, const QString& caption = QString(),
                          MessageIcon icon = MessageIcon::None);
// Holds back the boxes with nothing to decide (one OK button) that this
// thread raises while the object lives, answering them OK at once, and shows
// them in order when it ends. Code that holds a lock the window thread also
// takes puts one outside the lock, so that a box never waits for the window
// thread while the window thread waits for the lock. Questions are asked as
// they come. Inside another one on the same thread it holds nothing itself:
// the outermost shows everything.
class DeferredMessages {
public:
    DeferredMessages();
    ~DeferredMessages();
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;

private:
    friend MessageAnswer ShowMessage(const MessageRequest& request);
    std::vector<MessageRequest> m_held;
    bool m_outermost;
};

// Default: silent.
void PlaySoundFile(const QString& path);
// Default: does nothing and returns false.
bool OpenURL(const QString& url);
// Default: does nothing. The program's pump processes Qt events only when
// called on the GUI thread.
void PumpEvents();
