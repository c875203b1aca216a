// account add | list | use | remove

#include "CliTestSupport.h"

#include "../support/FullDisk.h"

#include <QFileInfo>

#include <algorithm>

using namespace cli_test;

namespace {

using AccountCliTest = CliTest;

// The simulator keeps names as UTF-8 in std::string, which fromStdString decodes.
QString Name(const forumsim::AccountRecord& account)
{
    return QString::fromStdString(account.userName);
}

// The first account comes in through standard input and the second through a file, so both ways of
// passing a cookie are covered.
TEST_F(AccountCliTest, FirstAccountIsStoredSealedAndBecomesTheOneInUse)
{
    const forumsim::AccountRecord chief = AddAccount(forumsim::Role::Chief);
    const QByteArray stored = ReadFile(AccountFile(Name(chief), QStringLiteral("ck.xml")));
    ASSERT_FALSE(stored.isEmpty());
    // Neither the login value nor the name of its cookie may be readable, so the cookie text as a
    // whole has to be sealed and not just its value.
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(chief.bduss)));
    EXPECT_FALSE(stored.contains("BDUSS"));

    // A later account, its cookie from a file, is added but not switched to.
    const forumsim::AccountRecord junior = m_sim->Account(forumsim::Role::Junior);
    const QString cookieFile = Folder() + QStringLiteral("/junior-cookie.txt");
    // The blanks and the newline around the cookie are what a hand-made text file may contain. The
    // command has to cope with them.
    ASSERT_TRUE(WriteFile(cookieFile, "  " + QByteArray::fromStdString(junior.Cookie()) + "\n"));
    const CliResult added =
        Run({QStringLiteral("account"), QStringLiteral("add"), Name(junior), QStringLiteral("--cookie-file"), cookieFile});
    ASSERT_EQ(added.exitCode, 0) << added;
    EXPECT_FALSE(added.out.contains(QStringLiteral("in use"))) << added;

    const CliResult list = Run({QStringLiteral("account"), QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list;
    // [NULL] first, then by name.
    QStringList expected{QStringLiteral("* ") + Name(chief), QStringLiteral("  ") + Name(junior)};
    // Both markers are two characters wide and mid(2) skips them. Compared whole, the line with a
    // blank marker would always come before the one with "*", whatever the names are.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.mid(2) < b.mid(2); });
    // Added after sorting, because [NULL] stands first regardless of its name.
    expected.prepend(QStringLiteral("  [NULL]  (no account)"));
    EXPECT_EQ(list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected) << list;
}

TEST_F(AccountCliTest, CookieWithoutTheAccountsLoginIsRefused)
{
    const forumsim::AccountRecord chief = m_sim->Account(forumsim::Role::Chief);
    // Both cookies are present, so this text gets past the check that the STOKEN case below fails,
    // and is refused only when no user name is found for it.
    const QByteArray unknownLogin = "BDUSS=" + QByteArray(192, 'Q') + ";STOKEN=" + QByteArray(64, 'a') + ";";
    // Each row gives the arguments after "account add", the text for standard input, the exit code
    // and a piece of the expected error. The codes differ by cause: 3 for a login that is refused,
    // 2 for a wrong command line, 1 for cookie text that cannot be read. The row with too much
    // input starts with a valid cookie followed by 100 KB of blanks, so cutting the text off at 64
    // KB would log in instead of failing.
    const struct {
        const char* what;
        QStringList args;
        QByteArray cookie;
        int exitCode;
        QString message;
    } cases[] = {
        {"no login behind it", {Name(chief)}, unknownLogin, 3, QStringLiteral("获取用户名失败！")},
        {"another account's login",
         {QStringLiteral("somebody")},
         QByteArray::fromStdString(chief.Cookie()),
         3,
         QStringLiteral("logs in as \"") + Name(chief)},
        {"no STOKEN", {Name(chief)}, "BDUSS=" + QByteArray::fromStdString(chief.bduss) + ";", 3, QStringLiteral("STOKEN")},
        {"on the command line",
         {Name(chief), QStringLiteral("--cookie"), QString::fromStdString(chief.Cookie())},
         {},
         2,
         QStringLiteral("unknown option --cookie")},
        // Read only up to a limit: an endless source fails at once instead of
        // filling the memory.
        {"an endless file",
         {Name(chief), QStringLiteral("--cookie-file"), QStringLiteral("/dev/zero")},
         {},
         1,
         QStringLiteral("the cookie text from \"/dev/zero\" is longer than 64 KB")},
        {"far too much on standard input",
         {Name(chief)},
         QByteArray::fromStdString(chief.Cookie()) + QByteArray(100 * 1024, ' '),
         1,
         QStringLiteral("the cookie text from standard input is longer than 64 KB")},
        {"a folder", {Name(chief), QStringLiteral("--cookie-file"), QStringLiteral("/")}, {}, 1,
         QStringLiteral("cannot read the cookie file \"/\"")},
    };
    for (const auto& c : cases) {
        // Run adds --data-dir after these arguments. All rows share one data folder, so something
        // stored by any of them would show in the checks after the loop.
        const CliResult result = Run(QStringList{QStringLiteral("account"), QStringLiteral("add")} + c.args, c.cookie);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << "\n" << result;
        EXPECT_TRUE(result.err.contains(c.message)) << c.what << "\n" << result;
    }
    // The other account's login was offered under the name "somebody", so neither that name nor
    // the real one may have got a cookie file.
    EXPECT_FALSE(QFileInfo::exists(AccountFile(Name(chief), QStringLiteral("ck.xml"))));
    EXPECT_FALSE(QFileInfo::exists(AccountFile(QStringLiteral("somebody"), QStringLiteral("ck.xml"))));
    const CliResult list = Run({QStringLiteral("account"), QStringLiteral("list")});
    // With no account stored, [NULL] is the one in use and carries the star.
    EXPECT_EQ(list.out, QStringLiteral("* [NULL]  (no account)\n")) << list;
}

TEST_F(AccountCliTest, AccountInUseIsNeverRemoved)
{
    // The first account added becomes the one in use, which is the state the refusal needs.
    const QString chief = Name(AddAccount());
    const CliResult refused = Run({QStringLiteral("account"), QStringLiteral("remove"), chief});
    EXPECT_EQ(refused.exitCode, 3) << refused;
    EXPECT_TRUE(refused.err.contains(QStringLiteral("不能删除当前账号！"))) << refused;
    // The refusal has to come before anything is deleted.
    EXPECT_TRUE(QFileInfo::exists(AccountFile(chief, QStringLiteral("ck.xml"))));

    // Switching to [NULL] frees the account. The same remove command then succeeds, so being in
    // use was the only obstacle.
    ASSERT_EQ(Run({QStringLiteral("account"), QStringLiteral("use"), QStringLiteral("[NULL]")}).exitCode, 0);
    const CliResult removed = Run({QStringLiteral("account"), QStringLiteral("remove"), chief});
    EXPECT_EQ(removed.exitCode, 0) << removed;
    EXPECT_FALSE(QFileInfo::exists(AccountFile(chief, QStringLiteral("ck.xml"))));
    // Its other files stay.
    EXPECT_TRUE(QFileInfo::exists(AccountFile(chief, QStringLiteral("cache.xml"))));

    // The account's folder still exists because cache.xml is in it. A folder left over like this
    // must not count as an account to switch to.
    const CliResult gone = Run({QStringLiteral("account"), QStringLiteral("use"), chief});
    EXPECT_EQ(gone.exitCode, 3) << gone;
}

// On a full disk every save of the switch fails: the command says so and
// the account's files stay as they were, none left empty.
TEST_F(AccountCliTest, ASwitchOnAFullDiskFailsAndKeepsEveryFile)
{
    FullDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a tmpfs here";
    // The account is added in the ordinary data folder and copied over afterwards, so the setup
    // does not depend on the small disk.
    const QString name = Name(AddAccount(forumsim::Role::Chief));
    const QString data = disk.Path(QStringLiteral("data"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), Data(), data}), 0);
    const QString account = data + QStringLiteral("/User/") + name;
    // The files compared before and after the failed switch: the program's options, and the cookie
    // and options of the account being left.
    const QString files[] = {data + QStringLiteral("/options.xml"), account + QStringLiteral("/ck.xml"),
                             account + QStringLiteral("/options.xml")};
    std::vector<QByteArray> before;
    for (const QString& file : files)
        before.push_back(ReadFile(file));
    // ReadFile gives empty bytes for a missing file too. Without this check a wrong path would
    // compare empty with empty and pass.
    ASSERT_FALSE(before[0].isEmpty());
    // Filled only once the copy is made and the contents are read; from here on a save finds no
    // room.
    ASSERT_TRUE(disk.Fill());

    // The last argument keeps Run from adding its own --data-dir, since the command has to work on
    // the copy on the full disk.
    const CliResult result = Run({QStringLiteral("account"), QStringLiteral("use"), QStringLiteral("[NULL]"),
                                  QStringLiteral("--data-dir"), data},
                                 {}, false);
    EXPECT_NE(result.exitCode, 0) << result;
    EXPECT_TRUE(result.err.contains(QStringLiteral("could not all be saved"))) << result;
    // Byte for byte, so a file that was emptied or half written before the save failed is noticed.
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i].toStdString();
}

}  // namespace
