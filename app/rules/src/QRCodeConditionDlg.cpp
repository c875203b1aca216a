#include <rules/QRCodeConditionDlg.h>

#include <rules/PictureFileChooser.h>

#include <core/QRCodeCondition.h>
#include <core/QRCodeReader.h>

#include <helper/ImageHelper.h>
#include <helper/PlatformHooks.h>
#include <helper/RegexText.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

QCheckBox* MakeCheck(const QString& text, const char* name, bool checked, QWidget* parent)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QLatin1String(name));
    check->setChecked(checked);
    return check;
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CQRCodeConditionDlg::CQRCodeConditionDlg(CQRCodeParam& param, QWidget* parent)
    : CConditionDlg(QStringLiteral("编辑二维码条件"), parent), m_keyword(new QLineEdit(param.m_keyword.text, this)),
      m_isRegex(MakeCheck(QStringLiteral("正则表达式"), "isRegex", param.m_keyword.isRegex, this)),
      m_ignoreCase(MakeCheck(QStringLiteral("忽略大小写"), "ignoreCase", param.m_keyword.ignoreCase, this)),
      m_testImage(new QLineEdit(this)), m_browseTest(MakeButton(QStringLiteral("浏览"), "browseTest", this)),
      m_testMatch(MakeButton(QStringLiteral("测试匹配"), "testMatch", this)),
      m_explanation(new QLabel(QStringLiteral("在帖子的图片中寻找二维码\n"
                                              "关键词为空时含有任何二维码即匹配，否则二维码内容含有关键词才匹配\n"
                                              "二维码内容会显示在确认窗口中"),
                               this)),
      m_param(param)
{
    m_keyword->setObjectName(QStringLiteral("keyword"));
    m_keyword->setPlaceholderText(QStringLiteral("二维码内容含有（可留空）"));
    m_testImage->setObjectName(QStringLiteral("testImage"));
    m_explanation->setObjectName(QStringLiteral("explanation"));

    auto* flags = new QHBoxLayout;
    flags->addWidget(m_isRegex);
    flags->addWidget(m_ignoreCase);
    flags->addStretch(1);
    auto* test = new QHBoxLayout;
    test->addWidget(m_testImage, 1);
    test->addWidget(m_browseTest);
    auto* below = new QHBoxLayout;
    below->addWidget(m_explanation, 1);
    below->addWidget(m_testMatch);
    m_form->addRow(QStringLiteral("关键词"), m_keyword);
    m_form->addRow(flags);
    m_form->addRow(QStringLiteral("测试图片"), test);
    m_below->addLayout(below);

    connect(m_browseTest, &QPushButton::clicked, this, [this] {
        if (const QString path = AskPicture(); !path.isEmpty())
            m_testImage->setText(path);
    });
    connect(m_testMatch, &QPushButton::clicked, this, [this] { OnTestMatch(); });
}

QString CQRCodeConditionDlg::AskPicture()
{
    return AskPictureFile(this);
}

bool CQRCodeConditionDlg::TakeControls()
{
    RegexText keyword(m_keyword->text(), m_isRegex->isChecked(), m_ignoreCase->isChecked());
    // A pattern that does not compile has been reported by Set; a rule
    // holding it would never match, so the editor stays open.
    if (!keyword.IsValid()) {
        m_keyword->setFocus();
        return false;
    }
    m_param.m_keyword = keyword;
    return true;
}

void CQRCodeConditionDlg::OnTestMatch()
{
    cv::Mat test;
    if (!ReadImage(m_testImage->text(), test)) {
        ShowMessage(QStringLiteral("加载测试图片失败！"), QString(), MessageIcon::Error);
        return;
    }
    CQRCodeParam param;
    param.m_keyword.Set(m_keyword->text(), m_isRegex->isChecked(), m_ignoreCase->isChecked());
    if (!param.m_keyword.IsValid())
        return;
    const std::vector<QString> texts = ReadQRCodes(test);
    if (texts.empty()) {
        ShowMessage(QStringLiteral("图片中没有识别到二维码，匹配失败"));
        return;
    }
    QStringList lines{QStringLiteral("识别到的二维码：")};
    lines.append(QStringList(texts.begin(), texts.end()));
    lines << (CQRCodeCondition::MatchCodes(param, texts) ? QStringLiteral("匹配成功") : QStringLiteral("匹配失败"));
    ShowMessage(lines.join(QLatin1Char('\n')));
}
