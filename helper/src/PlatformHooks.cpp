/*
 * Routes messages, sounds, URLs and event pumping to functions installed at run time. Each setter
 * stores its function in a process-wide slot, and each call fetches a copy from there. With
 * nothing installed, messages go to stderr, OpenURL returns false, and the other two do nothing. A
 * DeferredMessages object on the calling thread comes before the notifier: it collects plain Ok
 * messages and shows them when it is destroyed.
 */
#include <helper/PlatformHooks.h>

#include <QByteArray>

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

// One slot per hook. A call copies the function out under the lock and runs
// it unlocked, so a notifier that blocks for minutes (a modal box) never
// holds up another thread installing or calling a hook, and a hook may call
// other hooks.
template <typename Function>
class HookSlot {
public:
    void Install(Function function)
    {
        std::lock_guard lock(m_mutex);
        m_function = std::move(function);
    }

    Function Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_function;
    }

private:
    mutable std::mutex m_mutex;
    Function m_function;
};

// A function-local static is built on first use, and safely across threads, so installing a hook
// does not depend on the initialisation order of other globals.
HookSlot<Notifier>& NotifierSlot()
{
    static HookSlot<Notifier> slot;
    return slot;
}

HookSlot<SoundPlayer>& SoundSlot()
{
    static HookSlot<SoundPlayer> slot;
    return slot;
}

HookSlot<UrlOpener>& UrlSlot()
{
    static HookSlot<UrlOpener> slot;
    return slot;
}

HookSlot<EventPump>& PumpSlot()
{
    static HookSlot<EventPump> slot;
    return slot;
}

// The outermost deferral of this thread, if any.
thread_local DeferredMessages* t_deferral = nullptr;

MessageAnswer PrintMessage(const MessageRequest& request)
{
    const QByteArray text = request.text.toUtf8();
    if (request.caption.isEmpty()) {
        std::fprintf(stderr, "%s\n", text.constData());
    } else {
        std::fprintf(stderr, "%s: %s\n", request.caption.toUtf8().constData(), text.constData());
    }
    std::fflush(stderr);
    return request.defaultAnswer;
}

} // namespace

void SetNotifier(Notifier notifier)
{
    NotifierSlot().Install(std::move(notifier));
}

void SetSoundPlayer(SoundPlayer player)
{
    SoundSlot().Install(std::move(player));
}

void SetUrlOpener(UrlOpener opener)
{
    UrlSlot().Install(std::move(opener));
}

void SetEventPump(EventPump pump)
{
    PumpSlot().Install(std::move(pump));
}

DeferredMessages::DeferredMessages() : m_outermost(t_deferral == nullptr)
{
    // A nested object does not register itself, so messages raised inside it go to the outermost
    // one and wait until that ends.
    if (m_outermost)
        t_deferral = this;
}

DeferredMessages::~DeferredMessages()
{
    if (!m_outermost)
        return;
    // Cleared before the loop: otherwise ShowMessage would append each message to m_held again
    // while it is being iterated.
    t_deferral = nullptr;
    for (const MessageRequest& request : m_held)
        ShowMessage(request);
}

MessageAnswer ShowMessage(const MessageRequest& request)
{
    // Only Ok messages can wait, since their answer is known beforehand. A question needs its real
    // answer at once, so it may appear ahead of messages already held.
    if (t_deferral != nullptr && request.buttons == MessageButtons::Ok) {
        t_deferral->m_held.push_back(request);
        return MessageAnswer::Ok;
    }
    if (const Notifier notifier = NotifierSlot().Get()) {
        return notifier(request);
    }
    return PrintMessage(request);
}

MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    return ShowMessage(request);
}

void PlaySoundFile(const QString& path)
{
    if (const SoundPlayer player = SoundSlot().Get()) {
        player(path);
    }
}

bool OpenURL(const QString& url)
{
    if (const UrlOpener opener = UrlSlot().Get()) {
        return opener(url);
    }
    return false;
}

void PumpEvents()
{
    if (const EventPump pump = PumpSlot().Get()) {
        pump();
    }
}
