// The six condition editors: their checks, their tests, and what "确定"
// writes into the parameter.

#include "RulesTestSupport.h"

#include <rules/FloorConditionDlg.h>
#include <rules/ImageConditionDlg.h>
#include <rules/KeywordConditionDlg.h>
#include <rules/LevelConditionDlg.h>
#include <rules/QRCodeConditionDlg.h>
#include <rules/TimeConditionDlg.h>

#include <core/FloorCondition.h>
#include <core/ImageCondition.h>
#include <core/QRCodeCondition.h>
#include <core/TimeCondition.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <forumsim/Simulator.h>

using namespace gui_test;
using namespace rules_test;

namespace {

std::vector<QString> Texts(const MessageRecorder& messages)
{
    std::vector<QString> texts;
    for (const MessageRequest& request : messages.requests)
        texts.push_back(request.text);
    return texts;
}

TEST(KeywordConditionDlgTest, TestMatchIncludesOrMatchesAndMarksTheRange)
{
    MessageRecorder messages;
    CKeywordParam param;
    CKeywordConditionDlg dialog(param);
    EXPECT_EQ(dialog.m_test->toPlainText(), QStringLiteral("欲测试文本"));
    dialog.m_keyword->setText(QStringLiteral("ab"));
    dialog.m_test->setPlainText(QStringLiteral("xaby"));

    dialog.m_testMatch->click();
    ASSERT_EQ(dialog.m_test->extraSelections().size(), 1);
    EXPECT_EQ(dialog.m_test->extraSelections()[0].cursor.selectedText(), QStringLiteral("ab"));
    EXPECT_EQ(dialog.m_testResult->text(), QStringLiteral("匹配位置：1，长度：2"));

    dialog.m_include->setCurrentText(QStringLiteral("匹配"));
    dialog.m_testMatch->click();
    EXPECT_TRUE(dialog.m_test->extraSelections().isEmpty());

    // A pattern matching the whole text marks all of it; case ignored.
    dialog.m_keyword->setText(QStringLiteral("X.*Y"));
    dialog.m_isRegex->setChecked(true);
    dialog.m_ignoreCase->setChecked(true);
    dialog.m_testMatch->click();
    EXPECT_EQ(dialog.m_testResult->text(), QStringLiteral("匹配位置：0，长度：4"));
    EXPECT_EQ(Texts(messages), (std::vector<QString>{QStringLiteral("匹配成功"), QStringLiteral("匹配失败"),
                                                      QStringLiteral("匹配成功")}));
    // The test writes nothing into the condition.
    EXPECT_TRUE(param.m_keyword.text.isEmpty());
    EXPECT_EQ(param.m_include, 1);
}

TEST(KeywordConditionDlgTest, ConfirmWritesEveryControlAndRefusesABrokenPattern)
{
    MessageRecorder messages;
    CKeywordParam param;
    param.m_keyword.Set(QStringLiteral("旧词"), false, false);
    CKeywordConditionDlg dialog(param);
    EXPECT_EQ(dialog.m_range->currentText(), QStringLiteral("所有内容(除作者名)"));
    dialog.show();
    dialog.m_range->setCurrentIndex(CKeywordParam::AUTHOR);
    dialog.m_not->setChecked(true);
    dialog.m_include->setCurrentIndex(1);
    dialog.m_isRegex->setChecked(true);
    dialog.m_keyword->setText(QStringLiteral("(广告"));
    dialog.m_ok->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_TRUE(messages.requests[0].text.startsWith(QStringLiteral("正则表达式错误：(广告")));
    EXPECT_EQ(param.m_keyword.text, QStringLiteral("旧词"));
    EXPECT_EQ(param.m_range, CKeywordParam::ALL_CONTENT);

    dialog.m_keyword->setText(QStringLiteral("^广告.*$"));
    dialog.m_ignoreCase->setChecked(true);
    dialog.m_ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(param.GetDescription(), QStringLiteral("作者名不匹配正则表达式\"^广告.*$\"，忽略大小写"));
    EXPECT_TRUE(param.m_keyword.ignoreCase);
    EXPECT_TRUE(param.m_keyword.regexp != nullptr);
}

// Out of range: the editor's message, the editor still open, the
// parameter as it was; in range: written.
TEST(NumberConditionDlgTest, LevelAndFloorRefuseOutOfRange)
{
    const struct {
        bool level;
        QString typed;
        QString error;  // empty: accepted
    } cases[] = {
        {true, QStringLiteral("0"), QStringLiteral("等级范围1到18")},
        {true, QStringLiteral("19"), QStringLiteral("等级范围1到18")},
        {true, QString(), QStringLiteral("等级范围1到18")},
        {true, QStringLiteral("18"), QString()},
        {false, QStringLiteral("0"), QStringLiteral("楼层应大于或等于1")},
        {false, QStringLiteral("1"), QString()},
        {false, QStringLiteral("999999"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        MessageRecorder messages;
        CLevelParam level;
        CFloorParam floor;
        std::unique_ptr<CNumberConditionDlg> dialog;
        if (c.level)
            dialog = std::make_unique<CLevelConditionDlg>(level);
        else
            dialog = std::make_unique<CFloorConditionDlg>(floor);
        dialog->show();
        dialog->m_operator->setCurrentIndex(1);
        dialog->m_value->setText(c.typed);
        dialog->m_ok->click();
        if (c.error.isEmpty()) {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(messages.requests.empty());
            EXPECT_EQ(c.level ? level.m_level : floor.m_floor, c.typed.toInt());
            EXPECT_EQ(c.level ? level.m_operator : floor.m_operator, 1);
        } else {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(Texts(messages), std::vector<QString>{c.error});
            EXPECT_EQ(c.level ? level.m_level : floor.m_floor, c.level ? 1 : 2);
            EXPECT_EQ(c.level ? level.m_operator : floor.m_operator, 0);
        }
    }
    // Digits only: the box takes nothing else.
    CLevelParam level;
    CLevelConditionDlg dialog(level);
    EXPECT_EQ(dialog.m_value->text(), QStringLiteral("1"));
    EXPECT_NE(dialog.m_value->validator(), nullptr);
    QString minus = QStringLiteral("-3");
    int at = 0;
    EXPECT_EQ(dialog.m_value->validator()->validate(minus, at), QValidator::Invalid);
}

TEST(TimeConditionDlgTest, PickerShowsLocalTimeAndWritesSeconds)
{
    CTimeParam param;
    param.m_operator = 0;
    param.m_time = 1700000000;  // 2023-11-15 06:13:20 in Shanghai
    CTimeConditionDlg dialog(param);
    EXPECT_EQ(dialog.m_time->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(dialog.m_time->text(), QStringLiteral("2023-11-15 06:13:20"));
    EXPECT_EQ(dialog.m_operator->currentText(), QStringLiteral("小于或等于"));
    dialog.m_time->setDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    dialog.m_operator->setCurrentIndex(1);
    dialog.m_ok->click();
    EXPECT_EQ(param.m_time, 1709222398);
    EXPECT_EQ(param.m_operator, 1);
}

class ImageConditionDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A picture of bands and a diagonal, so that its parts differ.
    QString Picture(const QString& name, int width, int height, int shade = 0)
    {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, y, QColor((x * 7 + shade) % 256, (y * 13) % 256, ((x + y) * 5) % 256));
        }
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(ImageConditionDlgTest, AlgorithmDecidesWhichControlsApply)
{
    CImageParam param;
    CImageConditionDlg dialog(param);
    EXPECT_EQ(dialog.m_threshold->text(), QStringLiteral("35.00000"));
    // One line per measure, then the advice.
    const QStringList lines = dialog.m_explanation->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("感知哈希："))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("最大汉明距离"))) << "the threshold's meaning";
    EXPECT_EQ(lines[4], QStringLiteral("建议先测试决定阈值取多少"));
    EXPECT_EQ(dialog.m_algorithm->itemText(CImageParam::PERCEPTUAL_HASH), QStringLiteral("感知哈希"));
    // The hash proposes a threshold of its own scale, and leaving it the
    // default of the other measures.
    const struct {
        int algorithm;
        bool ignoreSize;
        bool threshold;
        QString thresholdText;
    } cases[] = {{0, false, false, QStringLiteral("35.00000")},
                 {1, true, true, QStringLiteral("35.00000")},
                 {4, false, true, QStringLiteral("10.00000")},
                 {2, true, true, QStringLiteral("35.00000")},
                 {3, false, true, QStringLiteral("35.00000")}};
    for (const auto& c : cases) {
        dialog.m_algorithm->setCurrentIndex(c.algorithm);
        EXPECT_EQ(dialog.m_ignoreSize->isEnabled(), c.ignoreSize) << c.algorithm;
        EXPECT_EQ(dialog.m_threshold->isEnabled(), c.threshold) << c.algorithm;
        EXPECT_EQ(dialog.m_threshold->text(), c.thresholdText) << c.algorithm;
    }
    // A threshold the user typed for the hash stays while the hash stays.
    param.m_algorithm = CImageParam::PERCEPTUAL_HASH;
    param.m_threshold = 6;
    CImageConditionDlg hash(param);
    EXPECT_EQ(hash.m_threshold->text(), QStringLiteral("6.00000"));
    EXPECT_FALSE(hash.m_ignoreSize->isEnabled());
    param.m_algorithm = 0;
    CImageConditionDlg exact(param);
    EXPECT_FALSE(exact.m_threshold->isEnabled());
}

