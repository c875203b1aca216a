// Figure 10, picture spam: how well each measure of the picture condition
// finds the copies of a spam picture that forumsim re-posts (re-encoded,
// resized, cropped, watermarked, as a GIF), and how well the QR-code
// condition reads the codes it pastes into photos. Each measure's threshold
// is the best one on a training half of the pictures (even ids) and is then
// applied to the other half (odd ids); the ordinary photos, near-duplicates
// of one another among them, are the false positives' ground.

#include <BenchReport.h>

#include <core/ImageCondition.h>
#include <core/PerceptualHash.h>
#include <core/QRCodeReader.h>

#include <helper/ImageHelper.h>

#include <forumsim/PictureSpam.h>
#include <forumsim/Simulator.h>

#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using forumsim::PictureKind;

// Nine kinds are loaded below, so there are 1800 samples, 900 in each half: 100 of each of the six
// copies and 300 ordinary pictures. The number has to stay even for the halves to be equal.
constexpr uint64_t PICTURES_PER_KIND = 200;  // ids 1 to 200, half of them for training

// The copies whose recall the targets name, and the GIF besides.
const PictureKind COPIES[] = {PictureKind::SpamReencoded, PictureKind::SpamHalf,        PictureKind::SpamEnlarged,
                              PictureKind::SpamCropped,   PictureKind::SpamWatermarked, PictureKind::SpamGif};
// Both the choice of a threshold and the 95 % target look at these five. With 100 training
// pictures of each, the most a threshold can find is 500.
const PictureKind TARGETED[] = {PictureKind::SpamReencoded, PictureKind::SpamHalf, PictureKind::SpamEnlarged,
                                PictureKind::SpamCropped, PictureKind::SpamWatermarked};
// Photos that are no copy of the reference; those with a QR code too.
const PictureKind ORDINARY[] = {PictureKind::Ordinary, PictureKind::NearDuplicate, PictureKind::SpamQRCode};

const char* KindTitle(PictureKind kind)
{
    switch (kind) {
    case PictureKind::SpamReencoded: return "JPEG q30";
    case PictureKind::SpamHalf: return "50 %";
    case PictureKind::SpamEnlarged: return "150 %";
    case PictureKind::SpamCropped: return "cropped 5 %";
    case PictureKind::SpamWatermarked: return "watermark";
    case PictureKind::SpamGif: return "GIF";
    default: return forumsim::PictureKindName(kind);
    }
}

struct Sample {
    PictureKind kind;
    uint64_t id;
    cv::Mat picture;
    // The id's parity decides, whatever the kind, so both halves hold the same mix of kinds.
    bool Training() const { return id % 2 == 0; }
};

// The key completes the name "compare/<key>" under which the benchmark is registered and later
// looked up; Runner::Seconds throws for a name that did not run, so both places have to build it
// alike. The last two fields are copied into the CImageParam.
struct Measure {
    const char* key;
    const char* title;
    int algorithm;
    int ignoreSize;
};

// The results of one measure on every sample, in the samples' order.
using Results = std::vector<double>;

// Judges a score that was computed earlier, so trying another threshold costs no new picture
// comparison. The threshold is written into param and stays there, which is why the callers need a
// param they may change. Which side of the threshold matches is left to Resembles.
bool Matches(CImageParam& param, double threshold, double result)
{
    param.m_threshold = threshold;
    return CImageCondition::Resembles(param, result);
}

struct Tally {
    std::map<PictureKind, std::pair<int, int>> recall;  // found, of
    int falsePositives = 0;
    int ordinary = 0;

    // Sums over the targeted kinds, so GIFs that were found do not count. A kind without an entry
    // adds 0; the count() test keeps at() from throwing for it.
    int TargetedFound() const
    {
        int found = 0;
        for (PictureKind kind : TARGETED)
            found += recall.count(kind) ? recall.at(kind).first : 0;
        return found;
    }
};

// Tallies one half of the samples at one threshold. samples[i] and results[i] belong together, so
// both vectors must have the same order and length.
Tally Count(CImageParam& param, double threshold, const std::vector<Sample>& samples, const Results& results,
            bool training)
{
    Tally tally;
    const std::set<PictureKind> copies(std::begin(COPIES), std::end(COPIES));
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].Training() != training)
            continue;
        const bool matched = Matches(param, threshold, results[i]);
        if (copies.count(samples[i].kind)) {
            // The map creates a missing entry as {0, 0}, and the names are bound by reference, so
            // the increments land in the tally itself.
            auto& [found, of] = tally.recall[samples[i].kind];
            found += matched ? 1 : 0;
            ++of;
        } else {
            // Whatever is not in COPIES lands here, the photos with a QR code included, as they do
            // not show the reference picture.
            tally.falsePositives += matched ? 1 : 0;
            ++tally.ordinary;
        }
    }
    return tally;
}

