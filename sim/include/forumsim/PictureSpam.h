#pragma once
// Picture spam as it is really posted, for tests and the demo: the reference
// picture re-encoded, resized, cropped, watermarked and as a GIF, QR codes
// to chat groups pasted into photos, among ordinary photos that are
// near-duplicates of each other. Every item is labelled: SpamKind::Picture
// for the reference's copies, SpamKind::QRCode for the codes, None for the rest.

#include <forumsim/Records.h>

#include <string>

namespace forumsim {

class Simulator;

// The reference's copies that a perceptual hash is to catch.
constexpr PictureKind REPOSTED_REFERENCE_KINDS[] = {
    PictureKind::SpamReencoded, PictureKind::SpamHalf,        PictureKind::SpamEnlarged,
    PictureKind::SpamCropped,   PictureKind::SpamWatermarked, PictureKind::SpamGif,
};

// Adds two threads to forum (empty: the first): one whose opening post is
// an ordinary photo and whose floors show each copy of the reference, a QR
// code and four near-duplicate photos; one whose opening post is the GIF
// copy, with a floor of near-duplicates and one of a photo beside a QR code
// (sub-posts show no pictures). Returns the ids of the two threads.
std::pair<uint64_t, uint64_t> PostPictureSpam(Simulator& sim, const std::string& forum = {});

}  // namespace forumsim