TEST_F(ImageConditionDlgTest, TestMatchSaysWhatTheComparisonFound)
{
    const QString reference = Picture(QStringLiteral("ref.png"), 120, 90);
    const QString same = Picture(QStringLiteral("same.png"), 120, 90);
    const QString other = Picture(QStringLiteral("other.png"), 120, 90, 100);
    const QString narrow = Picture(QStringLiteral("narrow.png"), 20, 90);
    const QString large = Picture(QStringLiteral("large.png"), 240, 180);
    const QString twiceAsLarge = m_dir.filePath(QStringLiteral("twice.png"));
    ASSERT_TRUE(QImage(reference).scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(twiceAsLarge));
    const struct {
        int algorithm;
        QString threshold;
        QString reference;
        QString test;
        std::vector<QString> messages;
    } cases[] = {
        {0, QStringLiteral("35"), reference, same, {QStringLiteral("图片相同，匹配成功")}},
        {0, QStringLiteral("35"), reference, other, {QStringLiteral("图片不相同，匹配失败")}},
        {1, QStringLiteral("35"), reference, same, {QStringLiteral("比较结果：999999.00000，匹配成功")}},
        {2, QStringLiteral("35"), reference, same, {QStringLiteral("比较结果：1.00000，匹配失败")}},
        {2, QStringLiteral("0.5"), reference, same, {QStringLiteral("比较结果：1.00000，匹配成功")}},
        {3, QStringLiteral("0.01"), reference, same, {QStringLiteral("比较结果：0.00000，匹配成功")}},
        {1, QStringLiteral("35"), reference, narrow, {QStringLiteral("图片尺寸太小！")}},
        {3, QStringLiteral("35"), large, reference, {QStringLiteral("比较结果：999999.00000，匹配失败")}},
        {1, QStringLiteral("35"), reference, m_dir.filePath(QStringLiteral("missing.png")),
         {QStringLiteral("加载测试图片失败！")}},
        {1, QStringLiteral("35"), m_dir.filePath(QStringLiteral("gone.png")), same,
         {QStringLiteral("加载图片失败：") + m_dir.filePath(QStringLiteral("gone.png"))}},
        {1, QStringLiteral("abc"), reference, same, {QStringLiteral("阈值应为数字")}},
        {4, QStringLiteral("10"), reference, same, {QStringLiteral("汉明距离：0，匹配成功")}},
        {4, QStringLiteral("2"), reference, twiceAsLarge, {QStringLiteral("汉明距离：0，匹配成功")}},
        // No picture is too narrow for the hash.
        {4, QStringLiteral("64"), reference, narrow, {QStringLiteral("汉明距离：%1，匹配成功")}},
        {4, QStringLiteral("-1"), reference, same, {QStringLiteral("汉明距离：0，匹配失败")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messages.front().toStdString());
        MessageRecorder messages;
        CImageParam param;
        CImageConditionDlg dialog(param);
        dialog.m_imagePath->setText(c.reference);
        dialog.m_algorithm->setCurrentIndex(c.algorithm);
        dialog.m_threshold->setText(c.threshold);
        dialog.m_testImage->setText(c.test);
        dialog.m_testMatch->click();
        if (c.messages.front().contains(QStringLiteral("%1"))) {
            // The narrow picture's distance is whatever its hash gives.
            ASSERT_EQ(messages.requests.size(), 1u);
            EXPECT_TRUE(messages.requests[0].text.startsWith(QStringLiteral("汉明距离："))) << messages.requests[0].text.toStdString();
            EXPECT_TRUE(messages.requests[0].text.endsWith(QStringLiteral("，匹配成功")));
        } else {
            EXPECT_EQ(Texts(messages), c.messages);
        }
        // Testing changes nothing of the condition.
        EXPECT_TRUE(param.m_imagePath.isEmpty());
        EXPECT_TRUE(param.m_image.empty());
    }
}

// "浏览" offers pictures first and puts the chosen file into its own box.
TEST_F(ImageConditionDlgTest, BrowseFillsThePathItBelongsTo)
{
    const QString reference = Picture(QStringLiteral("ref.png"), 120, 90);
    CImageParam param;
    CImageConditionDlg dialog(param);
    for (QPushButton* browse : {dialog.m_browseTest, dialog.m_browse}) {
        WhenWindow<QFileDialog>([&reference](QFileDialog* chooser) {
            EXPECT_EQ(chooser->nameFilters().front(), QStringLiteral("图片文件 (*.jpg *.png *.bmp *.gif)"));
            EXPECT_EQ(chooser->defaultSuffix(), QStringLiteral("jpg"));
            // As a user picks it: selectFile leaves the name box alone while
            // the box has the keyboard, and the chooser then opens the folder.
            chooser->setDirectory(QFileInfo(reference).absolutePath());
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                ADD_FAILURE() << "the chooser has no name box";
                chooser->reject();
                return;
            }
            name->setText(QFileInfo(reference).fileName());
            QMetaObject::invokeMethod(chooser, "accept");
        });
        browse->click();
    }
    EXPECT_EQ(dialog.m_imagePath->text(), reference);
    EXPECT_EQ(dialog.m_testImage->text(), reference);
}

