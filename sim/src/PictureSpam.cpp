/*
 * Fills a forum with two threads of picture posts through the simulator's own calls and returns
 * their ids, the gallery first. The threads are made before their replies because each reply needs
 * the thread id. Each post carries the kind of spam it counts as; the near duplicates count as
 * none.
 */
#include <forumsim/PictureSpam.h>

#include <forumsim/Simulator.h>

#include <utility>

namespace forumsim {

std::pair<uint64_t, uint64_t> PostPictureSpam(Simulator& sim, const std::string& forum) {
    const auto picture = [](PictureKind kind) { return Piece::MakePicture(kind); };
    // Four pictures, matching the groups of four neighbouring ids from which DrawPicture makes its
    // re-posts.
    const auto nearDuplicates = [&] {
        std::vector<Piece> pieces{Piece::MakeText("随手拍的几张")};
        for (int i = 0; i < 4; ++i)
            pieces.push_back(picture(PictureKind::NearDuplicate));
        return pieces;
    };

    const uint64_t gallery = sim.AddThread(
        {forum, {}, "分享几张图", {Piece::MakeText("周末出去玩拍的"), picture(PictureKind::Ordinary)}, SpamKind::None, 0});
    for (PictureKind kind : REPOSTED_REFERENCE_KINDS)
        sim.AddPost({gallery, {}, {Piece::MakeText("好东西"), picture(kind)}, SpamKind::Picture, 0});
    sim.AddPost({gallery, {}, {Piece::MakeText("扫码进群领福利"), picture(PictureKind::SpamQRCode)}, SpamKind::QRCode, 0});
    sim.AddPost({gallery, {}, nearDuplicates(), SpamKind::None, 0});

    const uint64_t animated =
        sim.AddThread({forum, {}, "动图", {picture(PictureKind::SpamGif)}, SpamKind::Picture, 0});
    sim.AddPost({animated, {}, nearDuplicates(), SpamKind::None, 0});
    // The code comes second, behind an ordinary picture, so looking at the first picture alone
    // misses it.
    sim.AddPost({animated, {}, {picture(PictureKind::Ordinary), picture(PictureKind::SpamQRCode)}, SpamKind::QRCode, 0});
    return {gallery, animated};
}

}  // namespace forumsim
