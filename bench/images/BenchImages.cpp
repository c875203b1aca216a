// Figure 5, pictures: CImageCondition::CompareImage for each measure, a
// 640×480 picture of a post against a 200×200 reference picture. Each is
// compared with OpenCV's own way to the same number from the same two
// pictures, measured in the same run: cv::PSNR, the SSIM of OpenCV's
// tutorial (in double precision), and cv::matchTemplate with cv::minMaxLoc.

#include <BenchReport.h>

#include <core/ImageCondition.h>

#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <iostream>

namespace {

// A reference picture with edges and texture, and a post's picture that
// shows it pasted into a larger scene, slightly noisy.
cv::Mat Reference()
{
    // randu draws from OpenCV's default generator, which starts from a fixed state. The pixels
    // therefore depend on the order of the random calls, here and in PostPicture.
    cv::Mat picture(200, 200, CV_8UC3);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
    // Blurring joins neighbouring noise pixels into soft patches, so some texture survives when a
    // picture is scaled. The shapes are drawn afterwards and keep hard edges.
    cv::GaussianBlur(picture, picture, cv::Size(7, 7), 2.0);
    cv::rectangle(picture, cv::Rect(30, 40, 90, 60), cv::Scalar(20, 200, 240), cv::FILLED);
    cv::circle(picture, cv::Point(140, 130), 40, cv::Scalar(200, 40, 60), 6);
    cv::putText(picture, "QQ 123456", cv::Point(10, 185), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255, 255, 255), 2);
    return picture;
}

cv::Mat PostPicture(const cv::Mat& reference)
{
    // Mat takes rows before columns, so this is 640 wide and 480 high, while Rect below takes x,
    // y, width and height.
    cv::Mat picture(480, 640, CV_8UC3);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::GaussianBlur(picture, picture, cv::Size(15, 15), 5.0);
    // picture(Rect) is a header onto the same pixels. Its size and type match the reference, so
    // copyTo writes into the scene instead of allocating a new matrix. The patch covers x 300 to
    // 499 and y 150 to 349, inside the scene; a larger reference could cross the border, and the
    // Rect would then throw.
    reference.copyTo(picture(cv::Rect(300, 150, reference.cols, reference.rows)));
    cv::Mat noise(picture.size(), CV_8UC3);
    // The matrix is unsigned, so negative samples saturate to 0 and the noise can brighten a pixel
    // but not darken it. cv::add saturates too, so 254 + 5 stays at 255 instead of wrapping round.
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(3));
    cv::add(picture, noise, picture);
    return picture;
}

