/*
 * Gives each test a temporary data folder and resets the process-wide state that the program's
 * code works on. DataFolderTest redirects the working directory and XDG_CONFIG_HOME, sets the
 * program's paths and then puts the global settings objects back to their defaults. Derived
 * fixtures call its SetUp first and its TearDown last. The file helpers and ScopedListener serve
 * the tests built on it.
 */
#pragma once
// A fresh data folder per test: the working directory, the user's config
// folder (where the cookie key lives) and the program's single instances all
// start over, and everything is put back afterwards.

#include "../support/MessageRecorder.h"
#include "../support/QtPrinters.h"

#include <base/AppObjects.h>
#include <base/Paths.h>

#include <helper/PlatformHooks.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <mutex>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace beside
// Qt's type and not in base_test.
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace base_test {

// A missing or unreadable file gives empty bytes, just like an empty file; use QFileInfo::exists
// to tell them apart.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and replaces old content. A short write counts as failure.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A settings file of one root holding one text element.
inline QByteArray XmlFile(const char* root, const char* element, const QString& text)
{
    // The text goes in unescaped, so it must not contain XML markup characters such as & or <.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root + "><" + element + ">" +
           text.toUtf8() + "</" + element + "></" + root + ">\n";
}

class DataFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousDir = QDir::currentPath();
        m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
        // An unset variable and an empty one both read as empty bytes, so this flag tells TearDown
        // whether to restore or unset it.
        m_hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("data")));
        ASSERT_TRUE(QDir::setCurrent(Data()));
        qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());

        MakeBaseFolderPaths(Data());
        SetCurrentUserPaths(NULL_USER_NAME);
        // These objects outlive a single test, so values left by an earlier one would otherwise
        // leak into this one.
        g_globalConfig.UseDefault();
        g_userConfig.UseDefault();
        g_cookieConfig.UseDefault();
        g_plan.UseDefault();
        g_userCache.UseDefault();
    }

    void TearDown() override
    {
        // Leaves the temporary folder before m_folder is destroyed and removes it.
        QDir::setCurrent(m_previousDir);
        if (m_hadConfigHome)
            qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString Data() const { return m_folder.path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return m_folder.path() + QStringLiteral("/config"); }
    QString KeyPath() const { return ConfigHome() + QStringLiteral("/korvane/key"); }
    QString AccountFile(const QString& account, const QString& file) const
    {
        return Data() + QStringLiteral("/User/") + account + QLatin1Char('/') + file;
    }

private:
    QTemporaryDir m_folder;
    QString m_previousDir;
    QByteArray m_previousConfigHome;
    bool m_hadConfigHome = false;
};

using korvane_test::MessageRecorder;

// Removes a listener when the test ends, however it ends.
template <class EventType>
class ScopedListener {
public:
    template <class Listener>
    ScopedListener(EventType& event, Listener listener) : m_event(event), m_id(event.AddListener(std::move(listener)))
    {
    }
    ~ScopedListener() { m_event.DeleteListener(m_id); }
    // A copy would remove the same listener id a second time.
    ScopedListener(const ScopedListener&) = delete;
    ScopedListener& operator=(const ScopedListener&) = delete;

private:
    // The event must outlive this object, as must any locals the listener captures by reference;
    // declare those first.
    EventType& m_event;
    int m_id;
};

}  // namespace base_test