// The threshold that finds the most targeted copies of the training half
// with at most 1 % false positives there (the fewest false positives among
// equals, then the one in the middle of the gap, as a moderator would pick).
double BestThreshold(CImageParam& param, const std::vector<Sample>& samples, const Results& results)
{
    std::set<double> values;
    // Negative scores yield no candidate, though Count still judges those samples. The set sorts
    // the scores and drops duplicates, which the midpoints between neighbours below rely on.
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].Training() && results[i] >= 0)
            values.insert(results[i]);
    if (param.m_algorithm == CImageParam::EQUAL)
        return 0;  // no threshold
    std::vector<double> candidates;
    if (param.m_algorithm == CImageParam::PERCEPTUAL_HASH) {
        // Every distance there is, so that the middle of a gap between the
        // copies and the photos can be chosen.
        for (int distance = 0; distance <= PERCEPTUAL_HASH_BITS; ++distance)
            values.insert(distance);
    }
    const std::vector<double> sorted(values.begin(), values.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        // Between two neighbouring results, so that the one side matches
        // and the other does not whichever way the measure compares.
        const double next = i + 1 < sorted.size() ? sorted[i + 1] : sorted[i] + 1;
        // The outermost scores have no neighbour on one side, so one is made up at a distance of
        // 1. That gives a candidate beyond the end of the scores.
        const double previous = i > 0 ? sorted[i - 1] : sorted[i] - 1;
        // A hash distance is used as it is. Template scores match below the threshold, so each is
        // paired with its upper neighbour: 0.1 and 0.3 give 0.2, which takes in the first alone,
        // and 0.8, which takes in both. PSNR and SSIM match above it, so the lower neighbour is
        // used: 20 and 30 give 19.5, which takes in both, and 25, which takes in the second alone.
        candidates.push_back(param.m_algorithm == CImageParam::PERCEPTUAL_HASH ? sorted[i]
                             : param.m_algorithm == CImageParam::MATCH_TEMPLATE ? (sorted[i] + next) / 2
                                                                                 : (sorted[i] + previous) / 2);
    }
    std::vector<double> best;
    // Starting at -1 lets the first candidate within the limit win even if it finds no copy at
    // all.
    int bestFound = -1;
    int bestFalse = 0;
    for (const double candidate : candidates) {
        const Tally tally = Count(param, candidate, samples, results, true);
        // The 1 % limit in whole numbers: with 300 ordinary pictures, 3 false positives pass (300
        // > 300 is false) and 4 do not (400 > 300).
        if (tally.falsePositives * 100 > tally.ordinary)
            continue;
        if (tally.TargetedFound() > bestFound ||
            (tally.TargetedFound() == bestFound && tally.falsePositives < bestFalse)) {
            best.clear();
            bestFound = tally.TargetedFound();
            bestFalse = tally.falsePositives;
        }
        // Runs after the reset above as well, so a new leader enters the emptied list here and
        // later equals join it. Candidates are tried in ascending order, so the list stays sorted.
        if (tally.TargetedFound() == bestFound && tally.falsePositives == bestFalse)
            best.push_back(candidate);
    }
    // Picks the middle by position, so the result is a candidate that was really tried. If the
    // distances 8 to 14 tie, the list has seven entries and entry 3, distance 11, is returned;
    // with an even number it is the upper of the two in the middle.
    return best.empty() ? 0 : best[best.size() / 2];
}

std::string Percent(int part, int whole)
{
    return whole == 0 ? "—" : bench::Format("%.1f %%", 100.0 * part / whole);
}

// Walks COPIES rather than the map, so the report lists the kinds in that order; kinds that were
// not tallied are left out.
std::string RecallText(const Tally& tally)
{
    std::string text;
    for (PictureKind kind : COPIES) {
        const auto it = tally.recall.find(kind);
        if (it == tally.recall.end())
            continue;
        if (!text.empty())
            text += ", ";
        text += std::string(KindTitle(kind)) + " " + Percent(it->second.first, it->second.second);
    }
    return text;
}

// Each kind has to reach the percentage by itself: four kinds at 100 % do not make up for a fifth
// at 94 %. Multiplying out avoids a division, so 95 of 100 passes at 95 (9500 < 9500 is false). A
// kind without samples fails.
bool AllAtLeast(const Tally& tally, double percent)
{
    for (PictureKind kind : TARGETED) {
        const auto it = tally.recall.find(kind);
        if (it == tally.recall.end() || 100.0 * it->second.first < percent * it->second.second)
            return false;
    }
    return true;
}

