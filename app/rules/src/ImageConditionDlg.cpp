/*
 * Edits a condition that compares pictures with a reference picture, and lets the moderator try it
 * on a test picture. ReadControls is the one way from the controls to a parameter: OK fills the
 * edited parameter, while a test fills a temporary one and leaves the stored condition alone. In
 * both cases UpdateImage has to follow, because ReadControls sets only the path of the reference.
 * Choosing another algorithm enables the controls it uses and replaces a threshold whose scale no
 * longer fits.
 */
#include <rules/ImageConditionDlg.h>

#include <rules/PictureFileChooser.h>

#include <core/ImageCondition.h>

#include <helper/ImageHelper.h>
#include <helper/PlatformHooks.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>

namespace {

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // With auto-default on, Enter on a focused button would open a chooser or start a test instead
    // of confirming the dialog.
    button->setAutoDefault(false);
    return button;
}

// Only the first widget gets a stretch factor, so a path edit grows with the dialog while the
// button beside it keeps its width.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    bool first = true;
    for (QWidget* widget : widgets) {
        row->addWidget(widget, first ? 1 : 0);
        first = false;
    }
    return row;
}

}  // namespace

// The algorithm names must stand in the order of the CImageParam constants, because the combo's
// index is stored as m_algorithm and compared with them. m_shownAlgorithm is read from the combo
// and not from the parameter, since AddCombo shows entry 0 for a value out of range; m_algorithm
// must therefore be declared before it.
CImageConditionDlg::CImageConditionDlg(CImageParam& param, QWidget* parent)
    : CConditionDlg(QStringLiteral("编辑图片条件"), parent), m_imagePath(new QLineEdit(param.m_imagePath, this)),
      m_browse(MakeButton(QStringLiteral("浏览"), "browse", this)),
      m_algorithm(AddCombo(QStringLiteral("algorithm"),
                           {QStringLiteral("完全相同"), QStringLiteral("PSNR"), QStringLiteral("MSSIM"),
                            QStringLiteral("模板匹配"), QStringLiteral("感知哈希")},
                           param.m_algorithm)),
      m_ignoreSize(new QCheckBox(QStringLiteral("忽略尺寸"), this)),
      m_threshold(new QLineEdit(QString::asprintf("%.5lf", param.m_threshold), this)),
      m_testImage(new QLineEdit(this)), m_browseTest(MakeButton(QStringLiteral("浏览"), "browseTest", this)),
      m_testMatch(MakeButton(QStringLiteral("测试匹配"), "testMatch", this)),
      m_explanation(new QLabel(QStringLiteral("完全相同：每一像素相等\n"
                                              "PSNR、MSSIM：值越大相似度越高，忽略尺寸时会缩小到同一尺寸比较\n"
                                              "模板匹配：大图中寻找小图，结果为最小的归一化平方差\n"
                                              "感知哈希：重新压缩、缩放、裁剪、加水印后仍能认出，阈值为仍算匹配的最大汉明距离（0到64，默认10）\n"
                                              "建议先测试决定阈值取多少"),
                               this)),
      m_param(param), m_shownAlgorithm(m_algorithm->currentIndex())
{
    m_imagePath->setObjectName(QStringLiteral("imagePath"));
    m_ignoreSize->setObjectName(QStringLiteral("ignoreSize"));
    m_ignoreSize->setChecked(param.m_ignoreSize != 0);
    m_threshold->setObjectName(QStringLiteral("threshold"));
    // The validator lets unfinished input such as an empty text or a lone minus sign stand, so
    // ReadControls still has to check the number.
    m_threshold->setValidator(new QDoubleValidator(m_threshold));
    m_testImage->setObjectName(QStringLiteral("testImage"));
    m_explanation->setObjectName(QStringLiteral("explanation"));

    m_form->addRow(QStringLiteral("含有图片"), Row({m_imagePath, m_browse}));
    m_form->addRow(QStringLiteral("算法"), Row({m_algorithm, m_ignoreSize}));
    m_form->addRow(QStringLiteral("阈值"), m_threshold);
    m_form->addRow(QStringLiteral("测试图片"), Row({m_testImage, m_browseTest}));
    m_below->addLayout(Row({m_explanation, m_testMatch}));
    // The combo received its value before its signal is connected, so the controls are enabled by
    // a direct call. OnAlgorithmChanged does not run during construction, and the stored threshold
    // stays as loaded.
    EnableForAlgorithm(m_algorithm->currentIndex());

    connect(m_algorithm, &QComboBox::currentIndexChanged, this, [this](int index) { OnAlgorithmChanged(index); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // An empty path means the chooser was cancelled; the path already entered is then kept.
        if (const QString path = AskPicture(); !path.isEmpty())
            m_imagePath->setText(path);
    });
    connect(m_browseTest, &QPushButton::clicked, this, [this] {
        if (const QString path = AskPicture(); !path.isEmpty())
            m_testImage->setText(path);
    });
    connect(m_testMatch, &QPushButton::clicked, this, [this] { OnTestMatch(); });
}