TEST_F(ImageConditionDlgTest, ConfirmWritesTheControlsAndLoadsThePicture)
{
    const QString reference = Picture(QStringLiteral("ref.png"), 120, 90);
    CImageParam param;
    CImageConditionDlg dialog(param);
    dialog.m_imagePath->setText(reference);
    dialog.m_algorithm->setCurrentIndex(CImageParam::SSIM);
    dialog.m_ignoreSize->setChecked(true);
    dialog.m_threshold->setText(QStringLiteral("0.85"));
    dialog.m_ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(param.m_imagePath, reference);
    EXPECT_EQ(param.m_algorithm, CImageParam::SSIM);
    EXPECT_EQ(param.m_ignoreSize, 1);
    EXPECT_DOUBLE_EQ(param.m_threshold, 0.85);
    ASSERT_FALSE(param.m_image.empty());
    EXPECT_EQ(param.m_image.channels(), 1);
    EXPECT_EQ(param.GetDescription(), QStringLiteral("含有图片\"") + reference + QStringLiteral("\"，SSIM > 0.85000，忽略尺寸"));
}

class QRCodeConditionDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString File(const QString& name, const std::string& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(bytes));
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(QRCodeConditionDlgTest, TestMatchShowsTheCodesAndWhetherTheKeywordIsInThem)
{
    forumsim::SimulatorOptions options;
    options.forums = {{"二维码吧", 1}};
    const forumsim::Simulator sim(options);
    const QString code = File(QStringLiteral("code.jpg"), sim.Picture(forumsim::PictureKind::SpamQRCode, 5));
    const QString photo = File(QStringLiteral("photo.jpg"), sim.Picture(forumsim::PictureKind::Ordinary, 5));
    const QString group = QString::fromStdString(sim.ChatGroupUrl(5));
    const struct {
        QString keyword;
        bool isRegex;
        QString test;
        QString message;
    } cases[] = {
        {QString(), false, code, QStringLiteral("识别到的二维码：\n") + group + QStringLiteral("\n匹配成功")},
        {QStringLiteral("chat-group"), false, code, QStringLiteral("识别到的二维码：\n") + group + QStringLiteral("\n匹配成功")},
        {QStringLiteral("weixin"), false, code, QStringLiteral("识别到的二维码：\n") + group + QStringLiteral("\n匹配失败")},
        {QStringLiteral("join/\\d{6}$"), true, code, QStringLiteral("识别到的二维码：\n") + group + QStringLiteral("\n匹配成功")},
        {QString(), false, photo, QStringLiteral("图片中没有识别到二维码，匹配失败")},
        {QString(), false, m_dir.filePath(QStringLiteral("missing.jpg")), QStringLiteral("加载测试图片失败！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        MessageRecorder messages;
        CQRCodeParam param;
        CQRCodeConditionDlg dialog(param);
        dialog.m_keyword->setText(c.keyword);
        dialog.m_isRegex->setChecked(c.isRegex);
        dialog.m_testImage->setText(c.test);
        dialog.m_testMatch->click();
        EXPECT_EQ(Texts(messages), std::vector<QString>{c.message});
        EXPECT_TRUE(param.m_keyword.text.isEmpty()) << "testing changes nothing of the condition";
    }
}

TEST_F(QRCodeConditionDlgTest, ConfirmWritesTheKeywordAndABadPatternKeepsTheEditorOpen)
{
    CQRCodeParam param;
    param.m_keyword.Set(QStringLiteral("qun"), false, true);
    {
        CQRCodeConditionDlg dialog(param);
        EXPECT_EQ(dialog.m_keyword->text(), QStringLiteral("qun"));
        EXPECT_TRUE(dialog.m_ignoreCase->isChecked());
        EXPECT_FALSE(dialog.m_isRegex->isChecked());
        dialog.m_keyword->setText(QStringLiteral("(unclosed"));
        dialog.m_isRegex->setChecked(true);
        MessageRecorder messages;
        dialog.m_ok->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(messages.requests.size(), 1u) << "the pattern's error is reported";
        EXPECT_EQ(param.m_keyword.text, QStringLiteral("qun"));

        dialog.m_keyword->setText(QStringLiteral("join/[0-9]+"));
        dialog.m_ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(param.m_keyword, RegexText(QStringLiteral("join/[0-9]+"), true, true));
    EXPECT_EQ(param.GetDescription(), QStringLiteral("含有二维码，内容含有正则表达式\"join/[0-9]+\"，忽略大小写"));
}

}  // namespace
