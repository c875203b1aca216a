#pragma once
// The demo's plan: rules that catch what forumsim seeds and posts as spam,
// written from the spam profile it publishes, and options that keep the demo
// brisk.

#include <QString>

#include <forumsim/Records.h>

class CPlan;

// referencePicture: the file of the picture the picture spam shows; no
// picture rules (pixels and perceptual hash) when it is empty. A QR-code rule
// catches codes that lead to the spam's chat groups. scanInterval: seconds
// between passes.
void MakeDemoPlan(CPlan& plan, const forumsim::SpamProfile& spam, const QString& referencePicture, int scanInterval);
