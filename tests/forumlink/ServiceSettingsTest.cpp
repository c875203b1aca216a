// Where the deployment's service settings come from, and which values a
// host role or a project address accepts.

#include <forumlink/ServiceSettings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

const QString PUBLIC_WEB_HOST = QStringLiteral("https://tieba.baidu.com");

class ServiceSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        ASSERT_TRUE(m_elsewhere.isValid());
        if (const char* previous = std::getenv("KORVANE_SERVICE"))
            m_previousEnv = previous;
        unsetenv("KORVANE_SERVICE");
    }
    void TearDown() override
    {
        if (m_previousEnv)
            setenv("KORVANE_SERVICE", m_previousEnv->c_str(), 1);
        else
            unsetenv("KORVANE_SERVICE");
        Settings().UseDefault();
    }

    static CServiceSettings& Settings() { return CServiceSettings::GetInstance(); }

    // A service file holding the given option elements.
    static QString WriteService(const QString& folder, const QString& options,
                                const QString& name = QStringLiteral("service.xml"))
    {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Service>\n%1\n</Service>\n")
                       .arg(options)
                       .toUtf8());
        return path;
    }
    static QString Element(const char* name, const QString& value)
    {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value.toHtmlEscaped());
    }

    QTemporaryDir m_base;
    QTemporaryDir m_elsewhere;

private:
    std::optional<std::string> m_previousEnv;
};

TEST_F(ServiceSettings, HostRoleAcceptsOnlyABaseUrl)
{
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://forum.test", "https://forum.test"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},  // a trailing slash is trimmed
        {"127.0.0.1:8080", "https://tieba.baidu.com"},
        {"ftp://forum.test", "https://tieba.baidu.com"},
        {"http://forum.test/f", "https://tieba.baidu.com"},
        {"http://forum.test//", "https://tieba.baidu.com"},
        {"http://forum.test?kw=1", "https://tieba.baidu.com"},
        {"http://forum.test#top", "https://tieba.baidu.com"},
        {"http://user:secret@forum.test", "https://tieba.baidu.com"},
        {"http://", "https://tieba.baidu.com"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.written);
        const QString file = WriteService(m_base.path(), Element("WebHost", QString::fromUtf8(row.written))
                                                             + Element("PortraitHost", QString::fromUtf8(row.written)));
        const bool accepted = QString::fromUtf8(row.read) != PUBLIC_WEB_HOST;
        QString problem;
        // A refused host would send the account's cookie to the public
        // service: the load fails and says which setting of which file.
        EXPECT_EQ(Settings().LoadDeployment(m_base.path(), &problem), accepted);
        EXPECT_EQ(Settings().m_webHost->toStdString(), row.read);
        if (accepted) {
            EXPECT_EQ(Settings().m_portraitHost->toStdString(), row.read);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            // Another role falls back to its own default.
            EXPECT_EQ(Settings().m_portraitHost->toStdString(), "http://tb.himg.baidu.com");
            EXPECT_FALSE(problem.contains(QStringLiteral("secret"))) << "a password is never shown";
            const QString shown = QString::fromUtf8(row.written).replace(QStringLiteral(":secret@"), QStringLiteral("@"));
            for (const QString& named : {QStringLiteral("WebHost \"%1\"").arg(shown),
                                         QStringLiteral("PortraitHost"), QFileInfo(file).absoluteFilePath(),
                                         QStringLiteral("base URL")})
                EXPECT_TRUE(problem.contains(named)) << problem.toStdString() << "\nlacks " << named.toStdString();
        }
    }
}

TEST_F(ServiceSettings, EmptyOrMissingElementsStandForTheDefault)
{
    WriteService(m_base.path(), QStringLiteral("<WebHost></WebHost><ClientHost/>"));
    QString problem;
    EXPECT_TRUE(Settings().LoadDeployment(m_base.path(), &problem)) << problem.toStdString();
    EXPECT_EQ(*Settings().m_webHost, PUBLIC_WEB_HOST);
    EXPECT_EQ(*Settings().m_clientHost, QStringLiteral("https://c.tieba.baidu.com"));
}