void CImageConditionDlg::EnableForAlgorithm(int algorithm)
{
    // Only the two measures of likeness scale pictures; exact equality
    // has no threshold.
    m_ignoreSize->setEnabled(algorithm == CImageParam::PSNR || algorithm == CImageParam::SSIM);
    m_threshold->setEnabled(algorithm != CImageParam::EQUAL);
}

void CImageConditionDlg::OnAlgorithmChanged(int algorithm)
{
    // A distance of bits and a measure of decibels or likeness share no
    // scale: a threshold carried over from one to the other means nothing.
    const bool toHash = algorithm == CImageParam::PERCEPTUAL_HASH;
    // True only when the change goes to or from the hash. PSNR to hash puts in
    // DEFAULT_HASH_DISTANCE, hash to PSNR the threshold of a fresh CImageParam, and PSNR to MSSIM
    // keeps what was typed.
    if (toHash != (m_shownAlgorithm == CImageParam::PERCEPTUAL_HASH)) {
        const double threshold = toHash ? CImageParam::DEFAULT_HASH_DISTANCE : CImageParam().m_threshold;
        m_threshold->setText(QString::asprintf("%.5lf", threshold));
    }
    // Updated after the comparison above, which needs the algorithm shown before this change.
    m_shownAlgorithm = algorithm;
    EnableForAlgorithm(algorithm);
}

QString CImageConditionDlg::AskPicture()
{
    return AskPictureFile(this);
}

// Checks the threshold before writing anything, so a false result leaves param untouched. The
// message is shown here, and callers simply stop.
bool CImageConditionDlg::ReadControls(CImageParam& param)
{
    bool number = false;
    // The C locale reads the decimal point that asprintf writes into the edit, whatever the
    // language of the system.
    const double threshold = QLocale::c().toDouble(m_threshold->text().trimmed(), &number);
    if (!number) {
        ShowMessage(QStringLiteral("阈值应为数字"), QString(), MessageIcon::Error);
        m_threshold->setFocus();
        return false;
    }
    param.m_imagePath = m_imagePath->text();
    param.m_algorithm = m_algorithm->currentIndex();
    param.m_ignoreSize = m_ignoreSize->isChecked() ? 1 : 0;
    param.m_threshold = threshold;
    return true;
}

bool CImageConditionDlg::TakeControls()
{
    if (!ReadControls(m_param))
        return false;
    // The picture held by the parameter has to follow the path just taken over, so it is refreshed
    // before the dialog closes.
    CImageCondition::UpdateImage(m_param);
    return true;
}

// Runs the comparison with the settings as shown, saved or not. Each step that fails ends the
// test: the test picture, the threshold, the reference picture, then the comparison itself.
void CImageConditionDlg::OnTestMatch()
{
    cv::Mat test;
    if (!ReadImage(m_testImage->text(), test)) {
        ShowMessage(QStringLiteral("加载测试图片失败！"), QString(), MessageIcon::Error);
        return;
    }
    // A parameter of its own keeps the test from altering the condition being edited, even if the
    // dialog is cancelled afterwards.
    CImageParam param;
    if (!ReadControls(param))
        return;
    // A reference that does not load has been reported by UpdateImage.
    CImageCondition::UpdateImage(param);
    if (param.m_image.empty())
        return;
    const double result = CImageCondition::CompareImage(param, test);
    // Negative results are codes, not measures. The value -2 stands for a picture that is too
    // small and is matched with a tolerance because it arrives as a double; other codes end the
    // test without a message from here.
    if (result < 0) {
        if (result > -2.00001 && result < -1.99999)
            ShowMessage(QStringLiteral("图片尺寸太小！"));
        return;
    }
    QString text;
    switch (param.m_algorithm) {
    case CImageParam::EQUAL:
        // For equality the result acts as a yes or no, with 1 for equal, so no threshold is
        // involved.
        text = result > 0.99 ? QStringLiteral("图片相同，匹配成功") : QStringLiteral("图片不相同，匹配失败");
        break;
    case CImageParam::PSNR:
    case CImageParam::SSIM:
    case CImageParam::MATCH_TEMPLATE: {
        // Template matching yields a difference, where smaller is better; the other two yield a
        // likeness, where larger is better. With a threshold of 0.5, a result of 0.3 matches for
        // the template and fails for MSSIM. A result equal to the threshold fails in all three.
        const bool matched = param.m_algorithm == CImageParam::MATCH_TEMPLATE ? result < param.m_threshold
                                                                               : result > param.m_threshold;
        text = QString::asprintf("比较结果：%.5lf，匹配", result) + (matched ? QStringLiteral("成功") : QStringLiteral("失败"));
        break;
    }
    case CImageParam::PERCEPTUAL_HASH:
        // The verdict comes from the core's Resembles instead of a comparison written out here;
        // the distance is a count of bits and is shown as a whole number.
        text = QStringLiteral("汉明距离：%1，匹配").arg(int(result)) +
               (CImageCondition::Resembles(param, result) ? QStringLiteral("成功") : QStringLiteral("失败"));
        break;
    default:
        return;
    }
    ShowMessage(text);
}