// The picture starts out empty, and main takes one that is still empty afterwards for a failure to
// decode.
cv::Mat Decode(const std::string& bytes)
{
    cv::Mat picture;
    ReadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture);
    return picture;
}

}  // namespace

// Works in stages that build on one another: load all samples, score them with each measure, read
// the QR codes, register and run the timings, then choose thresholds and report. The timing
// lambdas hold references and pointers to locals of this function, so samples and params must not
// grow once the first benchmark is registered.
int main(int argc, char** argv)
{
    const bench::Options options = bench::Initialize(argc, argv);
    cv::setNumThreads(1);

    forumsim::SimulatorOptions simOptions;
    simOptions.forums = {{"图片吧", 1}};
    const forumsim::Simulator sim(simOptions);
    // The folder is deleted with this object, so it has to live at least until the reference has
    // been loaded for the last measure.
    const QTemporaryDir folder;
    const std::string referencePath = folder.filePath(QStringLiteral("reference.jpg")).toStdString();
    {
        // The enclosing block closes the stream, so the whole picture is on disk before
        // UpdateImage opens the path.
        std::ofstream out(referencePath, std::ios::binary);
        out << sim.ReferencePicture();
    }

    std::vector<PictureKind> kinds(std::begin(COPIES), std::end(COPIES));
    kinds.insert(kinds.end(), std::begin(ORDINARY), std::end(ORDINARY));
    std::vector<Sample> samples;
    for (PictureKind kind : kinds)
            for (uint64_t id = 1; id <= PICTURES_PER_KIND; ++id) {
                cv::Mat picture = Decode(sim.Picture(kind, id));
                if (picture.empty()) {
                    // Giving up here keeps the counts per kind complete; skipping a picture would
                    // quietly change what the percentages are taken of.
                    std::cerr << "picture " << forumsim::PictureKindName(kind) << " " << id << " does not decode\n";
                    return 1;
                }
                samples.push_back({kind, id, picture});
            }

    // The perceptual hash has to stay last, because the distance benchmark takes its parameters
    // from params.back().
    const Measure measures[] = {
        {"equal", "Equality", CImageParam::EQUAL, 0},
        {"psnr", "PSNR, sizes ignored", CImageParam::PSNR, 1},
        {"ssim", "SSIM, sizes ignored", CImageParam::SSIM, 1},
        {"template", "Template matching", CImageParam::MATCH_TEMPLATE, 0},
        {"hash", "Perceptual hash", CImageParam::PERCEPTUAL_HASH, 0},
    };
    std::vector<CImageParam> params;
    std::vector<Results> results;
    for (const Measure& measure : measures) {
        CImageParam param;
        param.m_imagePath = QString::fromStdString(referencePath);
        param.m_algorithm = measure.algorithm;
        param.m_ignoreSize = measure.ignoreSize;
        // Path and algorithm are set before this call, which loads the reference that the
        // comparisons below use.
        CImageCondition::UpdateImage(param);
        if (param.m_image.empty()) {
            std::cerr << "the reference picture does not load\n";
            return 1;
        }
        // Each sample is compared once per measure here. The threshold search and the final tally
        // both reuse these scores.
        Results scores;
        for (const Sample& sample : samples)
            scores.push_back(CImageCondition::CompareImage(param, sample.picture));
        // One entry goes into each vector per measure, so params[m] and results[m] belong to
        // measures[m].
        params.push_back(param);
        results.push_back(std::move(scores));
    }

    // QR codes, decoded once per picture as the cache does.
    int codesFound = 0;
    int codes = 0;
    int codeFalse = 0;
    int codeless = 0;
    for (const Sample& sample : samples) {
        // Reading codes has no threshold to train, but counting the odd ids alone puts these
        // figures on the same half as the others: 100 pictures with a code and 800 without.
        if (sample.Training())
            continue;
        const std::vector<QString> texts = ReadQRCodes(sample.picture);
        if (sample.kind == PictureKind::SpamQRCode) {
            ++codes;
            // The text has to equal the address exactly, so a code read with other text counts as
            // missed. The > 0 turns the count into 0 or 1, so a picture whose code is reported
            // twice still counts once.
            codesFound += std::count(texts.begin(), texts.end(), QString::fromStdString(sim.ChatGroupUrl(sample.id))) > 0;
        } else {
            ++codeless;
            codeFalse += texts.empty() ? 0 : 1;
        }
    }

    // Costs: one comparison of each measure on an ordinary photo; the hash
    // with both hashes at hand, as the cache keeps them, and the hashing of
    // one picture, done once per picture.
    const cv::Mat& photo = std::find_if(samples.begin(), samples.end(), [](const Sample& s) {
                               return s.kind == PictureKind::Ordinary;
                           })->picture;
    const cv::Mat& codePicture = std::find_if(samples.begin(), samples.end(), [](const Sample& s) {
                                     return s.kind == PictureKind::SpamQRCode;
                                 })->picture;
    for (size_t m = 0; m < std::size(measures); ++m) {
        // The lambda copies this pointer, as each benchmark needs its own entry and runs long
        // after this loop step has ended.
        const CImageParam* p = &params[m];
        bench::Configure(benchmark::RegisterBenchmark((std::string("compare/") + measures[m].key).c_str(),
                                                      [p, &photo](benchmark::State& state) {
                                                          for (auto _ : state)
                                                              benchmark::DoNotOptimize(
                                                                  CImageCondition::CompareImage(*p, photo));
                                                      }),
                         options);
    }
    const CImageParam& hashParam = params.back();
    const uint64_t photoHash = PerceptualHash(photo);
    bench::Configure(benchmark::RegisterBenchmark("hash/distance",
                                                  [&](benchmark::State& state) {
                                                      // A local copy that is handed to DoNotOptimize on
                                                      // each round, so that the compiler must assume it
                                                      // has changed and cannot compute the distance once
                                                      // ahead of the loop.
                                                      uint64_t hash = photoHash;
                                                      for (auto _ : state) {
                                                          benchmark::DoNotOptimize(hash);
                                                          benchmark::DoNotOptimize(HashDistance(hashParam.m_hashes, hash));
                                                      }
                                                  }),
                     options);
    bench::Configure(benchmark::RegisterBenchmark("hash/picture",
                                                  [&](benchmark::State& state) {
                                                      for (auto _ : state)
                                                          benchmark::DoNotOptimize(PerceptualHash(photo));
                                                  }),
                     options);
    bench::Configure(benchmark::RegisterBenchmark("qr/code",
                                                  [&](benchmark::State& state) {
                                                      for (auto _ : state)
                                                          benchmark::DoNotOptimize(ReadQRCodes(codePicture));
                                                  }),
                     options);
    bench::Configure(benchmark::RegisterBenchmark("qr/photo",
                                                  [&](benchmark::State& state) {
                                                      for (auto _ : state)
                                                          benchmark::DoNotOptimize(ReadQRCodes(photo));
                                                  }),
                     options);

    bench::Runner runner;
    // Seconds has values to return only after this call, so the figures are put together below it.
    runner.Run();

    bench::Report report("10. Picture spam");
    for (size_t m = 0; m < std::size(measures); ++m) {
        // Not const, because Matches writes each threshold it tries into it. The timings are over
        // by now, so this does not touch them.
        CImageParam& param = params[m];
        const bool isHash = param.m_algorithm == CImageParam::PERCEPTUAL_HASH;
        // The threshold is chosen on the training half, and the next line applies it to the other
        // half, so the reported figures come from pictures that had no say in the choice.
        const double threshold = BestThreshold(param, samples, results[m]);
        const Tally tally = Count(param, threshold, samples, results[m], false);
        const std::string thresholdText = param.m_algorithm == CImageParam::EQUAL ? "fixed"
                                          : isHash ? bench::Format("distance ≤ %.0f", threshold)
                                                   : bench::Format("%s %.4g",
                                                                   param.m_algorithm == CImageParam::MATCH_TEMPLATE ? "<" : ">",
                                                                   threshold);

        bench::Figure recall;
        recall.name = std::string(measures[m].title) + ": recall on the other half (" + thresholdText + ")";
        recall.baseline = "—";
        recall.measured = RecallText(tally);
        recall.ratio = "—";
        bench::Figure falsePositives;
        falsePositives.name = std::string(measures[m].title) + ": false positives on ordinary photos";
        falsePositives.baseline = "—";
        falsePositives.measured = bench::Format("%d of %d (", tally.falsePositives, tally.ordinary) +
                                  Percent(tally.falsePositives, tally.ordinary) + ")";
        falsePositives.ratio = "—";
        bench::Figure cost;
        cost.name = std::string(measures[m].title) + ": cost per comparison";
        cost.ratio = "—";
        // Only the hash has targets. It is also timed by its distance alone, with the hashing and
        // the full CompareImage given beside it as the baseline.
        if (isHash) {
            const double distance = runner.Seconds("hash/distance");
            const double hashing = runner.Seconds("hash/picture");
            const double compare = runner.Seconds(std::string("compare/") + measures[m].key);
            cost.name += " (hashes cached)";
            cost.baseline = "hashing a picture, once per picture: " + bench::Duration(hashing) +
                            "; uncached CompareImage: " + bench::Duration(compare);
            cost.measured = bench::Duration(distance);
            // Shows how little a comparison adds to the hashing: 10 ns against 100 µs, for
            // example, would print as 0.00010×.
            cost.ratio = bench::Format("%.5f×", distance / hashing);
            cost.target = "< 1 µs";
            cost.state = bench::Meets(distance < 1e-6);
            recall.target = "≥ 95 % on q30, 50 %, 150 %, cropped, watermark";
            recall.state = bench::Meets(AllAtLeast(tally, 95.0));
            falsePositives.target = "≤ 1 %";
            // The same 1 % rule as in the search, but on the test half, where the chosen threshold
            // may well exceed it.
            falsePositives.state = bench::Meets(tally.falsePositives * 100 <= tally.ordinary);
        } else {
            cost.baseline = "—";
            cost.measured = bench::Duration(runner.Seconds(std::string("compare/") + measures[m].key));
            // The state is left alone, so these figures keep the default NO_TARGET.
            cost.target = recall.target = falsePositives.target = "—";
        }
        report.Add(recall);
        report.Add(falsePositives);
        report.Add(cost);
    }

    const double qrCode = runner.Seconds("qr/code");
    const double qrPhoto = runner.Seconds("qr/photo");
    bench::Figure codeRecall;
    codeRecall.name = "QR-code condition: codes read on the other half (text = the chat group's address)";
    codeRecall.baseline = "—";
    codeRecall.measured = bench::Format("%d of %d (", codesFound, codes) + Percent(codesFound, codes) + ")";
    codeRecall.ratio = "—";
    codeRecall.target = "≥ 95 %";
    // Whole numbers again: of 100 codes, 95 are enough (9500 >= 9500) and 94 are not.
    codeRecall.state = bench::Meets(codesFound * 100 >= codes * 95);
    report.Add(codeRecall);
    bench::Figure codeFalsePositives;
    codeFalsePositives.name = "QR-code condition: pictures without a code (copies and photos) that read as one";
    codeFalsePositives.baseline = "—";
    codeFalsePositives.measured =
        bench::Format("%d of %d (", codeFalse, codeless) + Percent(codeFalse, codeless) + ")";
    codeFalsePositives.ratio = "—";
    codeFalsePositives.target = "—";
    report.Add(codeFalsePositives);
    bench::Figure codeCost;
    codeCost.name = "QR-code condition: decoding one 480×360 photo with a pasted code, once per picture";
    codeCost.baseline = "a photo without a code: " + bench::Duration(qrPhoto);
    codeCost.measured = bench::Duration(qrCode);
    codeCost.ratio = bench::Format("%.2f×", qrCode / qrPhoto);
    codeCost.target = "< 30 ms";
    codeCost.state = bench::Meets(qrCode < 30e-3);
    report.Add(codeCost);

    // The text goes through printf formatting, so a literal percent sign is doubled. The casts are
    // needed because %d takes an int while both values are 64 bits wide; the second is 3 × 200 / 2
    // = 300.
    report.Note(bench::Format(
        "forumsim's pictures (seed 42), %d of each kind: the reference picture (320×240) re-encoded as JPEG of "
        "quality 30, scaled to 50 %% and 150 %%, with 5 %% cut off at one edge, with a corner watermark, as a GIF; "
        "ordinary photos, photos re-posted as near-duplicates of one another (four ids each, resized and re-encoded), "
        "and photos with a QR code to a chat group pasted in. Even ids train, odd ids test: each measure's threshold "
        "is the one that finds the most of the five targeted copies (the GIF is reported beside them) on the training "
        "half with at most 1 %% false positives there. Recall, false positives and the codes read are counted on the "
        "other half; false positives on the ordinary photos, near-duplicates and photos with codes (%d pictures). "
        "The perceptual hash is our own DCT hash over OpenCV's core (32×32 gray, the 8×8 lowest frequencies against "
        "their median); the reference is also hashed with 5 %% cut off each edge, and a picture's distance is the "
        "nearest of the five. QR codes are read by zxing-cpp (Debian's OpenCV finds codes but decodes none). "
        "Costs: one thread; comparisons of an ordinary photo against the reference loaded by `UpdateImage`.",
        int(PICTURES_PER_KIND), int(std::size(ORDINARY) * PICTURES_PER_KIND / 2)));
    return report.Finish(options);
}