TEST_F(ServiceSettings, ProjectAddresses)
{
    const struct {
        const char* option;
        const char* written;
        bool accepted;
    } cases[] = {
        {"UpdateInfoUrl", "https://mirror.test/update/UpdateInfo.xml", true},
        {"UpdateInfoUrl", "http://127.0.0.1:9000/UpdateInfo.xml", true},  // a test server on this machine
        {"UpdateInfoUrl", "http://mirror.test/update/UpdateInfo.xml", false},
        {"UpdatePackageUrl", "http://mirror.test/Korvane.zip", false},
        {"UpdatePackageUrl", "https://mirror.test/Korvane.zip", true},
        {"FlashPlayerUrl", "http://flash.test/player", true},
        {"FlashPlayerUrl", "javascript:alert(1)", false},
        {"MakerProfileUrl", "https://forum.test/home/main?un=maker", true},
        {"MakerProfileUrl", "file:///etc/passwd", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.option) + " " + row.written);
        WriteService(m_base.path(), Element(row.option, QString::fromUtf8(row.written)));
        QString problem;
        EXPECT_EQ(Settings().LoadDeployment(m_base.path(), &problem), row.accepted);
        EXPECT_EQ(problem.contains(QString::fromLatin1(row.option)), !row.accepted) << problem.toStdString();
        const COption<QString>* option = nullptr;
        for (const COption<QString>* candidate : {&Settings().m_updateInfoUrl, &Settings().m_updatePackageUrl,
                                                  &Settings().m_flashPlayerUrl, &Settings().m_makerProfileUrl}) {
            if (candidate->m_name == row.option)
                option = candidate;
        }
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->m_value, row.accepted ? QString::fromUtf8(row.written) : option->m_default);
    }
}

TEST_F(ServiceSettings, DeploymentFileInTheBaseFolderThenFromTheEnvironment)
{
    const QString fromEnvironment = WriteService(m_elsewhere.path(), Element("WebHost", QStringLiteral("http://env.test")),
                                                 QStringLiteral("sim.xml"));

    // Neither: the built-in defaults.
    EXPECT_TRUE(Settings().LoadDeployment(m_base.path()));
    EXPECT_EQ(*Settings().m_webHost, PUBLIC_WEB_HOST);

    setenv("KORVANE_SERVICE", fromEnvironment.toLocal8Bit().constData(), 1);
    EXPECT_TRUE(Settings().LoadDeployment(m_base.path()));
    EXPECT_EQ(*Settings().m_webHost, QStringLiteral("http://env.test"));
    // Options left out keep their defaults.
    EXPECT_EQ(*Settings().m_clientHost, QStringLiteral("https://c.tieba.baidu.com"));
    EXPECT_EQ(*Settings().m_clientSignKey, QStringLiteral("tiebaclient!!!"));

    WriteService(m_base.path(), Element("WebHost", QStringLiteral("http://base.test")));
    EXPECT_TRUE(Settings().LoadDeployment(m_base.path()));
    EXPECT_EQ(*Settings().m_webHost, QStringLiteral("http://base.test"));
}

TEST_F(ServiceSettings, UnreadableDeploymentFileFallsBackToDefaultsAndSaysSo)
{
    // A previous deployment's values must not survive a failed load.
    WriteService(m_base.path(), Element("WebHost", QStringLiteral("http://old.test")));
    ASSERT_TRUE(Settings().LoadDeployment(m_base.path()));

    setenv("KORVANE_SERVICE", QDir(m_elsewhere.path()).filePath(QStringLiteral("missing.xml")).toLocal8Bit().constData(),
           1);
    QFile::remove(QDir(m_base.path()).filePath(QStringLiteral("service.xml")));
    QString problem;
    EXPECT_FALSE(Settings().LoadDeployment(m_base.path(), &problem));
    EXPECT_EQ(*Settings().m_webHost, PUBLIC_WEB_HOST);
    EXPECT_TRUE(problem.contains(QStringLiteral("missing.xml\" cannot be read"))) << problem.toStdString();

    QFile broken(QDir(m_base.path()).filePath(QStringLiteral("service.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<Service><WebHost>http://old.test</WebHost>");
    broken.close();
    EXPECT_FALSE(Settings().LoadDeployment(m_base.path()));
    EXPECT_EQ(*Settings().m_webHost, PUBLIC_WEB_HOST);
}

TEST_F(ServiceSettings, PlainWebHostSwitchesTheSchemeToHttp)
{
    const struct {
        const char* webHost;
        const char* plain;
    } cases[] = {
        {"https://tieba.baidu.com", "http://tieba.baidu.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://127.0.0.1:8443", "http://127.0.0.1:8443"},
    };
    for (const auto& row : cases) {
        Settings().m_webHost = QString::fromUtf8(row.webHost);
        EXPECT_EQ(Settings().PlainWebHost().toStdString(), row.plain);
    }
}

} // namespace
