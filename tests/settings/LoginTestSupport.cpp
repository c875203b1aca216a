#include "LoginTestSupport.h"

#include <settings/LoginDlg.h>

#include <forumsim/Settings.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace login_test {

namespace {

QString JsText(const QString& text)
{
    // A JSON string is a JavaScript string literal.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

void LoginTest::ChangeSimulator(forumsim::SimulatorOptions& options)
{
    options.hostDomain = TEST_DOMAIN;
    options.port = g_proxyPort;
}

void LoginTest::LogInWhenAsked(const forumsim::AccountRecord& account, std::function<void(QWidget*)> beforeLogin)
{
    const QString script =
        QStringLiteral("(function() { var name = document.getElementById('username');"
                       " if (!name) return 'wait';"
                       " name.value = %1; document.getElementById('password').value = %2;"
                       " document.getElementById('submit').click(); return 'sent'; })()")
            .arg(JsText(mainwin_test::Q(account.userName)), JsText(mainwin_test::Q(account.password)));
    mainwin_test::WhenModal([script, beforeLogin = std::move(beforeLogin)](QWidget* window) {
        auto* login = qobject_cast<CLoginDlg*>(window);
        ASSERT_NE(login, nullptr) << "the modal window is no login window";
        if (beforeLogin)
            beforeLogin(login);
        // The form is filled in once the page shows it; the page loads at its own pace.
        auto* poll = new QTimer(login);
        auto sent = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, login, [login, poll, script, sent] {
            login->m_explorer->page()->runJavaScript(script, [poll = QPointer<QTimer>(poll), sent](const QVariant& answer) {
                if (answer.toString() == QLatin1String("sent") && !*sent) {
                    *sent = true;
                    if (poll)
                        poll->stop();
                }
            });
        });
        poll->start(50);
    });
}

}  // namespace login_test
