// The trainer's measure of a box's text without its window: the text layout
// and the device faces its platform draws with, on a toolkit of its own.
#include "screen_fit.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/base/text_layout.h"
#include "platform/qt/faces/device_faces.h"
#include "settings/settings.h"
#include "study/screen_geometry.h"

// A toolkit for the fonts alone, on no screen, knowing the device's faces
// alone as the trainer's does.
void EnsureFaceToolkit() {
  if (QGuiApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The toolkit's own remarks (a missing runtime folder) are not the checker's.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static int argc = 1;
  static char name[] = "marvik-check-content";
  static char* argv[] = {name, nullptr};
  UseOnlyTheDeviceFonts();
  new QGuiApplication(argc, argv);
}

namespace {

// The height the painter's calc-rect gives a box's text.
int MeasuredBoxText(const char* cp1251, int scale, bool inTextFont, int textSize) {
  static DeviceFaceMetrics faces;
  WCHAR wide[TextFieldSize];
  Cp1251ToWide(cp1251, wide, TextFieldSize);
  return BoxTextHeight(wide, inTextFont, textSize, scale, BoxTextWidth(scale), faces);
}
}  // namespace

std::vector<ScreenFitVerdict> ScreensThatNeedAFit(
    const char (&texts)[1 + AnswerSlots][TextFieldSize], bool picture,
    const std::vector<int>& sizes) {
  std::vector<ScreenFitVerdict> verdicts;
  for (int scale : {1, 2}) {
    for (int size : sizes) {
      const auto fitWith = [&](bool strip) {
        // A fresh screen: no earlier question's boxes.
        const RECT none[ScreenBoxCount] = {};
        return FitAnswerBoxes(
            size, picture, scale, BoxRoom((ScreenHeight - SoftKeyBarHeight) * scale, strip, scale),
            none, [&](bool inTextFont, int textSize, int(&heights)[ScreenBoxCount]) {
              for (int k = 0; k < ScreenBoxCount; ++k)
                heights[k] = texts[k][0] ? MeasuredBoxText(texts[k], scale, inTextFont, textSize)
                                         : NoBoxText;
            });
      };
      const BoxFit training = fitWith(false);
      if (training.inTextFont)
        verdicts.push_back({scale, size, true, training.textSize, training.fits, false});
      // Above the strip, only what the learner sees: the texts written smaller
      // than in training, or a box below the bar. Boxes measured in the text
      // font keep their texts' size.
      const BoxFit exam = fitWith(true);
      if (exam.textSize != training.textSize || exam.fits != training.fits)
        verdicts.push_back({scale, size, exam.inTextFont, exam.textSize, exam.fits, true});
    }
  }
  return verdicts;
}

int StoredTextSize() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string folder = config && *config ? std::string(config)
                             : home            ? std::string(home) + "/.config"
                                               : std::string();
  if (folder.empty()) return DefaultTextSize;
  std::ifstream in(folder + "/Marvik/registry.ini");
  const std::string key = "Software\\Marvik\\nText=";
  std::string line;
  bool inRoot = false;
  // Only the first few kilobytes: the option file is a few lines long.
  for (int n = 0; n < 200 && std::getline(in, line); ++n) {
    if (!line.empty() && line[0] == '[') inRoot = line.rfind("[HKEY_LOCAL_MACHINE]", 0) == 0;
    if (inRoot && line.rfind(key, 0) == 0) {
      const long v = std::strtol(line.c_str() + key.size(), nullptr, 10);
      return v == 0 ? DefaultTextSize
                    : static_cast<int>(std::clamp<long>(v, -(1L << 30), 1L << 30));
    }
  }
  return DefaultTextSize;
}

namespace {
int judgedTextSize = DefaultTextSize;
}  // namespace

void JudgeTextSize(int size) { judgedTextSize = size; }
int JudgedTextSize() { return judgedTextSize; }

std::string DescribeFit(const ScreenFitVerdict& v) {
  std::string what = std::string("at ") + (v.scale == 2 ? "480 x 640" : "240 x 320") +
                     (v.strip ? " in today's exam, above its answer strip" : "") +
                     ": does not fit at size " + std::to_string(v.textSize) + ": ";
  if (!v.fits) return what + "a box lies below the bar even at size " + std::to_string(v.drawnAt);
  if (v.drawnAt == v.textSize) return what + "measured in the text font";
  return what + "drawn at " + std::to_string(v.drawnAt);
}