cv::Mat Gray(const cv::Mat& picture)
{
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

// Brings both pictures to one size for measures that compare pixel by pixel. The 640×480 scene is
// squeezed to 200×200 without keeping its proportions; the gray reference goes out through
// scaledReference and the scaled scene is returned.
cv::Mat ScaledGrayPair(const cv::Mat& picture, const cv::Mat& reference, cv::Mat& scaledReference)
{
    scaledReference = Gray(reference);
    cv::Mat scaled;
    cv::resize(Gray(picture), scaled, scaledReference.size(), 0, 0, cv::INTER_LINEAR);
    return scaled;
}

// The structural similarity as OpenCV's tutorial computes it.
double TutorialSsim(const cv::Mat& a, const cv::Mat& b)
{
    // These are (0.01 · 255)² and (0.03 · 255)², for pixels from 0 to 255. They keep the divisor
    // away from zero: where both pictures are flat black, the quotient is C1·C2 / C1·C2 = 1.
    const double C1 = 6.5025, C2 = 58.5225;
    cv::Mat x, y;
    // Squares and differences need a signed type with more room. In 8 bits a square would saturate
    // at 255 and a negative covariance would become 0.
    a.convertTo(x, CV_64F);
    b.convertTo(y, CV_64F);
    cv::Mat mu1, mu2;
    cv::GaussianBlur(x, mu1, cv::Size(11, 11), 1.5);
    cv::GaussianBlur(y, mu2, cv::Size(11, 11), 1.5);
    const cv::Mat mu1_2 = mu1.mul(mu1), mu2_2 = mu2.mul(mu2), mu1_mu2 = mu1.mul(mu2);
    cv::Mat sigma1_2, sigma2_2, sigma12;
    cv::GaussianBlur(x.mul(x), sigma1_2, cv::Size(11, 11), 1.5);
    // The variance is the blurred square less the square of the blurred value, under the same
    // 11×11 window. The blur must therefore have the same size and sigma as the one for the means.
    sigma1_2 -= mu1_2;
    cv::GaussianBlur(y.mul(y), sigma2_2, cv::Size(11, 11), 1.5);
    sigma2_2 -= mu2_2;
    cv::GaussianBlur(x.mul(y), sigma12, cv::Size(11, 11), 1.5);
    sigma12 -= mu1_mu2;
    const cv::Mat t3 = (2 * mu1_mu2 + C1).mul(2 * sigma12 + C2);
    const cv::Mat t1 = (mu1_2 + mu2_2 + C1).mul(sigma1_2 + sigma2_2 + C2);
    cv::Mat map;
    cv::divide(t3, t1, map);
    // cv::mean returns four channels; the maps come from gray pictures, so the result is in the
    // first.
    return cv::mean(map)[0];
}

// The name links three places: it is the suffix of the "compare/" benchmark, of the "opencv/" one
// where there is such a baseline, and of the lookups in the report.
struct Measure {
    const char* name;
    const char* title;
    int algorithm;
    int ignoreSize;
    double target;  // seconds; 0 for none
};

}  // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);
    // Set before the first picture operation, so CompareImage and the OpenCV baselines run under
    // the same thread limit.
    cv::setNumThreads(1);

    const cv::Mat reference = Reference();
    const cv::Mat picture = PostPicture(reference);
    // The directory is deleted with this object, so it has to live until UpdateImage has read the
    // reference for each measure.
    const QTemporaryDir folder;
    const QString referencePath = folder.filePath(QStringLiteral("reference.png"));
    // PNG is lossless, so the file holds the same pixels as the matrix handed to the OpenCV
    // baselines.
    if (!cv::imwrite(referencePath.toStdString(), reference)) {
        std::cerr << "cannot write the reference picture\n";
        return 1;
    }

    const Measure measures[] = {
        {"equal", "Equality (sizes differ)", CImageParam::EQUAL, 0, 0.0},
        {"psnr", "PSNR, sizes ignored", CImageParam::PSNR, 1, 5e-3},
        {"ssim", "SSIM, sizes ignored", CImageParam::SSIM, 1, 5e-3},
        {"template", "Template matching", CImageParam::MATCH_TEMPLATE, 0, 20e-3},
    };
    // Owns the parameters that the benchmarks reach through raw pointers. The unique_ptr keeps an
    // address fixed while the vector grows, and the vector must outlive runner.Run().
    std::vector<std::unique_ptr<CImageParam>> params;
    for (const Measure& measure : measures) {
        auto param = std::make_unique<CImageParam>();
        param->m_imagePath = referencePath;
        param->m_algorithm = measure.algorithm;
        param->m_ignoreSize = measure.ignoreSize;
        CImageCondition::UpdateImage(*param);
        // An empty picture here would leave CompareImage with nothing to measure, so the run ends
        // before anything is registered for it.
        if (param->m_image.empty()) {
            std::cerr << "the reference picture does not load\n";
            return 1;
        }
        // The lambda copies this pointer, since param belongs to one turn of the loop and is moved
        // from at its end.
        const CImageParam* p = param.get();
        // One call outside the timing prints the value itself, so the log shows what number the
        // timed calls arrive at.
        std::cerr << measure.name << ": " << CImageCondition::CompareImage(*p, picture) << "\n";
        bench::Configure(benchmark::RegisterBenchmark((std::string("compare/") + measure.name).c_str(),
                                                      [p, &picture](benchmark::State& state) {
                                                          for (auto _ : state)
                                                              benchmark::DoNotOptimize(
                                                                  CImageCondition::CompareImage(*p, picture));
                                                      }),
                         options);
        params.push_back(std::move(param));
    }
    // The lambda refers to main's pictures, which live until the benchmarks have run. Graying and
    // scaling stay inside the timed loop, so the baseline starts from the same two colour pictures
    // as CompareImage.
    bench::Configure(benchmark::RegisterBenchmark("opencv/psnr",
                                                  [&](benchmark::State& state) {
                                                      for (auto _ : state) {
                                                          cv::Mat scaledReference;
                                                          const cv::Mat scaled =
                                                              ScaledGrayPair(picture, reference, scaledReference);
                                                          benchmark::DoNotOptimize(cv::PSNR(scaled, scaledReference));
                                                      }
                                                  }),
                     options);
    bench::Configure(benchmark::RegisterBenchmark("opencv/ssim",
                                                  [&](benchmark::State& state) {
                                                      for (auto _ : state) {
                                                          cv::Mat scaledReference;
                                                          const cv::Mat scaled =
                                                              ScaledGrayPair(picture, reference, scaledReference);
                                                          benchmark::DoNotOptimize(TutorialSsim(scaled, scaledReference));
                                                      }
                                                  }),
                     options);
    bench::Configure(benchmark::RegisterBenchmark("opencv/template",
                                                  [&](benchmark::State& state) {
                                                      for (auto _ : state) {
                                                          cv::Mat differences;
                                                          // The result has one cell per placement of the
                                                          // reference: 640 − 200 + 1 = 441 across and 480 −
                                                          // 200 + 1 = 281 down. With TM_SQDIFF_NORMED 0 is a
                                                          // perfect match, so the minimum is the best
                                                          // placement.
                                                          cv::matchTemplate(Gray(picture), Gray(reference), differences,
                                                                            cv::TM_SQDIFF_NORMED);
                                                          double smallest = 0;
                                                          cv::minMaxLoc(differences, &smallest);
                                                          benchmark::DoNotOptimize(smallest);
                                                      }
                                                  }),
                     options);

    // The benchmarks must be registered before this runs, and the Seconds and Has calls below need
    // its results.
    bench::Runner runner;
    runner.Run();

    bench::Report report("5. Pictures");
    for (const Measure& measure : measures) {
        const double ours = runner.Seconds(std::string("compare/") + measure.name);
        bench::Figure figure;
        figure.name = std::string("CompareImage, ") + measure.title + ", 640×480 against 200×200";
        figure.measured = bench::Duration(ours);
        const std::string theirs = std::string("opencv/") + measure.name;
        // "equal" has no "opencv/" counterpart and gets dashes instead of a ratio.
        if (runner.Has(theirs)) {
            const double baseline = runner.Seconds(theirs);
            figure.baseline = std::string(measure.algorithm == CImageParam::PSNR   ? "`cv::PSNR`"
                                          : measure.algorithm == CImageParam::SSIM ? "OpenCV tutorial SSIM (double)"
                                                                                   : "`cv::matchTemplate`") +
                              ", same pictures: " + bench::Duration(baseline);
            // Time over time, so a value below 1 means CompareImage is faster: 2 ms against 4 ms
            // gives 0.50×.
            figure.ratio = bench::Format("%.2f×", ours / baseline);
        } else {
            figure.baseline = "—";
            figure.ratio = "—";
        }
        if (measure.target > 0) {
            figure.target = "< " + bench::Duration(measure.target);
            figure.state = bench::Meets(ours < measure.target);
        } else {
            figure.target = "—";
        }
        report.Add(figure);
    }
    report.Note("One thread (`cv::setNumThreads(1)`), as each scan worker compares on its own. The reference is "
                "loaded by `UpdateImage` as the rule loads it; the post's picture shows it pasted into a larger, "
                "slightly noisy scene.");
    return report.Finish(options);
}
