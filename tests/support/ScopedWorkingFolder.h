#pragma once
// An empty folder of its own as the working folder, for as long as the
// object lives. The readers and the forum context write their diagnostic
// dumps ("forum.txt", "lzl.txt", "admin.txt", "operation.txt") into the
// working folder; a test run must leave none behind where it was started.
// Any test that reads or moderates through Forumlink (the engine and
// simulator tests too) holds one.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>

class ScopedWorkingFolder {
public:
    ScopedWorkingFolder() : m_previous(QDir::currentPath())
    {
        if (!m_folder.isValid() || !QDir::setCurrent(m_folder.path()))
            throw std::runtime_error("cannot make an empty working folder for the test");
    }
    // Back to the folder of before; then the temporary one goes with what
    // the test left in it.
    ~ScopedWorkingFolder() { QDir::setCurrent(m_previous); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};
